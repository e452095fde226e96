/*
 * Edits one message record from the rules' master dataset. Plain text fields are bound with
 * BindEdit. Fields that need conversion use a KvFieldLink whose Refresh handler draws the control
 * and whose Write stores user changes: the send date is formatted for display, the receiver goes
 * through a combo of user names, and the status maps two radio buttons to "R" and "U".
 * Prepare_screen() enables the receiver's group and the send button according to the rules.
 */
#include "admin/frm_zmsgdtl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zmsgdtl::Tfrm_zmsgdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zmsgdtl"));
  const KvTextTable& t = TMsgDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* msg = rules_.Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Each call fills the current row and then advances it; a null field leaves the edit unbound.
  auto edit = [&](const char* label, const char* name, const char* field) {
    grid->addWidget(new QLabel(t.Get(label, lang), this), row, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    grid->addWidget(e, row++, 1, 1, 2);
    if (field) BindEdit(e, msg, QString::fromLatin1(field));
    return e;
  };
  edt_keyno = edit("lbl_keyno", "edt_keyno", "KEYNO");
  // The send date is not bound as text but shown read-only through the link below.
  edt_senddate = edit("lbl_senddate", "edt_senddate", nullptr);
  edt_senddate->setReadOnly(true);
  auto* dateLink = new KvFieldLink(edt_senddate);
  connect(dateLink, &KvFieldLink::Refresh, edt_senddate, [this, dateLink] {
    const QDateTime when = dateLink->Value().toDateTime();
    // An invalid or null value shows an empty edit; otherwise the value is shown as, for example,
    // 2-digit month and day with seconds in the "yyyy/MM/dd hh:mm:ss" pattern.
    edt_senddate->setText(when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) : QString());
  });
  dateLink->Bind(msg, QStringLiteral("SENDDATE"));
  edt_sendfrom = edit("lbl_sendfrom", "edt_sendfrom", "SENDFROMUSERID");

  grid->addWidget(new QLabel(t.Get("lbl_sendto", lang), this), row, 0);
  cbo_sendto = new QComboBox(this);
  cbo_sendto->setObjectName(QStringLiteral("cbo_sendto"));
  // The combo offers only the names from Receivers().
  cbo_sendto->addItems(rules_.Receivers());
  grid->addWidget(cbo_sendto, row++, 1, 1, 2);
  auto* toLink = new KvFieldLink(cbo_sendto);
  connect(toLink, &KvFieldLink::Refresh, cbo_sendto, [this, toLink] {
    // The blocker keeps the redraw from emitting change signals; findText() returns -1 for a value
    // not in the list, which leaves the combo blank.
    const QSignalBlocker block(cbo_sendto);
    cbo_sendto->setCurrentIndex(cbo_sendto->findText(toLink->Value().toString().trimmed()));
  });
  // textActivated is emitted only on a user's choice, so redraws from the dataset never write
  // back.
  connect(cbo_sendto, &QComboBox::textActivated, toLink, [toLink](const QString& v) { toLink->Write(v); });
  toLink->Bind(msg, QStringLiteral("SENDTOUSERID"));

  edt_msg = edit("lbl_msg", "edt_msg", "MSG");
  btn_send = new QPushButton(t.Get("btn_send", lang), this);
  btn_send->setObjectName(QStringLiteral("btn_send"));
  grid->addWidget(btn_send, row++, 2);

  grp_receiver = new QGroupBox(t.Get("grp_receiver", lang), this);
  grp_receiver->setObjectName(QStringLiteral("grp_receiver"));
  auto* inner = new QGridLayout(grp_receiver);
  inner->addWidget(new QLabel(t.Get("lbl_status", lang), grp_receiver), 0, 0);
  auto* statusRow = new QHBoxLayout;
  rad_unread = new QRadioButton(t.Get("status_unread", lang), grp_receiver);
  rad_unread->setObjectName(QStringLiteral("rad_unread"));
  rad_read = new QRadioButton(t.Get("status_read", lang), grp_receiver);
  rad_read->setObjectName(QStringLiteral("rad_read"));
  statusRow->addWidget(rad_unread);
  statusRow->addWidget(rad_read);
  statusRow->addStretch(1);
  inner->addLayout(statusRow, 0, 1);
  auto* statusLink = new KvFieldLink(rad_read);
  // Any value other than "R", including an empty one, shows as unread.
  connect(statusLink, &KvFieldLink::Refresh, rad_read, [this, statusLink] {
    // Both buttons are blocked so that redrawing does not write the status back through the
    // toggled handler.
    const QSignalBlocker b1(rad_unread), b2(rad_read);
    const QString s = statusLink->Value().toString();
    rad_read->setChecked(s == QLatin1String("R"));
    rad_unread->setChecked(s != QLatin1String("R"));
  });
  // Only Read's toggled writes; since the two radios share a parent they are exclusive, so
  // choosing Unread turns Read off and writes "U".
  connect(rad_read, &QRadioButton::toggled, statusLink,
          [statusLink](bool read) { statusLink->Write(read ? QStringLiteral("R") : QStringLiteral("U")); });
  statusLink->Bind(msg, QStringLiteral("STATUS"));
  inner->addWidget(new QLabel(t.Get("lbl_useraction", lang), grp_receiver), 1, 0);
  edt_useraction = new QLineEdit(grp_receiver);
  edt_useraction->setObjectName(QStringLiteral("edt_useraction"));
  inner->addWidget(edt_useraction, 1, 1);
  BindEdit(edt_useraction, msg, QStringLiteral("USERACTION"));
  grid->addWidget(grp_receiver, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);

  // On insert, focus starts at the receiver; on edit it starts at the receiver's action field.
  FirstInsertControl = cbo_sendto;
  FirstEditControl = edt_useraction;
}

void Tfrm_zmsgdtl::Prepare_screen() {
  // Only the addressee answers a message; the table rule refuses others too.
  grp_receiver->setEnabled(rules_.ForReceiver());
  const Tdostatus st = rules_.DtlStatus;
  // Send is enabled only while inserting or copying, since a message is sent by saving it.
  btn_send->setEnabled(st == Tdostatus::doInsert || st == Tdostatus::doCopy);
}

KV_REGISTER_WINDOW(Tfrm_zmsgdtl)
