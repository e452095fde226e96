#pragma once
#include "reports/zrpt.h"

class QComboBox;
class TQVDateEdit;

// "User Message Log List": the messages of a date range, oldest first.
class Tfrm_zmsgmas1 : public Tfrm_zrpt1 {
  Q_OBJECT
 public:
  explicit Tfrm_zmsgmas1(QWidget* parent = nullptr);

  QComboBox* cmb_orderby = nullptr;
  TQVDateEdit* dte_from = nullptr;
  TQVDateEdit* dte_to = nullptr;
  QComboBox* cmb_status = nullptr;

  void check_data() override;
  QString Build_sql() override;
  void init_report() override;
  void FillDefaultParm(QVariantList& parm) override;
  void ApplyParm(const QVariantList& parm) override;
};
