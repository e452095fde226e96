/*
 * Builds the entry window for one letter template: its ID and description go through BindEdit, and
 * the rich text sits in a QTextEdit linked by hand to RTFCONTENT. A refresh loads the field as
 * HTML under a signal blocker, so loading never writes back. Each edit writes toHtml, or a null
 * value once the document is empty.
 */
#include "admin/frm_zrtfdtl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextEdit>

#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zrtfdtl::Tfrm_zrtfdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zrtfdtl"));
  const KvTextTable& t = TRtfDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  auto* grid = new QGridLayout(this);
  edt_rtfid = new QLineEdit(this);
  edt_rtfid->setObjectName(QStringLiteral("edt_rtfid"));
  edt_rtfid->setProperty("required", true);
  edt_description = new QLineEdit(this);
  edt_description->setObjectName(QStringLiteral("edt_description"));
  mem_content = new QTextEdit(this);
  mem_content->setObjectName(QStringLiteral("mem_content"));
  // Accepts pasted rich text, which is then kept as HTML.
  mem_content->setAcceptRichText(true);
  grid->addWidget(new QLabel(t.Get("lbl_rtfid", lang), this), 0, 0);
  grid->addWidget(edt_rtfid, 0, 1);
  grid->addWidget(new QLabel(t.Get("lbl_description", lang), this), 1, 0);
  grid->addWidget(edt_description, 1, 1);
  grid->addWidget(new QLabel(t.Get("lbl_content", lang), this), 2, 0, Qt::AlignTop);
  grid->addWidget(mem_content, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);

  BindEdit(edt_rtfid, rules_.Master(), QStringLiteral("RTFID"), true);
  BindEdit(edt_description, rules_.Master(), QStringLiteral("DESCRIPTION"));
  auto* link = new KvFieldLink(mem_content);
  connect(link, &KvFieldLink::Refresh, mem_content, [this, link] {
    const QSignalBlocker block(mem_content);
    mem_content->setHtml(link->Value().toString());
  });
  connect(mem_content, &QTextEdit::textChanged, link, [this, link] {
    // An emptied template keeps no markup of its own.
    link->Write(mem_content->document()->isEmpty() ? QVariant() : QVariant(mem_content->toHtml()));
  });
  link->Bind(rules_.Master(), QStringLiteral("RTFCONTENT"));
  FirstInsertControl = edt_rtfid;
  FirstEditControl = edt_description;
}

KV_REGISTER_WINDOW(Tfrm_zrtfdtl)
