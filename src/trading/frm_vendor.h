#pragma once
#include <QVector>

#include <memory>

#include "forms/frm_zdtlmas.h"
#include "trading/vendor_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// Entry window of one trading partner (vendor or customer): the same
// controls over Vendor or customer.
class Tfrm_partnerdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  Tfrm_partnerdtl(std::unique_ptr<TPartnerDtlRules> rules, QWidget* parent);
  TDtlMasRules& Rules() override { return *rules_; }

  QLineEdit *edt_number = nullptr, *edt_cname = nullptr, *edt_ename = nullptr, *edt_contacts = nullptr,
            *edt_address1 = nullptr, *edt_address2 = nullptr, *edt_phoneno = nullptr, *edt_faxno = nullptr,
            *edt_email = nullptr, *edt_remark = nullptr;
  QCheckBox* chk_status = nullptr;  // ticked: cancelled ("X")

 private:
  std::unique_ptr<TPartnerDtlRules> rules_;
};

// "供应商信息"
class Tfrm_vendor : public Tfrm_partnerdtl {
  Q_OBJECT
 public:
  explicit Tfrm_vendor(QWidget* parent = nullptr);
};
