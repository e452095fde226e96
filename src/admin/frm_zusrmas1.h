/*
 * Declares the user-list report window on Tfrm_zrpt1. Its input controls are public, and it
 * overrides the report steps (check_data, select_data, init_report) and the parameter fill and
 * apply hooks.
 */
#pragma once
#include "reports/zrpt.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// "User List": each user with the functions granted per program.
class Tfrm_zusrmas1 : public Tfrm_zrpt1 {
  Q_OBJECT
 public:
  explicit Tfrm_zusrmas1(QWidget* parent = nullptr);

  QComboBox* cmb_orderby = nullptr;
  QLineEdit* edt_userfrom = nullptr;
  QLineEdit* edt_userto = nullptr;
  QComboBox* cmb_status = nullptr;
  QCheckBox* chk_security = nullptr;
  QCheckBox* chk_pagebreak = nullptr;

  void check_data() override;
  void select_data() override;
  void init_report() override;
  void FillDefaultParm(QVariantList& parm) override;
  void ApplyParm(const QVariantList& parm) override;
};
