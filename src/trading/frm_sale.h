#pragma once
#include "trading/frm_docform.h"
#include "trading/sale_rules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TKvLookupCombo;
class Tfrm_deduction;

// "销售出货": the sale window, opened by the SALE list.
class Tfrm_sale : public TKvDocForm {
  Q_OBJECT
 public:
  explicit Tfrm_sale(QWidget* parent = nullptr);
  TDocRules& Rules() override { return rules_; }
  TSaleRules& SaleRules() { return rules_; }

  // Line (the header is the base's).
  QLineEdit *edt_iseq = nullptr, *edt_itemcname = nullptr, *edt_custcname = nullptr, *edt_qty = nullptr,
            *edt_unitprice = nullptr, *edt_huikou = nullptr, *edt_amount = nullptr, *edt_hetongno = nullptr,
            *edt_whvno = nullptr, *edt_lremark = nullptr;
  TKvLookupCombo *cb_item = nullptr, *cb_customer = nullptr;
  QPushButton *lbl_item = nullptr, *lbl_customer = nullptr;  // a click reloads the picker
  QFrame* Panel_lineamount = nullptr;
  QPushButton* btn_onhand = nullptr;
  // "扣数明显" and its list-page button "扣数".
  Tfrm_deduction* Page_deduction = nullptr;

  void LoadItems();
  void LoadCustomers();
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

 protected:
  void BindControls() override;
  void ShowLineFields() override;

 private:
  void buildHeader();
  void buildDetail();

  TSaleRules rules_;
};
