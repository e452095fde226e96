#pragma once
#include "admin/zperdctl_rules.h"
#include "forms/zlst3.h"

class QLineEdit;
class QPushButton;

// "Create/Remove New Fiscal Year": a process window on the period list's
// current row (ProcessKey is its TRANYEAR, possibly empty). It has no save:
// each group has its own button, and the list re-reads its rows afterwards.
class Tfrm_zperdctl : public Tfrm_zlst3 {
  Q_OBJECT
 public:
  explicit Tfrm_zperdctl(QWidget* parent = nullptr);

  void SetupForm() override;

  QLineEdit* edt_newyear = nullptr;
  QLineEdit* edt_removeyear = nullptr;
  QPushButton* btn_create = nullptr;
  QPushButton* btn_remove = nullptr;

 private:
  void showResult(const QString& status);
  TPerdCtlRules rules_;
};
