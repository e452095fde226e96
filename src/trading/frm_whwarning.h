#pragma once
#include "forms/zform.h"
#include "trading/frm_whquery.h"
#include "trading/whwarning_rules.h"

class QLabel;
class QPushButton;

// The stock warning: items below their minimum stock (WHWARNING). The main
// menu opens it after login for users who asked for it.
class Tfrm_whwarning : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_whwarning(QWidget* parent = nullptr);
  ~Tfrm_whwarning() override;

  TWhWarningRules& Rules() { return rules_; }

  QLabel* lbl_heading = nullptr;
  TWhGrid grd_items;
  QPushButton* btn_print = nullptr;
  QPushButton* btn_close = nullptr;

  void btn_printClick();

 private:
  TWhWarningRules rules_;
};
