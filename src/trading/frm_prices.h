#pragma once
#include <QList>

#include <memory>

#include "forms/zsimple.h"
#include "trading/price_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TKvLookupCombo;
class TQVDBCurrencyEdit;
class TQVDBDateEdit;
class TQVDBGrid;

// A price-list window: items found by a search above, the quotations of the
// current item below, one quotation added or changed at a time and written
// at once. The toolbar's save button is hidden; "保存" of the page saves.
class TKvPriceForm : public Tfrm_zsimple {
  Q_OBJECT
 public:
  TKvPriceForm(TPriceRules::Side side, const QString& unitName, QWidget* parent);
  ~TKvPriceForm() override;
  TPriceRules& Rules() { return rules_; }

  QLabel* lbl_title = nullptr;  // the caption as the window's title line
  QLabel* lbl_search = nullptr;
  QLineEdit* edt_itemno = nullptr;
  QLineEdit* edt_itemname = nullptr;
  QPushButton* btn_search = nullptr;
  TQVDBGrid* grid_items = nullptr;
  QTabWidget* pages = nullptr;
  TQVDBGrid* grid_prices = nullptr;
  QPushButton *btn_add = nullptr, *btn_change = nullptr, *btn_save = nullptr, *btn_cancel = nullptr,
              *btn_delete = nullptr;  // the delete button is never shown
  TQVDBDateEdit* dte_kvdate = nullptr;
  QPushButton* btn_partner = nullptr;  // the partner caption: a click reloads the list
  TKvLookupCombo* cb_partner = nullptr;
  QLineEdit* edt_cname = nullptr;
  TQVDBCurrencyEdit* edt_kvqty = nullptr;
  TQVDBCurrencyEdit* edt_unitprice = nullptr;
  QLineEdit *edt_kvren = nullptr, *edt_lianxi = nullptr, *edt_remark = nullptr;
  QRadioButton *rb_valid = nullptr, *rb_invalid = nullptr;

  void btn_searchClick();
  void btn_addClick();
  void btn_changeClick();
  void btn_saveClick();
  void btn_cancelClick();
  void btn_partnerClick();
  void FormClose() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* textField(const QString& field, int maxLength);
  void layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy);
  // Buttons, search, grids and fields as the rules' state says.
  void applyState();

  TPriceRules rules_;
  QList<QWidget*> details_;
};

// "供应商报价单"
class Tfrm_vendprice : public TKvPriceForm {
  Q_OBJECT
 public:
  explicit Tfrm_vendprice(QWidget* parent = nullptr);
};

// "客户报价单"
class Tfrm_custprice : public TKvPriceForm {
  Q_OBJECT
 public:
  explicit Tfrm_custprice(QWidget* parent = nullptr);
};
