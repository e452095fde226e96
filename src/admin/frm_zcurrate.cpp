/*
 * Builds a process window that shows the currency key and the current time read-only and takes a
 * rate. SetupForm refuses to show the window without a key, and Process_detail saves the rate for
 * today before the base's processing.
 */
#include "admin/frm_zcurrate.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "CommonPgm/kvui.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zcurrate::Tfrm_zcurrate(QWidget* parent)
    : Tfrm_zlst3(parent, QStringLiteral("ZCURRATE")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TCurRateRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  auto* grid = new QGridLayout(ClientArea());
  edt_currency = new QLineEdit(ClientArea());
  edt_currency->setObjectName(QStringLiteral("edt_currency"));
  edt_currency->setReadOnly(true);
  edt_date = new QLineEdit(ClientArea());
  edt_date->setObjectName(QStringLiteral("edt_date"));
  edt_date->setReadOnly(true);
  edt_rate = new QLineEdit(ClientArea());
  edt_rate->setObjectName(QStringLiteral("edt_rate"));
  grid->addWidget(new QLabel(t.Get("lbl_currency", lang), ClientArea()), 0, 0);
  grid->addWidget(edt_currency, 0, 1);
  grid->addWidget(new QLabel(t.Get("lbl_date", lang), ClientArea()), 1, 0);
  grid->addWidget(edt_date, 1, 1);
  grid->addWidget(new QLabel(t.Get("lbl_rate", lang), ClientArea()), 2, 0);
  grid->addWidget(edt_rate, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(3, 1);
  resize(480, 220);  // three fields: no need for the base's full size
}

void Tfrm_zcurrate::SetupForm() {
  // An empty or all-space key shows a message and sets ShowRequested to "N", leaving the fields
  // unfilled.
  if (ProcessKey.trimmed().isEmpty()) {
    zsub::ShowMsg(TCurRateRules::Texts().Get("no_currency", FormLanguage()), 0, FormLanguage());
    ShowRequested = QStringLiteral("N");
    return;
  }
  edt_currency->setText(ProcessKey);
  // This is for display only. The saved date is taken again in Process_detail, so a window left
  // open past midnight saves the later date.
  edt_date->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
  edt_rate->setFocus();
}

void Tfrm_zcurrate::Process_detail() {
  // The rate is passed as typed; reading it as a number is left to SaveRate.
  rules_.SaveRate(ProcessKey, edt_rate->text(), QDate::currentDate());
  Tfrm_zlst3::Process_detail();
}

KV_REGISTER_WINDOW(Tfrm_zcurrate)
