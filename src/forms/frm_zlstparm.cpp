/*
 * Builds the parameter dialog's controls, fills them from values the opener passes in, and turns
 * each button press into a call on rules_ whose returned text goes to the status bar. The opener
 * calls SetProgram and the Set* methods before showing the window; each Set* stores into rules_
 * first and then mirrors the value into its control. Values flow back only when a button asks:
 * takeSelection and takeMiscellaneous copy the list selection, spin box, check box and radio
 * buttons into rules_ just before the rules run. Each button's handler is run through RunAction.
 */
#include "forms/frm_zlstparm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Bound once for the whole file; ApplyTexts picks the language on each call, so a language change
// only needs ApplyTexts again.
const KvTextTable& kTexts = TZlstParmRules::Texts();

// autoDefault is off so that Enter in the dialog does not press whichever button last had focus.
QPushButton* NewButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  return b;
}

// Sets the object name and hands back the same pointer, so creating, naming and assigning a
// control fit in one expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}
}  // namespace

Tfrm_zlstparm::Tfrm_zlstparm(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("ZLSTPARM")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zlstparm"));
  buildControls();
  // Texts come after buildControls because ApplyTexts writes into every control it created.
  ApplyTexts();
  resize(520, 420);
}

Tfrm_zlstparm::~Tfrm_zlstparm() = default;

void Tfrm_zlstparm::buildControls() {
  Panel_top = Named(new QWidget(this), "Panel_top");
  auto* top = new QHBoxLayout(Panel_top);
  top->setContentsMargins(6, 4, 6, 4);
  lbl_store = Named(new QLabel(Panel_top), "lbl_store");
  ComboStoreLocation = Named(new QComboBox(Panel_top), "ComboStoreLocation");
  // The combo holds one item, index 0, captioned "local_pc" by ApplyTexts; both save buttons turn
  // index 0 into StoreLocalPc = true and any other index into false.
  ComboStoreLocation->addItem(QString());
  ComboStoreLocation->setCurrentIndex(0);
  lbl_store->setBuddy(ComboStoreLocation);
  btn_close = NewButton(Panel_top, "btn_close");
  top->addWidget(lbl_store);
  top->addWidget(ComboStoreLocation);
  top->addStretch();
  top->addWidget(btn_close);
  AddTopPanel(Panel_top);

  QWidget* area = ClientArea();
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(4, 4, 4, 4);
  pageSetup = Named(new QTabWidget(area), "pageSetup");
  v->addWidget(pageSetup);

  // Tab String.
  page_tab = Named(new QWidget(pageSetup), "page_tab");
  auto* tabGrid = new QGridLayout(page_tab);
  lbl_tab = Named(new QLabel(page_tab), "lbl_tab");
  ListBoxTabString = Named(new QListWidget(page_tab), "ListBoxTabString");
  ListBoxTabString->setSelectionMode(QAbstractItemView::SingleSelection);
  lbl_tab->setBuddy(ListBoxTabString);
  btn_newtab = NewButton(page_tab, "btn_newtab");
  btn_deltab = NewButton(page_tab, "btn_deltab");
  btn_savetab = NewButton(page_tab, "btn_savetab");
  btn_cleartab = NewButton(page_tab, "btn_cleartab");
  auto* tabButtons = new QVBoxLayout;
  for (QPushButton* b : {btn_newtab, btn_deltab, btn_savetab, btn_cleartab}) tabButtons->addWidget(b);
  tabButtons->addStretch();
  tabGrid->addWidget(lbl_tab, 0, 0);
  tabGrid->addWidget(ListBoxTabString, 1, 0);
  tabGrid->addLayout(tabButtons, 1, 1);
  pageSetup->addTab(page_tab, QString());

  // Miscellaneous.
  page_miscellaneous = Named(new QWidget(pageSetup), "page_miscellaneous");
  auto* misc = new QGridLayout(page_miscellaneous);
  lbl_packet = Named(new QLabel(page_miscellaneous), "lbl_packet");
  spin_packetvalue = Named(new QSpinBox(page_miscellaneous), "spin_packetvalue");
  spin_packetvalue->setRange(0, 99999);
  spin_packetvalue->setMinimumWidth(90);
  lbl_packet->setBuddy(spin_packetvalue);
  checkSortDescending = Named(new QCheckBox(page_miscellaneous), "checkSortDescending");
  lbl_print = Named(new QLabel(page_miscellaneous), "lbl_print");
  RadioGroupPrintDocOption = Named(new QGroupBox(page_miscellaneous), "RadioGroupPrintDocOption");
  auto* radios = new QVBoxLayout(RadioGroupPrintDocOption);
  // The radio index is the one PrintOptionIndex and PrintOptionAt use, so this order must match
  // theirs.
  const char* radioNames[4] = {"rb_printN", "rb_printS", "rb_printP", "rb_printJ"};
  for (int i = 0; i < 4; ++i) {
    rb_print[i] = Named(new QRadioButton(RadioGroupPrintDocOption), radioNames[i]);
    radios->addWidget(rb_print[i]);
  }
  // One radio starts checked; if none were, takeMiscellaneous would leave DocPrintOption as it
  // was.
  rb_print[0]->setChecked(true);
  btn_savemisc = NewButton(page_miscellaneous, "btn_savemisc");
  btn_clearmisc = NewButton(page_miscellaneous, "btn_clearmisc");
  auto* miscButtons = new QVBoxLayout;
  miscButtons->addWidget(btn_savemisc);
  miscButtons->addWidget(btn_clearmisc);
  miscButtons->addStretch();
  misc->addWidget(lbl_packet, 0, 0);
  misc->addWidget(spin_packetvalue, 0, 1);
  misc->addWidget(checkSortDescending, 1, 0, 1, 2);
  misc->addWidget(lbl_print, 2, 0, 1, 2);
  misc->addWidget(RadioGroupPrintDocOption, 3, 0, 1, 2);
  misc->setRowStretch(4, 1);
  misc->setColumnStretch(2, 1);
  misc->addLayout(miscButtons, 0, 3, 5, 1);
  pageSetup->addTab(page_miscellaneous, QString());

  // The grid page has never had a function; it stays hidden.
  page_grid = Named(new QWidget(pageSetup), "page_grid");
  pageSetup->addTab(page_grid, QString());
  // The page is added and then hidden rather than left out, so indexOf still finds it when
  // ApplyTexts sets its caption.
  pageSetup->setTabVisible(pageSetup->indexOf(page_grid), false);
  pageSetup->setCurrentWidget(page_tab);

  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // Print-option visibility is checked again on each page change, at the end of the build and
  // after SetReportPgm.
  connect(pageSetup, &QTabWidget::currentChanged, this, [this] { showPrintOption(); });
  // Captures the member-function pointer by value, so each connected lambda calls its own handler
  // through RunAction when its button is clicked.
  auto wire = [this](QPushButton* b, void (Tfrm_zlstparm::*f)()) {
    connect(b, &QPushButton::clicked, this, [this, f] { RunAction([this, f] { (this->*f)(); }); });
  };
  wire(btn_newtab, &Tfrm_zlstparm::btn_newtabClick);
  wire(btn_deltab, &Tfrm_zlstparm::btn_deltabClick);
  wire(btn_savetab, &Tfrm_zlstparm::btn_savetabClick);
  wire(btn_cleartab, &Tfrm_zlstparm::btn_cleartabClick);
  wire(btn_savemisc, &Tfrm_zlstparm::btn_savemiscClick);
  wire(btn_clearmisc, &Tfrm_zlstparm::btn_clearmiscClick);
  showPrintOption();
}

void Tfrm_zlstparm::ApplyTexts() {
  const QString lang = FormLanguage();
  auto t = [&](const char* key) { return kTexts.Get(key, lang); };
  SetDesignCaption(t("caption"));
  lbl_store->setText(t("lbl_store"));
  ComboStoreLocation->setItemText(0, t("local_pc"));
  btn_close->setText(t("btn_close"));
  pageSetup->setTabText(pageSetup->indexOf(page_tab), t("page_tab"));
  pageSetup->setTabText(pageSetup->indexOf(page_miscellaneous), t("page_miscellaneous"));
  pageSetup->setTabText(pageSetup->indexOf(page_grid), t("page_grid"));
  lbl_tab->setText(t("lbl_tab"));
  // The save and clear buttons of both pages share the keys "btn_save" and "btn_clear"; each
  // tooltip uses the key plus ".hint", e.g. "btn_save.hint".
  const QPair<QPushButton*, const char*> buttons[] = {
      {btn_newtab, "btn_newtab"}, {btn_deltab, "btn_deltab"},     {btn_savetab, "btn_save"},
      {btn_cleartab, "btn_clear"}, {btn_savemisc, "btn_save"},    {btn_clearmisc, "btn_clear"}};
  for (const auto& [b, key] : buttons) {
    b->setText(t(key));
    b->setToolTip(kTexts.Get((QByteArray(key) + ".hint").constData(), lang));
  }
  lbl_packet->setText(t("lbl_packet"));
  checkSortDescending->setText(t("checkSortDescending"));
  lbl_print->setText(t("lbl_print"));
  const char* printKeys[4] = {"print.N", "print.S", "print.P", "print.J"};
  for (int i = 0; i < 4; ++i) rb_print[i]->setText(t(printKeys[i]));
}

// ---- Values from the opener ------------------------------------------------------------

void Tfrm_zlstparm::SetProgram(const QString& programId, const QString& masterTable) {
  // Only stored for the rules; no control shows these two values.
  rules_.ProgramId = programId;
  rules_.MasterTable = masterTable;
}

void Tfrm_zlstparm::SetTabStrings(const QStringList& tabs) {
  rules_.SetTabStrings(tabs);
  // The list is rebuilt from rules_.Tabs, not from the argument, so it shows whatever
  // SetTabStrings kept.
  showTabs();
}

void Tfrm_zlstparm::SetPacketSize(int size) {
  rules_.SetPacketSize(size);
  spin_packetvalue->setValue(size);
}

void Tfrm_zlstparm::SetSortDescending(bool descending) {
  rules_.SetSortDescending(descending);
  checkSortDescending->setChecked(descending);
}

void Tfrm_zlstparm::SetReportPgm(const QString& programId) {
  rules_.SetReportPgm(programId);
  showPrintOption();
}

void Tfrm_zlstparm::SetDocPrintOption(const QString& option) {
  rules_.SetDocPrintOption(option);
  // The index PrintOptionIndex returns goes straight into rb_print, so it has to lie in 0..3.
  rb_print[TZlstParmRules::PrintOptionIndex(option)]->setChecked(true);
}

// ---- Showing and taking values --------------------------------------------------------

void Tfrm_zlstparm::showTabs() {
  ListBoxTabString->clear();
  ListBoxTabString->addItems(rules_.Tabs);
  // A SelectedTab of -1 or past the end of the list leaves no row current instead of failing.
  if (rules_.SelectedTab >= 0 && rules_.SelectedTab < ListBoxTabString->count())
    ListBoxTabString->setCurrentRow(rules_.SelectedTab);
}

void Tfrm_zlstparm::takeSelection() {
  const QList<QListWidgetItem*> selected = ListBoxTabString->selectedItems();
  // With single selection at most one item is selected; none gives -1, which the rules receive as
  // "no tab chosen".
  rules_.SelectedTab = selected.isEmpty() ? -1 : ListBoxTabString->row(selected.first());
}

void Tfrm_zlstparm::takeMiscellaneous() {
  rules_.PacketSize = spin_packetvalue->value();
  rules_.SortDescending = checkSortDescending->isChecked();
  // The buttons share one group, so at most one is checked; with none checked DocPrintOption keeps
  // its earlier value.
  for (int i = 0; i < 4; ++i)
    if (rb_print[i]->isChecked()) rules_.DocPrintOption = TZlstParmRules::PrintOptionAt(i);
}

void Tfrm_zlstparm::showPrintOption() {
  const bool shown = rules_.PrintOptionShown();
  RadioGroupPrintDocOption->setVisible(shown);
  lbl_print->setVisible(shown);
}

// ---- Buttons ------------------------------------------------------------------------------

void Tfrm_zlstparm::btn_newtabClick() {
  takeSelection();
  // The list is redrawn only when NewTab reports that it changed something.
  if (rules_.NewTab()) showTabs();
}

void Tfrm_zlstparm::btn_deltabClick() {
  takeSelection();
  // An empty return means the tab was deleted; any other text is the reason, shown while the list
  // stays as it was.
  const QString refused = rules_.DeleteTab();
  if (!refused.isEmpty()) {
    SetStatusText(0, refused);
    return;
  }
  SetStatusText(0, QString());
  showTabs();
}

void Tfrm_zlstparm::btn_savetabClick() {
  // The store location is read when saving, not when the combo changes, so the last choice before
  // the click counts.
  rules_.StoreLocalPc = ComboStoreLocation->currentIndex() == 0;
  // Whatever SaveTabs returns, empty included, replaces the status text.
  SetStatusText(0, rules_.SaveTabs());
}

void Tfrm_zlstparm::btn_cleartabClick() { SetStatusText(0, rules_.ClearTabs()); }

void Tfrm_zlstparm::btn_savemiscClick() {
  rules_.StoreLocalPc = ComboStoreLocation->currentIndex() == 0;
  // The controls are copied into rules_ first so the save sees the values on screen rather than
  // those the opener set.
  takeMiscellaneous();
  SetStatusText(0, rules_.SaveMiscellaneous());
}

// Neither clear button redraws the list or the controls here; only the status text changes.
void Tfrm_zlstparm::btn_clearmiscClick() { SetStatusText(0, rules_.ClearMiscellaneous()); }
