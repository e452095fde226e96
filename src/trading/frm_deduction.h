#pragma once
#include <QString>
#include <QWidget>

#include "trading/deduction_rules.h"

class QLineEdit;
class QPushButton;
class TKvDocForm;
class TQVDBGrid;
class TdbOClientDataset;

// The page "扣数明显" of a document window: the line's 序号, 物品 (number and
// name) and quantity, and the lots the saved line was served from. Attach
// puts it on a TKvDocForm with its list-page button:
//
//     deduction_ = Tfrm_deduction::Attach(this, "Prodm", "用料数量", "扣");
//     connect(deduction_, &Tfrm_deduction::ItemCaptionClicked, ...reload items...);
//     // FormKeyDown: if (deduction_->HandleKey(key)) return;   (Esc = 返回)
class Tfrm_deduction : public QWidget {
  Q_OBJECT
 public:
  // `table`: "salem", "Prodm" or "issuem"; `qtyCaption`: the line's quantity
  // caption ("出货数量").
  Tfrm_deduction(KvContext context, const QString& table, const QString& qtyCaption, QWidget* parent = nullptr);

  // Adds the page to the form and the button `buttonText` (hint "查看扣数明细")
  // to its list page; the button is enabled whenever "浏览" is, shows the
  // current line's rows and switches to the page; "返回" goes back to the
  // list page.
  static Tfrm_deduction* Attach(TKvDocForm* form, const QString& table, const QString& qtyCaption,
                                const QString& buttonText = QStringLiteral("扣数"));

  TDeductionRules& Rules() { return rules_; }
  // Loads the current line of `lines` (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY)
  // and shows it; throws as the rules do (a line without key).
  void ShowLine(const TdbOClientDataset& lines, bool pricesShown);
  // "返回": the rows dropped, the fields emptied.
  void Clear();
  // Esc while the page shows acts as "返回"; true when the key was used.
  bool HandleKey(int& key);
  bool Showing() const;

  QLineEdit *edt_iseq = nullptr, *edt_itemno = nullptr, *edt_itemcname = nullptr, *edt_qty = nullptr;
  QPushButton* lbl_item = nullptr;  // a click asks the window to reload its item list
  TQVDBGrid* Grid_deduction = nullptr;
  QPushButton* btn_back = nullptr;
  QPushButton* btn_deduct = nullptr;  // the list-page button (set by Attach)

 signals:
  void Back();
  void ItemCaptionClicked();

 private:
  TDeductionRules rules_;
};
