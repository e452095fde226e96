#pragma once
#include "trading/frm_docform.h"
#include "trading/stockin_rules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TKvLookupCombo;

// "采购进货": the stock receipt window, opened by the STOCKIN list.
class Tfrm_stockin : public TKvDocForm {
  Q_OBJECT
 public:
  explicit Tfrm_stockin(QWidget* parent = nullptr);
  TDocRules& Rules() override { return rules_; }
  TStockinRules& StockinRules() { return rules_; }

  // Line (the header is the base's).
  QLineEdit *edt_iseq = nullptr, *edt_itemcname = nullptr, *edt_vendorcname = nullptr, *edt_qty = nullptr,
            *edt_useqty = nullptr, *edt_unitprice = nullptr, *edt_amount = nullptr, *edt_whvno = nullptr,
            *edt_lremark = nullptr;
  TKvLookupCombo *cb_item = nullptr, *cb_vendor = nullptr;
  QPushButton *lbl_item = nullptr, *lbl_vendor = nullptr;  // a click reloads the picker
  QFrame* Panel_lineamount = nullptr;

  // Reloads the item and the vendor picker.
  void LoadItems();
  void LoadVendors();

 protected:
  void BindControls() override;
  void ShowLineFields() override;

 private:
  void buildHeader();
  void buildDetail();

  TStockinRules rules_;
};
