/*
 * Builds the sale document window: a shared document header with an amount panel, and a detail
 * panel for one sale line whose editors are bound to the rules' line dataset. Each button, picker
 * choice and the first picker fill run through RunAction, and every choice or calculation is
 * passed to TSaleRules rather than done here. The pickers send chosen rows to the rules, and
 * quantity, price and rebate edits trigger a line amount recalculation. ShowLineFields enables
 * editors from the rules' line state, and a deduction page gets the first look at each key press.
 */
#include "trading/frm_sale.h"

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
#include "trading/frm_deduction.h"

namespace {
// Looks up a caption in the sale text table, always under the fixed "C" argument rather than the
// session language that frm_vendor.cpp passes to the same kind of lookup.
QString T(const char* key) { return TSaleRules::Texts().Get(key, QStringLiteral("C")); }

}  // namespace

// The base gets the "SALE" unit name and rules_ is built on the framework context; buildHeader and
// buildDetail must run before the first load, since loading fills cb_item and cb_customer, which
// buildDetail creates.
Tfrm_sale::Tfrm_sale(QWidget* parent) : TKvDocForm(parent, QStringLiteral("SALE")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_sale"));
  SetDesignCaption(T("caption"));
  buildHeader();
  buildDetail();
  // The deduction page works on the "salem" table and reuses the quantity label as one of its
  // captions.
  Page_deduction = Tfrm_deduction::Attach(this, QStringLiteral("salem"), T("lbl_qty"));
  // A click on the deduction page's item caption reloads the same item picker that lbl_item
  // reloads.
  connect(Page_deduction, &Tfrm_deduction::ItemCaptionClicked, this, [this] { RunAction([this] { LoadItems(); }); });
  // First fill of both pickers, done once every widget exists.
  RunAction([this] {
    LoadItems();
    LoadCustomers();
  });
}

void Tfrm_sale::buildHeader() {
  QGridLayout* grid = BuildDocHeader(T("lbl_bookdate"), T("lbl_vtxno"), T("lbl_remark"));
  BuildAmountPanel(grid, 2, T("lbl_dtlsumamt"), T("lbl_otamt"), T("lbl_allamt"), T("lbl_paidamt"));
}

void Tfrm_sale::buildDetail() {
  auto* grid = new QGridLayout(Panel_detail);
  int row = 0;
  grid->addWidget(new QLabel(T("lbl_iseq"), Panel_detail), row, 0);
  edt_iseq = kvforms::ReadOnlyEdit(Panel_detail, "edt_iseq");
  grid->addWidget(edt_iseq, row++, 1);

  lbl_item = kvforms::CaptionButton(Panel_detail, "lbl_item", T("lbl_item"));
  grid->addWidget(lbl_item, row, 0);
  cb_item = new TKvLookupCombo(Panel_detail);
  cb_item->setObjectName(QStringLiteral("cb_item"));
  // The column order matters: the RowChosen handler below reads index 2 as the on-hand quantity
  // and index 3 as the warehouse.
  cb_item->SetColumns({T("col_itemno"), T("col_name"), T("col_onhand"), T("col_whvno")}, {100, 240, 80, 80});
  grid->addWidget(cb_item, row, 1);
  edt_itemcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_itemcname");
  grid->addWidget(edt_itemcname, row++, 2);

  lbl_customer = kvforms::CaptionButton(Panel_detail, "lbl_customer", T("lbl_customer"));
  grid->addWidget(lbl_customer, row, 0);
  cb_customer = new TKvLookupCombo(Panel_detail);
  cb_customer->setObjectName(QStringLiteral("cb_customer"));
  cb_customer->SetColumns({T("col_custid"), T("col_custname")}, {100, 380});
  grid->addWidget(cb_customer, row, 1);
  edt_custcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_custcname");
  grid->addWidget(edt_custcname, row++, 2);

  grid->addWidget(new QLabel(T("lbl_qty"), Panel_detail), row, 0);
  edt_qty = kvforms::NamedEdit(Panel_detail, "edt_qty");
  // The same note text is used both as the tooltip and as the red label beside the quantity.
  edt_qty->setToolTip(T("qty_note"));
  grid->addWidget(edt_qty, row, 1);
  auto* note = new QLabel(T("qty_note"), Panel_detail);
  note->setObjectName(QStringLiteral("lbl_qtynote"));
  note->setStyleSheet(QStringLiteral("color: red"));
  grid->addWidget(note, row++, 2);

  Panel_lineamount = new QFrame(Panel_detail);
  Panel_lineamount->setObjectName(QStringLiteral("Panel_lineamount"));
  auto* la = new QGridLayout(Panel_lineamount);
  la->setContentsMargins(0, 0, 0, 0);
  la->addWidget(new QLabel(T("lbl_unitprice"), Panel_lineamount), 0, 0);
  edt_unitprice = kvforms::NamedEdit(Panel_lineamount, "edt_unitprice");
  la->addWidget(edt_unitprice, 0, 1);
  la->addWidget(new QLabel(T("lbl_huikou"), Panel_lineamount), 1, 0);
  edt_huikou = kvforms::NamedEdit(Panel_lineamount, "edt_huikou");
  la->addWidget(edt_huikou, 1, 1);
  la->addWidget(new QLabel(T("lbl_amount"), Panel_lineamount), 2, 0);
  edt_amount = kvforms::ReadOnlyEdit(Panel_lineamount, "edt_amount");
  la->addWidget(edt_amount, 2, 1);
  // Unit price, rebate and amount sit in one frame spanning columns 0 and 1, so BindControls can
  // hide all three with one call.
  grid->addWidget(Panel_lineamount, row++, 0, 1, 2);

  grid->addWidget(new QLabel(T("lbl_hetongno"), Panel_detail), row, 0);
  edt_hetongno = kvforms::NamedEdit(Panel_detail, "edt_hetongno");
  grid->addWidget(edt_hetongno, row++, 1);
  grid->addWidget(new QLabel(T("lbl_whvno"), Panel_detail), row, 0);
  edt_whvno = kvforms::ReadOnlyEdit(Panel_detail, "edt_whvno");
  grid->addWidget(edt_whvno, row, 1);
  btn_onhand = new QPushButton(T("btn_onhand"), Panel_detail);
  btn_onhand->setObjectName(QStringLiteral("btn_onhand"));
  btn_onhand->setAutoDefault(false);
  grid->addWidget(btn_onhand, row++, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel(T("lbl_remark"), Panel_detail), row, 0);
  edt_lremark = kvforms::NamedEdit(Panel_detail, "edt_lremark");
  grid->addWidget(edt_lremark, row++, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  connect(lbl_item, &QPushButton::clicked, this, [this] { RunAction([this] { LoadItems(); }); });
  connect(lbl_customer, &QPushButton::clicked, this, [this] { RunAction([this] { LoadCustomers(); }); });
  connect(btn_onhand, &QPushButton::clicked, this, [this] { RunAction([this] { rules_.ShowOnHand(); }); });
  connect(cb_item, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& r) {
    RunAction([this, r] {
      // The arguments do not follow the column order: a row {"A1", "Bolt", 25, "W2"} becomes
      // ChooseItem("A1", "Bolt", "W2", 25.0), with the warehouse before the on-hand quantity. A
      // short row gives empty strings or 0 through QVariantList::value.
      rules_.ChooseItem(r.value(0).toString(), r.value(1).toString(), r.value(3).toString(), r.value(2).toDouble());
    });
  });
  connect(cb_customer, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& r) {
    RunAction([this, r] { rules_.ChooseCustomer(r.value(0).toString(), r.value(1).toString()); });
  });
  // edt_amount is read-only, so the line amount changes only through this recalculation, which
  // runs when quantity, unit price or rebate finishes editing.
  for (QLineEdit* e : {edt_qty, edt_unitprice, edt_huikou})
    connect(e, &QLineEdit::editingFinished, this, [this] { RunAction([this] { rules_.RecalcLineAmount(); }); });
}

// Items come from the rules' own row source, while customers are fetched with the picker SQL
// through the rules' context.
void Tfrm_sale::LoadItems() { cb_item->LoadRows(rules_.ItemRows()); }

void Tfrm_sale::LoadCustomers() {
  cb_customer->LoadRows(*rules_.Context().Select(TSaleRules::CustomerPickerSql()));
}

// The base header editors are bound first, then each line editor is bound to its column of the
// Lines dataset.
void Tfrm_sale::BindControls() {
  TdbOClientDataset* l = rules_.Lines();
  BindDocHeader();
  BindEdit(edt_iseq, l, QStringLiteral("ISEQ"));
  cb_item->Bind(l, QStringLiteral("ITEMNO"));
  BindEdit(edt_itemcname, l, QStringLiteral("ITEMCNAME"));
  cb_customer->Bind(l, QStringLiteral("CUSTID"));
  BindEdit(edt_custcname, l, QStringLiteral("CUSTCNAME"));
  BindEdit(edt_qty, l, QStringLiteral("QTY"));
  BindEdit(edt_unitprice, l, QStringLiteral("UNITPRICE"));
  BindEdit(edt_huikou, l, QStringLiteral("HUIKOUAMT"));
  BindEdit(edt_amount, l, QStringLiteral("AMOUNT"));
  BindEdit(edt_hetongno, l, QStringLiteral("HETONGNO"));
  BindEdit(edt_whvno, l, QStringLiteral("WHVNO"));
  BindEdit(edt_lremark, l, QStringLiteral("REMARK"), 60);

  // Without the price right no price, rebate or amount is shown anywhere.
  Panel_lineamount->setVisible(rules_.PricesShown());
}

void Tfrm_sale::ShowLineFields() {
  const bool writing = rules_.LineEditing();
  // Item and quantity follow ItemEditable rather than LineEditing, so they can be locked while the
  // rest of the line is still writable.
  cb_item->setEnabled(rules_.ItemEditable());
  edt_qty->setEnabled(rules_.ItemEditable());
  for (QWidget* w : std::initializer_list<QWidget*>{cb_customer, edt_unitprice, edt_huikou, edt_hetongno, edt_lremark})
    w->setEnabled(writing);
  // A new line starts on the item picker. An edited line starts on the customer, because the item
  // editor may be disabled.
  if (rules_.State() == TDocRules::LineNew)
    cb_item->setFocus();
  else if (rules_.State() == TDocRules::LineEdit)
    cb_customer->setFocus();
}

void Tfrm_sale::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The deduction page sees the key first. If it reports the key handled, the base form's key
  // handling is skipped.
  if (Page_deduction->HandleKey(key)) return;
  TKvDocForm::FormKeyDown(key, shift);
}

// Registers Tfrm_sale with the window registry from forms/zregistry.h.
KV_REGISTER_WINDOW(Tfrm_sale)
