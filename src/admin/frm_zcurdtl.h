#pragma once
#include "admin/zcurdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QLabel;
class QLineEdit;
class QToolButton;

// "Currency Maintenance ": the entry window of one currency.
class Tfrm_zcurdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zcurdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }

  QLabel* lbl_currency = nullptr;
  QLabel* lbl_description = nullptr;
  QLineEdit* edt_currency = nullptr;
  QLineEdit* edt_description = nullptr;
  QToolButton* btn_currency = nullptr;  // picks a currency through the currency list

 private:
  TCurDtlRules rules_;
};
