/*
 * Builds the price-list window shared by vendor and customer quotations. The rules are built for
 * one side, and two registered subclasses pick the side and unit name. A search fills the item
 * grid. Every move of the current item calls the rules' ItemMoved. The add, change, save and
 * cancel buttons call the matching rule actions inside RunAction and then call applyState.
 * applyState enables or disables buttons, search controls, grids and fields from the rules' state.
 * Quotation fields bind to the rules' prices dataset, most through KvFieldLink pairs of Refresh
 * handlers and writes.
 */
#include "trading/frm_prices.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/kvfields.h"
#include "forms/kvlookupcombo.h"
#include "forms/qvdbgrid.h"
#include "forms/qveditors.h"
#include "forms/zlst_rules.h"
#include "forms/zregistry.h"

TKvPriceForm::TKvPriceForm(TPriceRules::Side side, const QString& unitName, QWidget* parent)
    : Tfrm_zsimple(parent, unitName), rules_(KvContext::Framework(), side) {
  const KvTextTable& t = TPriceRules::Texts();
  // Texts from the shared table are always fetched in language "C". The caption and partner label
  // come from rules_.Text instead.
  const QString lang = QStringLiteral("C");
  auto text = [&](const char* key) { return t.Get(key, lang); };
  SetDesignCaption(rules_.Text("caption"));
  // No toolbar save: Ctrl+Enter saves nothing either.
  SetEnableOKBtn(false);
  // The OK button is disabled here as well, so it stays off from the start.
  btn_ok->setEnabled(false);

  auto* root = new QVBoxLayout(ClientArea());
  lbl_title = new QLabel(rules_.Text("caption"), ClientArea());
  lbl_title->setObjectName(QStringLiteral("lbl_title"));
  QFont titleFont = lbl_title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 4);
  lbl_title->setFont(titleFont);
  lbl_title->setAlignment(Qt::AlignCenter);
  root->addWidget(lbl_title);
  auto* top = new QHBoxLayout;
  lbl_search = new QLabel(text("lbl_search"), ClientArea());
  edt_itemno = new QLineEdit(ClientArea());
  edt_itemno->setObjectName(QStringLiteral("edt_itemno"));
  edt_itemno->setToolTip(text("hint_itemno"));
  edt_itemname = new QLineEdit(ClientArea());
  edt_itemname->setObjectName(QStringLiteral("edt_itemname"));
  edt_itemname->setToolTip(text("hint_cname"));
  btn_search = new QPushButton(text("btn_search"), ClientArea());
  btn_search->setObjectName(QStringLiteral("btn_search"));
  top->addWidget(lbl_search);
  top->addWidget(edt_itemno);
  top->addWidget(edt_itemname, 1);
  top->addWidget(btn_search);
  root->addLayout(top);

  grid_items = new TQVDBGrid(ClientArea());
  grid_items->setObjectName(QStringLiteral("grid_items"));
  // Both grids use the list design. Their columns are set later by layoutGrid, once the datasets
  // are open.
  grid_items->UseListDesign();
  root->addWidget(grid_items, 1);

  pages = new QTabWidget(ClientArea());
  auto* page = new QWidget(pages);
  pages->addTab(page, text("page_prices"));
  root->addWidget(pages, 2);
  auto* pageLayout = new QVBoxLayout(page);
  grid_prices = new TQVDBGrid(page);
  grid_prices->setObjectName(QStringLiteral("grid_prices"));
  grid_prices->UseListDesign();
  pageLayout->addWidget(grid_prices, 1);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* key, const char* name) {
    auto* b = new QPushButton(text(key), page);
    b->setObjectName(QLatin1String(name));
    buttons->addWidget(b);
    return b;
  };
  btn_add = button("btn_add", "btn_add");
  btn_change = button("btn_change", "btn_change");
  btn_save = button("btn_save", "btn_save");
  btn_cancel = button("btn_cancel", "btn_cancel");
  btn_delete = button("btn_delete", "btn_delete");
  btn_delete->hide();
  buttons->addStretch(1);
  pageLayout->addLayout(buttons);

  TdbOClientDataset* prices = rules_.Prices();
  auto* fields = new QGridLayout;
  pageLayout->addLayout(fields);
  dte_kvdate = new TQVDBDateEdit(page);
  dte_kvdate->setObjectName(QStringLiteral("dte_kvdate"));
  dte_kvdate->SetDataSource(prices, QStringLiteral("KVDATE"));
  fields->addWidget(new QLabel(text("lbl_kvdate"), page), 0, 0);
  fields->addWidget(dte_kvdate, 0, 1);

  btn_partner = new QPushButton(rules_.Text("partner"), page);
  btn_partner->setObjectName(QStringLiteral("btn_partner"));
  btn_partner->setFlat(true);
  btn_partner->setToolTip(text("hint_partner"));
  cb_partner = new TKvLookupCombo(page);
  cb_partner->setObjectName(QStringLiteral("cb_partner"));
  // The partner picker shows an id column 50 wide and a name column 150 wide.
  cb_partner->SetColumns({text("picker_id"), text("picker_name")}, {50, 150});
  // The combo binds to the partner column the rules report, so the same form serves both sides.
  cb_partner->Bind(prices, rules_.PartnerField());
  edt_cname = kvforms::ReadOnlyEdit(page, QStringLiteral("edt_cname"), true);
  {
    // The partner name only mirrors CNAME. No handler writes it back.
    auto* link = new KvFieldLink(edt_cname);
    connect(link, &KvFieldLink::Refresh, edt_cname, [this, link] { edt_cname->setText(link->Value().toString()); });
    link->Bind(prices, QStringLiteral("CNAME"));
  }
  fields->addWidget(btn_partner, 0, 2);
  fields->addWidget(cb_partner, 0, 3);
  fields->addWidget(edt_cname, 0, 4, 1, 3);

  edt_kvqty = new TQVDBCurrencyEdit(page);
  edt_kvqty->setObjectName(QStringLiteral("edt_kvqty"));
  edt_kvqty->SetDataSource(prices, QStringLiteral("KVQTY"));
  edt_unitprice = new TQVDBCurrencyEdit(page);
  edt_unitprice->setObjectName(QStringLiteral("edt_unitprice"));
  edt_unitprice->SetDataSource(prices, QStringLiteral("UNITPRICE"));
  // An emptied number box reads as 0 (the spin box would put the old value back).
  edt_kvqty->installEventFilter(this);
  edt_unitprice->installEventFilter(this);
  fields->addWidget(new QLabel(text("lbl_kvqty"), page), 1, 0);
  fields->addWidget(edt_kvqty, 1, 1);
  fields->addWidget(new QLabel(text("lbl_unitprice"), page), 1, 2);
  fields->addWidget(edt_unitprice, 1, 3);

  edt_kvren = textField(QStringLiteral("KVREN"), 20);
  edt_kvren->setObjectName(QStringLiteral("edt_kvren"));
  edt_lianxi = textField(QStringLiteral("LIANXI"), 60);
  edt_lianxi->setObjectName(QStringLiteral("edt_lianxi"));
  edt_remark = textField(QStringLiteral("REMARK"), 60);
  edt_remark->setObjectName(QStringLiteral("edt_remark"));
  fields->addWidget(new QLabel(text("lbl_kvren"), page), 2, 0);
  fields->addWidget(edt_kvren, 2, 1);
  fields->addWidget(new QLabel(text("lbl_lianxi"), page), 2, 2);
  fields->addWidget(edt_lianxi, 2, 3);
  fields->addWidget(new QLabel(text("lbl_remark"), page), 3, 0);
  fields->addWidget(edt_remark, 3, 1, 1, 3);

  rb_valid = new QRadioButton(text("yx_yes"), page);
  rb_valid->setObjectName(QStringLiteral("rb_valid"));
  rb_invalid = new QRadioButton(text("yx_no"), page);
  rb_invalid->setObjectName(QStringLiteral("rb_invalid"));
  // The group makes the two radio buttons exclusive.
  auto* group = new QButtonGroup(page);
  group->addButton(rb_valid);
  group->addButton(rb_invalid);
  auto* yx = new QHBoxLayout;
  yx->addWidget(rb_valid);
  yx->addWidget(rb_invalid);
  fields->addWidget(new QLabel(text("lbl_yxflag"), page), 1, 4);
  fields->addLayout(yx, 1, 5);
  {
    auto* link = new KvFieldLink(rb_valid);
    // "Y" checks valid and "N" checks invalid. Both buttons are blocked while being set, so a
    // Refresh never writes. Only a user click writes "Y" or "N".
    connect(link, &KvFieldLink::Refresh, rb_valid, [this, link] {
      const QString v = link->Value().toString();
      const QSignalBlocker b1(rb_valid), b2(rb_invalid);
      rb_valid->setChecked(v == QLatin1String("Y"));
      rb_invalid->setChecked(v == QLatin1String("N"));
    });
    connect(rb_valid, &QRadioButton::clicked, link, [link] { link->Write(QStringLiteral("Y")); });
    connect(rb_invalid, &QRadioButton::clicked, link, [link] { link->Write(QStringLiteral("N")); });
    link->Bind(prices, QStringLiteral("YXFLAG"));
  }
  fields->setColumnStretch(6, 1);
  // The widgets applyState enables only while editing.
  details_ = {dte_kvdate, cb_partner, edt_kvqty, edt_unitprice, edt_kvren, edt_lianxi, edt_remark, rb_valid, rb_invalid};

  connect(btn_search, &QPushButton::clicked, this, [this] { btn_searchClick(); });
  connect(btn_add, &QPushButton::clicked, this, [this] { btn_addClick(); });
  connect(btn_change, &QPushButton::clicked, this, [this] { btn_changeClick(); });
  connect(btn_save, &QPushButton::clicked, this, [this] { btn_saveClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
  connect(btn_partner, &QPushButton::clicked, this, [this] { btn_partnerClick(); });
  // An empty row is ignored; otherwise its first column, the partner id, goes to PickPartner.
  connect(cb_partner, &TKvLookupCombo::RowChosen, this, [this](const QVariantList& row) {
    if (!row.isEmpty()) RunAction([&] { rules_.PickPartner(row.value(0).toString()); });
  });
  // Each change of the current item row runs ItemMoved inside RunAction.
  connect(rules_.Items(), &TdbOClientDataset::CurrentChanged, this, [this] { RunAction([this] { rules_.ItemMoved(); }); });

  // The rules open before the grids attach, since the grids and the partner picker read their
  // datasets.
  RunAction([this] {
    rules_.Open();
    grid_items->SetDataset(rules_.Items());
    layoutGrid(grid_items, TPriceRules::ItemGridView(), TPriceRules::ItemGridTitles(), QStringLiteral("itemno"));
    grid_prices->SetDataset(rules_.Prices());
    layoutGrid(grid_prices, rules_.PriceGridView(), rules_.PriceGridTitles(), rules_.PriceGridOrderBy());
    cb_partner->LoadRows(*rules_.Partners());
  });
  // Sets the first enabled state from whatever state Open left the rules in.
  applyState();
  resize(900, 640);
}

// Both grids drop their datasets before the rules_ member that supplies them is destroyed.
TKvPriceForm::~TKvPriceForm() {
  grid_items->SetDataset(nullptr);
  grid_prices->SetDataset(nullptr);
}

bool TKvPriceForm::eventFilter(QObject* watched, QEvent* event) {
  // Only focus-out of the two number boxes is handled. The event is passed to the base filter
  // afterwards in every case.
  if ((watched == edt_kvqty || watched == edt_unitprice) && event->type() == QEvent::FocusOut) {
    auto* box = static_cast<TQVDBCurrencyEdit*>(watched);
    if (box->cleanText().trimmed().isEmpty()) box->setValue(0);
  }
  return Tfrm_zsimple::eventFilter(watched, event);
}

// Creates a line edit on the first page, limited to maxLength characters and linked to one field
// of the prices dataset. Refresh rewrites the text only when it differs, with signals blocked, so
// the cursor is not reset while typing. textEdited fires only on user input and writes each change
// to the field.
QLineEdit* TKvPriceForm::textField(const QString& field, int maxLength) {
  auto* e = new QLineEdit(pages->widget(0));
  e->setMaxLength(maxLength);
  auto* link = new KvFieldLink(e);
  connect(link, &KvFieldLink::Refresh, e, [e, link] {
    const QString v = link->Value().toString();
    if (e->text() != v) {
      const QSignalBlocker block(e);
      e->setText(v);
    }
  });
  connect(e, &QLineEdit::textEdited, link, [link](const QString& v) { link->Write(v); });
  link->Bind(rules_.Prices(), field);
  details_ << e;
  return e;
}

// Builds the grid columns from the view and titles through TZlstRules. The title of the orderBy
// column is coloured yellow.
void TKvPriceForm::layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy) {
  const TZlstLayout l = TZlstRules::LayoutGridColumns(view, titles, orderBy);
  grid->ClearColumns();
  for (const TZlstColumn& c : l.columns) grid->AddColumn(c.field, c.title, c.width, c.visible);
  grid->SetTitleColor(grid->FixedColor());
  grid->SetFieldTitleColor(orderBy, QColor(Qt::yellow));
}

// Example: when Editing, save, cancel and the detail fields are on, while add, change, search and
// both grids are off. When Browsing, add, change, search and the grids are on, while save, cancel
// and the details are off. In any other state all four buttons and the details are off, and search
// and the grids are on.
void TKvPriceForm::applyState() {
  const TPriceRules::State s = rules_.CurrentState();
  const bool editing = s == TPriceRules::State::Editing;
  const bool browsing = s == TPriceRules::State::Browsing;
  btn_add->setEnabled(browsing);
  btn_change->setEnabled(browsing);
  btn_save->setEnabled(editing);
  btn_cancel->setEnabled(editing);
  for (QWidget* w : {static_cast<QWidget*>(lbl_search), static_cast<QWidget*>(edt_itemno),
                     static_cast<QWidget*>(edt_itemname), static_cast<QWidget*>(btn_search),
                     static_cast<QWidget*>(grid_items), static_cast<QWidget*>(grid_prices)})
    w->setEnabled(!editing);
  edt_cname->setEnabled(editing);
  for (QWidget* w : details_) w->setEnabled(editing);
}

void TKvPriceForm::btn_searchClick() {
  RunAction([this] {
    QString no = edt_itemno->text(), name = edt_itemname->text();
    // Search takes the item number and name by reference, and the edits show what it leaves in
    // them afterwards.
    rules_.Search(no, name);
    edt_itemno->setText(no);
    edt_itemname->setText(name);
    SetStatusText(0, rules_.CountText());
  });
  applyState();
}

void TKvPriceForm::btn_addClick() {
  RunAction([this] { rules_.Add(); });
  applyState();
  // The partner picker gets focus only if Add actually put the rules into editing; a failed Add
  // leaves focus where it was.
  if (rules_.CurrentState() == TPriceRules::State::Editing) cb_partner->setFocus();
}

void TKvPriceForm::btn_changeClick() {
  RunAction([this] { rules_.Change(); });
  applyState();
}

void TKvPriceForm::btn_saveClick() {
  ClearActiveControl();
  RunAction([this] { rules_.Save(); });
  applyState();
}

void TKvPriceForm::btn_cancelClick() {
  RunAction([this] { rules_.Cancel(); });
  applyState();
}

// Reloads the partner picker from the rules, then selects the current quotation's partner again.
// With no price rows the selection is cleared.
void TKvPriceForm::btn_partnerClick() {
  RunAction([this] {
    rules_.LoadPartners();
    cb_partner->LoadRows(*rules_.Partners());
    cb_partner->SetValue(rules_.Prices()->HasRows() ? rules_.Prices()->AsString(rules_.PartnerField()) : QString());
  });
}

// Closing the window closes the rules.
void TKvPriceForm::FormClose() { rules_.Close(); }

// The vendor and customer windows differ only in the side given to the rules and the unit name.
Tfrm_vendprice::Tfrm_vendprice(QWidget* parent)
    : TKvPriceForm(TPriceRules::Side::Vendor, QStringLiteral("VENDPRICE"), parent) {
  setObjectName(QStringLiteral("frm_vendprice"));
}

Tfrm_custprice::Tfrm_custprice(QWidget* parent)
    : TKvPriceForm(TPriceRules::Side::Customer, QStringLiteral("CUSTPRICE"), parent) {
  setObjectName(QStringLiteral("frm_custprice"));
}

KV_REGISTER_WINDOW(Tfrm_vendprice)
KV_REGISTER_WINDOW(Tfrm_custprice)
