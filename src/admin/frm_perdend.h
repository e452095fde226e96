#pragma once
#include <functional>

#include "admin/perdend_rules.h"
#include "forms/zlst3.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Period End": month end and year end, a process window on the period
// list's current row (ProcessKey is its TRANYEAR). No save button; the list
// re-reads its rows afterwards.
class Tfrm_perdend : public Tfrm_zlst3 {
  Q_OBJECT
 public:
  explicit Tfrm_perdend(QWidget* parent = nullptr);

  void SetupForm() override;

  QLineEdit* edt_month = nullptr;
  QLineEdit* edt_year = nullptr;
  QCheckBox* chk_monthend = nullptr;
  QPushButton* btn_month = nullptr;
  QPushButton* btn_year = nullptr;
  QProgressBar* ani_busy = nullptr;  // runs while a month or year end is processed

 private:
  void process(const std::function<QString()>& run);
  TPerdEndRules rules_;
};
