/*
 * Builds the entry window for one support-log case: key number with prefix combo, dates, people,
 * description, and two read-only memos showing the issuer's and follower's remarks. Prepare_screen
 * sets up the document prefix and shows both remarks; each remark button edits its remark through
 * ProcessRemarkField and then redisplays it. Button clicks run inside the host window's RunAction
 * when the top-level window is a Tfrm_zform, and run directly otherwise.
 */
#include "admin/frm_zsyslog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zform.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

namespace {
// Width passed to DisplayRemarkMemo for both remark memos.
constexpr int kRemarkMemoWidth = 640;
}

Tfrm_zsyslog::Tfrm_zsyslog(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zsyslog"));
  const KvTextTable& t = TSysLogRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* log = rules_.Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Helpers for the grid: a label at a given cell, a line edit bound to a field, and a date edit
  // given the log dataset as its source.
  auto label = [&](const char* key, int r, int c) { grid->addWidget(new QLabel(t.Get(key, lang), this), r, c); };
  auto edit = [&](const char* name, const QString& field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    BindEdit(e, log, field);
    return e;
  };
  auto date = [&](const char* name, const QString& field) {
    auto* d = new TQVDBDateEdit(this);
    d->setObjectName(QString::fromLatin1(name));
    d->SetDataSource(log, field);
    return d;
  };

  edt_keyno = edit("edt_keyno", QStringLiteral("KEYNO"));
  cbo_prefix = new QComboBox(this);
  cbo_prefix->setObjectName(QStringLiteral("cbo_prefix"));
  label("lbl_keyno", row, 0);
  grid->addWidget(edt_keyno, row, 1);
  // The prefix combo sits beside the key number, in column 2.
  grid->addWidget(cbo_prefix, row, 2);
  dte_issuedate = date("dte_issuedate", QStringLiteral("ISSUEDATE"));
  label("lbl_issuedate", row, 3);
  grid->addWidget(dte_issuedate, row++, 4);

  edt_refkey = edit("edt_refkey", QStringLiteral("REFKEY"));
  label("lbl_refkey", row, 0);
  grid->addWidget(edt_refkey, row, 1);
  edt_status = edit("edt_status", QStringLiteral("STATUS"));
  label("lbl_status", row, 3);
  grid->addWidget(edt_status, row++, 4);

  edt_projectid = edit("edt_projectid", QStringLiteral("PROJECTID"));
  // The required fields are the project, program, issuer and follower.
  edt_projectid->setProperty("required", true);
  label("lbl_projectid", row, 0);
  grid->addWidget(edt_projectid, row, 1);
  edt_programid = edit("edt_programid", QStringLiteral("PROGRAMID"));
  edt_programid->setProperty("required", true);
  label("lbl_programid", row, 3);
  grid->addWidget(edt_programid, row++, 4);

  edt_description = edit("edt_description", QStringLiteral("DESCRIPTION"));
  label("lbl_description", row, 0);
  grid->addWidget(edt_description, row++, 1, 1, 4);

  edt_issueby = edit("edt_issueby", QStringLiteral("ISSUEBY"));
  edt_issueby->setProperty("required", true);
  label("lbl_issueby", row, 0);
  grid->addWidget(edt_issueby, row, 1);
  edt_followby = edit("edt_followby", QStringLiteral("FOLLOWBY"));
  edt_followby->setProperty("required", true);
  label("lbl_followby", row, 3);
  grid->addWidget(edt_followby, row++, 4);

  dte_completedate = date("dte_completedate", QStringLiteral("COMPLETEDATE"));
  label("lbl_completedate", row, 0);
  grid->addWidget(dte_completedate, row++, 1);

  auto memo = [&](const char* name) {
    auto* m = new QTextEdit(this);
    m->setObjectName(QString::fromLatin1(name));
    // The memos are only ever filled by DisplayRemarkMemo; the remark text changes only through
    // the buttons.
    m->setReadOnly(true);
    return m;
  };
  auto button = [&](const char* name, const char* text, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setToolTip(t.Get(hint, lang));
    return b;
  };
  mem_issueremark = memo("mem_issueremark");
  btn_issueremark = button("btn_issueremark", "&I", "hint_issueremark");
  label("lbl_issueremark", row, 0);
  // Each button sits in column 5, top-aligned beside its four-column memo.
  grid->addWidget(btn_issueremark, row, 5, Qt::AlignTop);
  grid->addWidget(mem_issueremark, row++, 1, 1, 4);
  mem_followremark = memo("mem_followremark");
  btn_followremark = button("btn_followremark", "&F", "hint_followremark");
  label("lbl_followremark", row, 0);
  grid->addWidget(btn_followremark, row, 5, Qt::AlignTop);
  grid->addWidget(mem_followremark, row++, 1, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);

  // Takes a member function pointer so both buttons share one path, which goes through the host's
  // RunAction when there is one.
  auto run = [this](void (Tfrm_zsyslog::*click)()) {
    if (auto* host = qobject_cast<Tfrm_zform*>(window()))
      host->RunAction([this, click] { (this->*click)(); });
    else
      (this->*click)();
  };
  connect(btn_issueremark, &QToolButton::clicked, this, [run] { run(&Tfrm_zsyslog::btn_issueremarkClick); });
  connect(btn_followremark, &QToolButton::clicked, this, [run] { run(&Tfrm_zsyslog::btn_followremarkClick); });

  FirstInsertControl = edt_keyno;
  FirstEditControl = dte_issuedate;
}

void Tfrm_zsyslog::Prepare_screen() {
  SetupDocPrefix(edt_keyno, cbo_prefix, rules_.Master(), QStringLiteral("PREFIXID"));
  showRemarks();
}

void Tfrm_zsyslog::showRemarks() {
  TdbOClientDataset* log = rules_.Master();
  // With no current row (RecNo below 0), both memos are shown for an empty remark ID.
  const bool onRow = log && log->RecNo() >= 0;
  DisplayRemarkMemo(mem_issueremark, onRow ? log->AsString(QStringLiteral("REMARKID")) : QString(), kRemarkMemoWidth);
  DisplayRemarkMemo(mem_followremark, onRow ? log->AsString(QStringLiteral("REMARKID2")) : QString(),
                    kRemarkMemoWidth);
}

void Tfrm_zsyslog::btn_issueremarkClick() {
  // Edits the remark named by RemarkID, then reads REMARKID again, so the memo shows whatever ID
  // the row holds after the call.
  ProcessRemarkField(rules_.Master(), QStringLiteral("RemarkID"), 0);
  DisplayRemarkMemo(mem_issueremark, rules_.Master()->AsString(QStringLiteral("REMARKID")), kRemarkMemoWidth);
}

void Tfrm_zsyslog::btn_followremarkClick() {
  // Same as the issuer's button, for RemarkID2 and the follower's memo.
  ProcessRemarkField(rules_.Master(), QStringLiteral("RemarkID2"), 0);
  DisplayRemarkMemo(mem_followremark, rules_.Master()->AsString(QStringLiteral("REMARKID2")), kRemarkMemoWidth);
}

KV_REGISTER_WINDOW(Tfrm_zsyslog)
