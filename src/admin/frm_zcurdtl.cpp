/*
 * Builds the currency entry window: a required currency ID with a lookup button that fills it from
 * the currency list, and a description. Both edits are bound to the master row of the rules.
 */
#include "admin/frm_zcurdtl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "forms/frm_zlst.h"
#include "forms/zform.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zcurdtl::Tfrm_zcurdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zcurdtl"));
  const KvTextTable& t = TCurDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  auto* grid = new QGridLayout(this);
  lbl_currency = new QLabel(t.Get("lbl_currency", lang), this);
  lbl_description = new QLabel(t.Get("lbl_description", lang), this);
  edt_currency = new QLineEdit(this);
  edt_currency->setObjectName(QStringLiteral("edt_currency"));
  edt_currency->setProperty("required", true);
  edt_description = new QLineEdit(this);
  edt_description->setObjectName(QStringLiteral("edt_description"));
  grid->addWidget(lbl_currency, 0, 0);
  grid->addWidget(edt_currency, 0, 1);
  btn_currency = new QToolButton(this);
  btn_currency->setObjectName(QStringLiteral("btn_currency"));
  btn_currency->setText(QStringLiteral("..."));
  btn_currency->setToolTip(t.Get("lookup_caption", lang));
  grid->addWidget(btn_currency, 0, 2);
  // The caption is fetched once, in the constructor's language. The lookup runs inside the host's
  // RunAction when the top window is a Tfrm_zform and runs directly otherwise. It fills
  // edt_currency from the CurrencyID column of the ZCURMAS list with no filter.
  connect(btn_currency, &QToolButton::clicked, this, [this, caption = t.Get("lookup_caption", lang)] {
    auto lookup = [&] { LookupByList(caption, QStringLiteral("ZCURMAS"), QStringLiteral("CurrencyID"), edt_currency, QString()); };
    if (auto* host = qobject_cast<Tfrm_zform*>(window()))
      host->RunAction(lookup);
    else
      lookup();
  });
  grid->addWidget(lbl_description, 1, 0);
  grid->addWidget(edt_description, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);

  BindEdit(edt_currency, rules_.Master(), QStringLiteral("CURRENCYID"), true);
  BindEdit(edt_description, rules_.Master(), QStringLiteral("DESCRIPTION"));
  // A new row starts at the currency ID; editing an existing row starts at the description.
  FirstInsertControl = edt_currency;
  FirstEditControl = edt_description;
}

KV_REGISTER_WINDOW(Tfrm_zcurdtl)
