#pragma once
#include <QVariantList>
#include <QVector>

#include "reports/zrpt.h"

class QComboBox;
class QLineEdit;

// "Remark Reference List": every reference remark with its text printed in
// its own font and size, in a box as wide as its width.
class Tfrm_zrmkmas1 : public Tfrm_zrpt1 {
  Q_OBJECT
 public:
  explicit Tfrm_zrmkmas1(QWidget* parent = nullptr);

  QComboBox* cmb_orderby = nullptr;
  QLineEdit* edt_remarkfrom = nullptr;
  QLineEdit* edt_remarkto = nullptr;

  void check_data() override;
  void select_data() override;
  void init_report() override;
  void FillDefaultParm(QVariantList& parm) override;
  void ApplyParm(const QVariantList& parm) override;

 private:
  QVector<QVariantList> rows_;
};
