/*
 * Builds the stock receipt window: the shared document header with an amount panel, and a detail
 * panel for one receipt line bound to the rules' line dataset. Item and vendor pickers send chosen
 * rows to TStockinRules, and quantity or unit price edits ask the rules to recalculate the line
 * amount. ShowLineFields enables each editor from the rules' state, with vendor and price gated
 * together. Picker loads and user actions run through RunAction.
 */
#include "trading/frm_stockin.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/client/dbclient.h"
#include "forms/kvfields.h"
#include "forms/kvlookupcombo.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"

namespace {
// Caption lookup in the receipt text table, always under the fixed "C" argument.
QString T(const char* key) { return TStockinRules::Texts().Get(key, QStringLiteral("C")); }

}  // namespace

// "STOCKIN" is passed to the base as the unit name; both pickers are filled only after buildDetail
// has created them.
Tfrm_stockin::Tfrm_stockin(QWidget* parent)
    : TKvDocForm(parent, QStringLiteral("STOCKIN")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_stockin"));
  SetDesignCaption(T("caption"));
  buildHeader();
  buildDetail();
  RunAction([this] {
    LoadItems();
    LoadVendors();
  });
}

void Tfrm_stockin::buildHeader() {
  QGridLayout* grid = BuildDocHeader(T("lbl_bookdate"), T("lbl_vtxno"), T("lbl_remark"));
  BuildAmountPanel(grid, 2, T("lbl_dtlsumamt"), T("lbl_otamt"), T("lbl_allamt"), T("lbl_paidamt"));
}

void Tfrm_stockin::buildDetail() {
  auto* grid = new QGridLayout(Panel_detail);
  int row = 0;
  grid->addWidget(new QLabel(T("lbl_iseq"), Panel_detail), row, 0);
  edt_iseq = kvforms::ReadOnlyEdit(Panel_detail, "edt_iseq");
  grid->addWidget(edt_iseq, row++, 1);

  lbl_item = kvforms::CaptionButton(Panel_detail, "lbl_item", T("lbl_item"));
  grid->addWidget(lbl_item, row, 0);
  cb_item = new TKvLookupCombo(Panel_detail);
  cb_item->setObjectName(QStringLiteral("cb_item"));
  // Three columns: index 2 is the warehouse, which the RowChosen handler passes as the third
  // argument.
  cb_item->SetColumns({T("col_itemno"), T("col_name"), T("col_whvno")}, {100, 300, 80});
  grid->addWidget(cb_item, row, 1);
  edt_itemcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_itemcname");
  grid->addWidget(edt_itemcname, row++, 2);

  lbl_vendor = kvforms::CaptionButton(Panel_detail, "lbl_vendor", T("lbl_vendor"));
  grid->addWidget(lbl_vendor, row, 0);
  cb_vendor = new TKvLookupCombo(Panel_detail);
  cb_vendor->setObjectName(QStringLiteral("cb_vendor"));
  cb_vendor->SetColumns({T("col_vendorid"), T("col_vendorname")}, {100, 380});
  grid->addWidget(cb_vendor, row, 1);
  edt_vendorcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_vendorcname");
  grid->addWidget(edt_vendorcname, row++, 2);

  grid->addWidget(new QLabel(T("lbl_qty"), Panel_detail), row, 0);
  edt_qty = kvforms::NamedEdit(Panel_detail, "edt_qty");
  grid->addWidget(edt_qty, row++, 1);
  grid->addWidget(new QLabel(T("lbl_useqty"), Panel_detail), row, 0);
  edt_useqty = kvforms::ReadOnlyEdit(Panel_detail, "edt_useqty");
  // The used quantity is shown read-only; no editor here writes USEQTY.
  grid->addWidget(edt_useqty, row++, 1);

  Panel_lineamount = new QFrame(Panel_detail);
  Panel_lineamount->setObjectName(QStringLiteral("Panel_lineamount"));
  auto* la = new QGridLayout(Panel_lineamount);
  la->setContentsMargins(0, 0, 0, 0);
  la->addWidget(new QLabel(T("lbl_unitprice"), Panel_lineamount), 0, 0);
  edt_unitprice = kvforms::NamedEdit(Panel_lineamount, "edt_unitprice");
  la->addWidget(edt_unitprice, 0, 1);
  la->addWidget(new QLabel(T("lbl_amount"), Panel_lineamount), 1, 0);
  edt_amount = kvforms::ReadOnlyEdit(Panel_lineamount, "edt_amount");
  la->addWidget(edt_amount, 1, 1);
  // Unit price and amount share one frame so BindControls can hide both at once when prices are
  // not shown.
  grid->addWidget(Panel_lineamount, row++, 0, 1, 2);

  grid->addWidget(new QLabel(T("lbl_whvno"), Panel_detail), row, 0);
  edt_whvno = kvforms::ReadOnlyEdit(Panel_detail, "edt_whvno");
  grid->addWidget(edt_whvno, row++, 1);
  grid->addWidget(new QLabel(T("lbl_remark"), Panel_detail), row, 0);
  edt_lremark = kvforms::NamedEdit(Panel_detail, "edt_lremark");
  grid->addWidget(edt_lremark, row++, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  connect(lbl_item, &QPushButton::clicked, this, [this] { RunAction([this] { LoadItems(); }); });
  connect(lbl_vendor, &QPushButton::clicked, this, [this] { RunAction([this] { LoadVendors(); }); });
  connect(cb_item, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& r) {
    // A row {"A1", "Bolt", "W2"} becomes ChooseItem("A1", "Bolt", "W2"); unlike the sale window,
    // there is no on-hand column.
    RunAction([this, r] { rules_.ChooseItem(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()); });
  });
  connect(cb_vendor, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& r) {
    RunAction([this, r] { rules_.ChooseVendor(r.value(0).toString(), r.value(1).toString()); });
  });
  // The read-only amount is refreshed only by this recalculation after quantity or unit price
  // finishes editing.
  for (QLineEdit* e : {edt_qty, edt_unitprice})
    connect(e, &QLineEdit::editingFinished, this, [this] { RunAction([this] { rules_.RecalcLineAmount(); }); });
}

// Both pickers load from SQL through the rules' context, and each load replaces the picker's rows.
void Tfrm_stockin::LoadItems() {
  cb_item->LoadRows(*rules_.Context().Select(TStockinRules::ItemPickerSql()));
}

void Tfrm_stockin::LoadVendors() {
  cb_vendor->LoadRows(*rules_.Context().Select(TStockinRules::VendorPickerSql()));
}

// Header fields are bound through BindDocHeader before the line fields are bound to the Lines
// dataset.
void Tfrm_stockin::BindControls() {
  TdbOClientDataset* l = rules_.Lines();
  BindDocHeader();
  BindEdit(edt_iseq, l, QStringLiteral("ISEQ"));
  cb_item->Bind(l, QStringLiteral("ITEMNO"));
  BindEdit(edt_itemcname, l, QStringLiteral("ITEMCNAME"));
  cb_vendor->Bind(l, QStringLiteral("VENDORID"));
  BindEdit(edt_vendorcname, l, QStringLiteral("VENDORCNAME"));
  BindEdit(edt_qty, l, QStringLiteral("QTY"));
  BindEdit(edt_useqty, l, QStringLiteral("USEQTY"));
  BindEdit(edt_unitprice, l, QStringLiteral("UNITPRICE"));
  BindEdit(edt_amount, l, QStringLiteral("AMOUNT"));
  BindEdit(edt_whvno, l, QStringLiteral("WHVNO"));
  BindEdit(edt_lremark, l, QStringLiteral("REMARK"), 60);

  // Without the price right no price or amount is shown anywhere.
  Panel_lineamount->setVisible(rules_.PricesShown());
}

void Tfrm_stockin::ShowLineFields() {
  const bool writing = rules_.LineEditing();
  cb_item->setEnabled(rules_.ItemEditable());
  // Vendor and unit price share one switch, so neither can change while the other is locked.
  cb_vendor->setEnabled(rules_.VendorAndPriceEditable());
  edt_unitprice->setEnabled(rules_.VendorAndPriceEditable());
  // Quantity and remark follow only whether a line is being written, independent of the item and
  // vendor locks.
  edt_qty->setEnabled(writing);
  edt_lremark->setEnabled(writing);
  // A new line starts on the item picker. An edited line starts on the remark, which stays enabled
  // whenever a line is being written.
  if (rules_.State() == TDocRules::LineNew)
    cb_item->setFocus();
  else if (rules_.State() == TDocRules::LineEdit)
    edt_lremark->setFocus();
}

// Registers Tfrm_stockin with the window registry from forms/zregistry.h.
KV_REGISTER_WINDOW(Tfrm_stockin)
