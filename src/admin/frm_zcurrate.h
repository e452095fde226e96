#pragma once
#include "admin/zcurrate_rules.h"
#include "forms/zlst3.h"

class QLabel;
class QLineEdit;

// "Currency Rate Maintenance": a process window on the currency list's
// current row (ProcessKey is the currency ID); stores today's rate.
class Tfrm_zcurrate : public Tfrm_zlst3 {
  Q_OBJECT
 public:
  explicit Tfrm_zcurrate(QWidget* parent = nullptr);

  void SetupForm() override;
  void Process_detail() override;

  QLineEdit* edt_currency = nullptr;
  QLineEdit* edt_date = nullptr;
  QLineEdit* edt_rate = nullptr;

 private:
  TCurRateRules rules_;
};
