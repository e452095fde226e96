#include "admin/frm_zcurdtl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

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
  grid->addWidget(lbl_description, 1, 0);
  grid->addWidget(edt_description, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);

  BindEdit(edt_currency, rules_.Master(), QStringLiteral("CURRENCYID"), true);
  BindEdit(edt_description, rules_.Master(), QStringLiteral("DESCRIPTION"));
  FirstInsertControl = edt_currency;
  FirstEditControl = edt_description;
}

KV_REGISTER_WINDOW(Tfrm_zcurdtl)
