#pragma once
#include "admin/zseqdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QLineEdit;

// "Document  Sequence Control": the entry window of one ML_SEQ row.
class Tfrm_zseqdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zseqdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }

  QLineEdit* edt_typeid = nullptr;
  QLineEdit* edt_prefixid = nullptr;
  QLineEdit* edt_yearno = nullptr;
  QLineEdit* edt_monthno = nullptr;
  QLineEdit* edt_num = nullptr;

 private:
  TSeqDtlRules rules_;
};
