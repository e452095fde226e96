/*
 * Builds the production-entry document window. Its header holds a product, a quantity and a price
 * with an amount, and each detail line holds one material with quantity, warehouse and remark. The
 * public constructor sets up PRODIN with the "Prodm" deduction table. The second constructor takes
 * the unit, rules, caption and deduction table from subclasses, and an empty table leaves out the
 * deduction page. Product and material pickers load at construction and reload when their caption
 * is clicked. Picks go to the rules, and leaving the quantity or price edit recalculates the
 * amount. ShowLineFields and AfterLineCommand set which controls are enabled from the rules'
 * state.
 */
#include "trading/frm_prodin.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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
// Every text here is taken from the production-rules table in language "C".
QString T(const char* key) { return TProdinRules::Texts().Get(key, QStringLiteral("C")); }

}  // namespace

// Delegates to the general constructor with production rules and the "Prodm" deduction table.
Tfrm_prodin::Tfrm_prodin(QWidget* parent)
    : Tfrm_prodin(parent, QStringLiteral("PRODIN"), std::make_unique<TProdinRules>(KvContext::Framework()),
                  T("caption"), QStringLiteral("Prodm")) {
  setObjectName(QStringLiteral("frm_prodin"));
}

Tfrm_prodin::Tfrm_prodin(QWidget* parent, const QString& unitName, std::unique_ptr<TProdinRules> rules,
                         const QString& caption, const QString& deductionTable)
    : TKvDocForm(parent, unitName), rules_(std::move(rules)) {
  SetDesignCaption(caption);
  buildHeader();
  buildDetail();
  // The deduction page is attached only when a table is named. A click on its item caption reloads
  // the material picker.
  if (!deductionTable.isEmpty()) {
    Page_deduction = Tfrm_deduction::Attach(this, deductionTable, T("lbl_lqty"), T("btn_deduct"));
    connect(Page_deduction, &Tfrm_deduction::ItemCaptionClicked, this,
            [this] { RunAction([this] { LoadMaterials(); }); });
  }
  // Both pickers fill once at construction, inside RunAction.
  RunAction([this] {
    LoadProducts();
    LoadMaterials();
  });
}

void Tfrm_prodin::buildHeader() {
  // The product, quantity and price rows are added from row 2 on, to the grid that BuildDocHeader
  // returns.
  QGridLayout* grid = BuildDocHeader(T("lbl_bookdate"), T("lbl_vtxno"), T("lbl_remark"));

  lbl_product = kvforms::CaptionButton(Panel_header, "lbl_product", T("lbl_product"));
  grid->addWidget(lbl_product, 2, 0);
  cb_product = new TKvLookupCombo(Panel_header);
  cb_product->setObjectName(QStringLiteral("cb_product"));
  // Columns are item number, name and warehouse. The chosen row's three values reach ChooseProduct
  // in that same order.
  cb_product->SetColumns({T("col_itemno"), T("col_name"), T("col_whvno")}, {100, 300, 80});
  grid->addWidget(cb_product, 2, 1);
  edt_itemcname = kvforms::ReadOnlyEdit(Panel_header, "edt_itemcname");
  grid->addWidget(edt_itemcname, 2, 2);
  edt_whvno = kvforms::ReadOnlyEdit(Panel_header, "edt_whvno");
  grid->addWidget(edt_whvno, 2, 3);

  grid->addWidget(new QLabel(T("lbl_qty"), Panel_header), 3, 0);
  edt_qty = kvforms::NamedEdit(Panel_header, "edt_qty");
  grid->addWidget(edt_qty, 3, 1);
  grid->addWidget(new QLabel(T("lbl_useqty"), Panel_header), 3, 2);
  edt_useqty = kvforms::ReadOnlyEdit(Panel_header, "edt_useqty");
  grid->addWidget(edt_useqty, 3, 3);

  // Price and amount share one frame, so BindControls can hide both with one call.
  Panel_price = new QFrame(Panel_header);
  Panel_price->setObjectName(QStringLiteral("Panel_price"));
  auto* price = new QHBoxLayout(Panel_price);
  price->setContentsMargins(0, 0, 0, 0);
  price->addWidget(new QLabel(T("lbl_unitprice"), Panel_price));
  edt_unitprice = kvforms::NamedEdit(Panel_price, "edt_unitprice");
  price->addWidget(edt_unitprice);
  price->addWidget(new QLabel(T("lbl_amount"), Panel_price));
  edt_amount = kvforms::ReadOnlyEdit(Panel_price, "edt_amount");
  price->addWidget(edt_amount);
  grid->addWidget(Panel_price, 4, 0, 1, 4);

  connect(lbl_product, &QPushButton::clicked, this, [this] { RunAction([this] { LoadProducts(); }); });
  connect(cb_product, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& r) {
    RunAction([this, r] {
      rules_->ChooseProduct(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
    });
  });
  // Finishing an edit of the quantity or the unit price recalculates the amount.
  for (QLineEdit* e : {edt_qty, edt_unitprice})
    connect(e, &QLineEdit::editingFinished, this, [this] { RunAction([this] { rules_->RecalcAmount(); }); });
}

void Tfrm_prodin::buildDetail() {
  auto* grid = new QGridLayout(Panel_detail);
  int row = 0;
  grid->addWidget(new QLabel(T("lbl_iseq"), Panel_detail), row, 0);
  edt_iseq = kvforms::ReadOnlyEdit(Panel_detail, "edt_iseq");
  grid->addWidget(edt_iseq, row++, 1);

  lbl_material = kvforms::CaptionButton(Panel_detail, "lbl_material", T("lbl_material"));
  grid->addWidget(lbl_material, row, 0);
  cb_material = new TKvLookupCombo(Panel_detail);
  cb_material->setObjectName(QStringLiteral("cb_material"));
  cb_material->SetColumns(rules_->MaterialColumns(), {100, 250, 80, 80, 100});
  grid->addWidget(cb_material, row, 1);
  edt_litemcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_litemcname");
  grid->addWidget(edt_litemcname, row++, 2);

  grid->addWidget(new QLabel(T("lbl_lqty"), Panel_detail), row, 0);
  edt_lqty = kvforms::NamedEdit(Panel_detail, "edt_lqty");
  edt_lqty->setToolTip(T("note_lqty"));
  grid->addWidget(edt_lqty, row, 1);
  // The quantity note appears both as the edit's tooltip and as a label beside it.
  grid->addWidget(new QLabel(T("note_lqty"), Panel_detail), row++, 2);
  grid->addWidget(new QLabel(T("lbl_whvno"), Panel_detail), row, 0);
  edt_lwhvno = kvforms::ReadOnlyEdit(Panel_detail, "edt_lwhvno");
  grid->addWidget(edt_lwhvno, row++, 1);
  grid->addWidget(new QLabel(T("lbl_remark"), Panel_detail), row, 0);
  edt_lremark = kvforms::NamedEdit(Panel_detail, "edt_lremark");
  grid->addWidget(edt_lremark, row++, 1, 1, 2);
  btn_available = new QPushButton(T("btn_available"), Panel_detail);
  btn_available->setObjectName(QStringLiteral("btn_available"));
  btn_available->setAutoDefault(false);
  grid->addWidget(btn_available, row++, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  connect(lbl_material, &QPushButton::clicked, this, [this] { RunAction([this] { LoadMaterials(); }); });
  connect(cb_material, &TKvLookupCombo::RowChosen, this,
          [this](const QVariantList& r) { RunAction([this, r] { rules_->ChooseMaterialRow(r); }); });
  connect(btn_available, &QPushButton::clicked, this, [this] { RunAction([this] { rules_->ShowAvailable(); }); });
}

void Tfrm_prodin::LoadProducts() {
  // Runs the product picker query through the rules' context on every call, so each reload reads
  // fresh rows.
  cb_product->LoadRows(*rules_->Context().Select(TProdinRules::ProductPickerSql()));
}

// The material rows come from the rules, so a subclass's rules decide what the picker lists.
void Tfrm_prodin::LoadMaterials() { cb_material->LoadRows(rules_->MaterialRows()); }

// Header editors bind to the header dataset and line editors to the lines dataset. The product and
// material pickers bind to ITEMNO in each.
void Tfrm_prodin::BindControls() {
  TdbOClientDataset* h = rules_->Header();
  TdbOClientDataset* l = rules_->Lines();
  BindDocHeader();
  cb_product->Bind(h, QStringLiteral("ITEMNO"));
  BindEdit(edt_itemcname, h, QStringLiteral("ITEMCNAME"));
  BindEdit(edt_whvno, h, QStringLiteral("WHVNO"));
  BindEdit(edt_qty, h, QStringLiteral("QTY"));
  BindEdit(edt_useqty, h, QStringLiteral("USEQTY"));
  BindEdit(edt_unitprice, h, QStringLiteral("UNITPRICE"));
  BindEdit(edt_amount, h, QStringLiteral("AMOUNT"));

  BindEdit(edt_iseq, l, QStringLiteral("ISEQ"));
  cb_material->Bind(l, QStringLiteral("ITEMNO"));
  BindEdit(edt_litemcname, l, QStringLiteral("ITEMCNAME"));
  BindEdit(edt_lqty, l, QStringLiteral("QTY"));
  BindEdit(edt_lwhvno, l, QStringLiteral("WHVNO"));
  BindEdit(edt_lremark, l, QStringLiteral("REMARK"));

  // Without the price right neither price nor amount shows.
  Panel_price->setVisible(rules_->PricesShown());
}

void Tfrm_prodin::ShowLineFields() {
  // The material and its quantity can change only while the rules call the material editable. The
  // remark follows LineEditing. Focus goes to the material on a new line and to the remark when
  // editing a line.
  const bool fresh = rules_->MaterialEditable();
  cb_material->setEnabled(fresh);
  edt_lqty->setEnabled(fresh);
  edt_lremark->setEnabled(rules_->LineEditing());
  if (rules_->State() == TDocRules::LineNew)
    cb_material->setFocus();
  else if (rules_->State() == TDocRules::LineEdit)
    edt_lremark->setFocus();
}

void Tfrm_prodin::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The deduction page, when present, sees each key first; a key it handles never reaches the base
  // form.
  if (Page_deduction && Page_deduction->HandleKey(key)) return;
  TKvDocForm::FormKeyDown(key, shift);
}

// The product picker is enabled only while the rules allow a product change, checked after every
// line command.
void Tfrm_prodin::AfterLineCommand() { cb_product->setEnabled(rules_->ProductEditable()); }

KV_REGISTER_WINDOW(Tfrm_prodin)
