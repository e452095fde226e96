#pragma once
#include <memory>

#include "trading/frm_docform.h"
#include "trading/prodin_rules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TKvLookupCombo;
class Tfrm_deduction;

// "生产直入库": production, opened by the PRODIN list. The header names the
// produced item (locked after the first material line and when editing),
// its quantity and, with the price right, its unit price and amount.
class Tfrm_prodin : public TKvDocForm {
  Q_OBJECT
 public:
  explicit Tfrm_prodin(QWidget* parent = nullptr);
  TDocRules& Rules() override { return *rules_; }
  TProdinRules& ProdRules() { return *rules_; }

  // Header.
  QLineEdit *edt_itemcname = nullptr, *edt_whvno = nullptr,
            *edt_qty = nullptr, *edt_useqty = nullptr, *edt_unitprice = nullptr, *edt_amount = nullptr;
  TKvLookupCombo* cb_product = nullptr;
  QPushButton* lbl_product = nullptr;  // a click reloads the product list
  QFrame* Panel_price = nullptr;
  // Line.
  QLineEdit *edt_iseq = nullptr, *edt_litemcname = nullptr, *edt_lqty = nullptr, *edt_lwhvno = nullptr,
            *edt_lremark = nullptr;
  TKvLookupCombo* cb_material = nullptr;
  QPushButton* lbl_material = nullptr;  // a click reloads the material list
  QPushButton* btn_available = nullptr;
  // "扣": the lots a saved material line drew (production only).
  Tfrm_deduction* Page_deduction = nullptr;

  void LoadProducts();
  void LoadMaterials();

 protected:
  // Production from issued material shares the window with its own rules.
  // `deductionTable` empty: no deduction page.
  Tfrm_prodin(QWidget* parent, const QString& unitName, std::unique_ptr<TProdinRules> rules,
              const QString& caption, const QString& deductionTable);

  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void BindControls() override;
  void ShowLineFields() override;
  void AfterLineCommand() override;

 private:
  void buildHeader();
  void buildDetail();

  std::unique_ptr<TProdinRules> rules_;
};
