/*
 * Declares the reference-remark entry window: Rules() hands the Tfrm_zdtlmas base its
 * TRmkDtlRules, the constructor fills the public widget pointers, and font storage stays private
 * in writeFont.
 */
#pragma once
#include "admin/zrmkdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;

// "Remark Reference Maintenance": the entry window of one reference remark.
class Tfrm_zrmkdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zrmkdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit* edt_remarkid = nullptr;
  QLineEdit* edt_description = nullptr;
  QFontComboBox* cmb_font = nullptr;
  QSpinBox* spn_fontsize = nullptr;
  QSlider* trk_width = nullptr;
  QSpinBox* spn_linelimit = nullptr;
  QPlainTextEdit* mem_content = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void writeFont();
  TRmkDtlRules rules_;
};
