#pragma once
#include "admin/zrtfdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QLineEdit;
class QTextEdit;

// "Letter Template Maintenance": one letter template with its rich text.
class Tfrm_zrtfdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zrtfdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }

  QLineEdit* edt_rtfid = nullptr;
  QLineEdit* edt_description = nullptr;
  QTextEdit* mem_content = nullptr;  // kept in RTFCONTENT as HTML

 private:
  TRtfDtlRules rules_;
};
