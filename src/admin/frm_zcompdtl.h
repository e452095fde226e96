/*
 * Declares the company entry window: a detail form over TCompDtlRules, with one label and one edit
 * per company column and a remarks box.
 */
#pragma once
#include "admin/zcompdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Company Maintenance ": the entry window of the company row.
class Tfrm_zcompdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zcompdtl(QWidget* parent = nullptr);
  // Hands the base the company rules, so its master row is the one edited here.
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  // lbl_address captions both address lines; the second line has no label of its own.
  QLabel *lbl_name = nullptr, *lbl_nameline2 = nullptr, *lbl_ownby = nullptr, *lbl_address = nullptr,
         *lbl_phone = nullptr, *lbl_fax = nullptr, *lbl_email = nullptr, *lbl_remarks = nullptr;
  QLineEdit *edt_name = nullptr, *edt_nameline2 = nullptr, *edt_ownby = nullptr, *edt_address1 = nullptr,
            *edt_address2 = nullptr, *edt_phone = nullptr, *edt_fax = nullptr, *edt_email = nullptr;
  QPlainTextEdit* edt_remarks = nullptr;

 private:
  TCompDtlRules rules_;
};
