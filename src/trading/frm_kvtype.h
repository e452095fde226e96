/*
 * Declares the KVTYPE document window. It is a TKvDocForm that holds its own TKvTypeRules, hands
 * them to the base through Rules(), and exposes the header and line editors that the source file
 * builds and binds.
 */
#pragma once
#include "trading/frm_docform.h"
#include "trading/kvtype_rules.h"

class QComboBox;
class QLineEdit;
class TQVDBDateEdit;

// "基本类型": one type list and its values (program KVTYPE's window).
class Tfrm_kvtype : public TKvDocForm {
  Q_OBJECT
 public:
  explicit Tfrm_kvtype(QWidget* parent = nullptr);
  ~Tfrm_kvtype() override;

  TDocRules& Rules() override { return rules_; }
  TKvTypeRules& TypeRules() { return rules_; }

  TQVDBDateEdit* dte_bookdate = nullptr;
  QComboBox* cb_vtype = nullptr;
  QLineEdit* edt_remark = nullptr;
  QLineEdit *edt_vno = nullptr, *edt_cname = nullptr, *edt_ename = nullptr, *edt_lremark = nullptr;

 protected:
  void BindControls() override;
  void ShowLineFields() override;
  void AfterLineCommand() override;

 private:
  TKvTypeRules rules_;
};
