/*
 * Collects filter criteria for the message list. Starting values come from
 * TMsgSelectRules::Defaults() for today, and the user names come from a temporary rules object.
 * Criteria() reads every control into one struct. Build_Filter() hands that struct to the rules
 * for the filter and takes the fixed order from OrderBy().
 */
#include "admin/frm_zmsgselect.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/qveditors.h"
#include "forms/zregistry.h"

Tfrm_zmsgselect::Tfrm_zmsgselect(QWidget* parent) : Tfrm_zlst2(parent, QStringLiteral("ZMSGSELECT")) {
  const KvTextTable& t = TMsgSelectRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  const TMsgSelectRules::Criteria defaults = TMsgSelectRules::Defaults(QDate::currentDate());
  // A temporary rules object is used only to read the user names.
  const QStringList users = TMsgSelectRules(KvContext::Framework()).UserChoices();

  QWidget* area = ClientArea();
  auto* grid = new QGridLayout(area);
  int row = 0;
  // label() does not advance the row; combo() and edit() do, so each label shares a row with the
  // control added after it.
  auto label = [&](const char* key) { grid->addWidget(new QLabel(t.Get(key, lang), area), row, 0); };
  auto combo = [&](const char* name, const QStringList& items) {
    auto* c = new QComboBox(area);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    grid->addWidget(c, row++, 1, 1, 3);
    return c;
  };
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(area);
    e->setObjectName(QString::fromLatin1(name));
    // Text criteria are capped at the rules' kTextLimit characters.
    e->setMaxLength(TMsgSelectRules::kTextLimit);
    grid->addWidget(e, row++, 1, 1, 3);
    return e;
  };

  label("lbl_date");
  dte_from = new TQVDateEdit(area);
  dte_from->setObjectName(QStringLiteral("dte_from"));
  dte_from->SetValue(defaults.from);
  dte_to = new TQVDateEdit(area);
  dte_to->setObjectName(QStringLiteral("dte_to"));
  dte_to->SetValue(defaults.to);
  // The date row is from-date in column 1, the "to" label in column 2 and to-date in column 3.
  grid->addWidget(dte_from, row, 1);
  grid->addWidget(new QLabel(t.Get("lbl_to", lang), area), row, 2);
  grid->addWidget(dte_to, row++, 3);
  label("lbl_sender");
  cbo_sender = combo("cbo_sender", users);
  label("lbl_receiver");
  // Sender and receiver offer the same user list.
  cbo_receiver = combo("cbo_receiver", users);
  label("lbl_msg");
  edt_msg = edit("edt_msg");
  label("lbl_status");
  // The order All, Unread, Read matters, since Criteria() passes the index, not the text.
  cbo_status = combo("cbo_status", {t.Get("status_all", lang), t.Get("status_unread", lang), t.Get("status_read", lang)});
  label("lbl_useraction");
  edt_useraction = edit("edt_useraction");
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(row, 1);
}

TMsgSelectRules::Criteria Tfrm_zmsgselect::Criteria() const {
  TMsgSelectRules::Criteria c;
  c.from = dte_from->Value();
  c.to = dte_to->Value();
  c.sender = cbo_sender->currentText();
  c.receiver = cbo_receiver->currentText();
  c.msg = edt_msg->text();
  // The status goes to the rules as the combo index: 0 all, 1 unread, 2 read.
  c.status = cbo_status->currentIndex();
  c.userAction = edt_useraction->text();
  return c;
}

void Tfrm_zmsgselect::Build_Filter(QString& orderBy, QString& filter) {
  orderBy = TMsgSelectRules::OrderBy();
  filter = TMsgSelectRules::BuildFilter(Criteria());
}

KV_REGISTER_WINDOW(Tfrm_zmsgselect)
