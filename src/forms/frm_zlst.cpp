/*
 * The list window shows a master grid and an optional detail grid over the datasets of a
 * Tfrm_zlstcomp. Around the grids sit a function bar, request tabs and a search row, the last two
 * taken from a Tfrm_zlstsearch. Decisions live in TZlstRules and TLstSearchRules: button states,
 * key mapping, column layouts, queries, searches and export tables. This window carries them out
 * by opening entry windows through Tfrm_zdtl::Run, reports, process windows and exports. Buttons,
 * keys and grid double-clicks all go through SetLstStatus, which checks busy_, the function bar's
 * visibility and the rules' ActionAllowed before runAction disables the panels and runs doAction
 * inside RunAction. After an action that may have changed data, the master is reopened with its
 * own SQL, the row is located again and the buttons are recomputed. LookupByList builds a
 * temporary component and window to pick one value into a line edit.
 */
#include "forms/frm_zlst.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/zdm_master.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zdtlmas.h"
#include "forms/frm_zlstparm.h"
#include "forms/kvexport.h"
#include "forms/qvdbgrid.h"
#include "forms/zlst2.h"
#include "forms/zlst3.h"
#include "forms/zlstcomp.h"
#include "forms/frm_zlstsearch.h"
#include "forms/zlstsearch_rules.h"
#include "forms/zregistry.h"
#include "reports/frm_rptsel.h"

namespace {

// A window made by class name; it may also go by its own deleteLater while
// an event loop runs, hence the guarded pointer.
struct OwnedWindow {
  QPointer<QDialog> w;
  // If the window has already deleted itself, the guarded pointer is null and deleting it does
  // nothing.
  ~OwnedWindow() { delete w.data(); }
};

// The registered window "Tfrm_" + program as a T, owned by `owner`; a missing
// window, or one of another base, gets the "not installed" message.
template <class T>
T* CreateProgramWindowAs(const QString& program, QWidget* parent, OwnedWindow& owner, const QString& lang) {
  // Registration is checked before creating and the class after, and both failures give the same
  // message. The window is already owned by `owner` when the cast is tested, so a window of the
  // wrong class is still deleted when `owner` goes out of scope.
  const QString cls = TZlstRules::EntryWindowClass(program);
  auto& registry = kvforms::TWindowRegistry::Instance();
  if (program.isEmpty() || !registry.IsRegistered(cls)) throw zsub::UserError(TZlstRules::NoWindowText(program, lang));
  owner.w = registry.Create(cls, parent);
  auto* w = qobject_cast<T*>(owner.w.data());
  if (!w) throw zsub::UserError(TZlstRules::NoWindowText(program, lang));
  return w;
}
Tfrm_zlst::PathChooser& Chooser() {
  // A function-local static, so one chooser is shared by every list window. Empty means the file
  // dialog is used.
  static Tfrm_zlst::PathChooser chooser;
  return chooser;
}

QPushButton* NewButton(QWidget* parent, const char* name, QLayout* layout) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  // No auto-default and no focus: Enter does not click the button, and the focus stays on the
  // search box or the grid, where the event filter sees the keys.
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(b);
  return b;
}

const QColor kYellow(Qt::yellow);
}  // namespace

// The previous chooser is returned so that the caller can put it back.
Tfrm_zlst::PathChooser Tfrm_zlst::SetXlsxPathChooser(PathChooser chooser) {
  PathChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

Tfrm_zlst::Tfrm_zlst(Tfrm_zlstcomp* comp, QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("ZLST")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zlst"));
  buildControls();
  // The controls are built before the component is checked, so a null component throws only after
  // they exist.
  if (!comp) throw zsub::UserError(rules_.Text("no_master"));
  master_ = comp->MasterData->DataSet;
  detail_ = comp->DetailData->DataSet;
  // Packets of the master keep their select open between two "<<".
  if (master_ && master_ != detail_) ownConnection_ = std::make_unique<TOwnConnection>(master_);
  rights_ = MLglobal().PgmFunkey();
  functions_ = MLglobal().PgmFunList();
  // The rules are set up from the component before the search rules and setupList read them.
  rules_.Setup(*comp);
  rules_.WatchMaster(master());
  search_ = std::make_unique<kvlist::TLstSearchRules>(KvContext::Framework(), rules_, master());
  setupList();
  ApplyTexts();
  RefreshButtons();
  // Keys reach the window before its controls; only once set-up succeeded.
  qApp->installEventFilter(this);
}

Tfrm_zlst::~Tfrm_zlst() {
  qApp->removeEventFilter(this);
  // The grids are detached before the datasets close, so no grid keeps showing a dataset that is
  // being closed.
  if (Grid_master) Grid_master->SetDataset(nullptr);
  if (Grid_detail) Grid_detail->SetDataset(nullptr);
  if (master_) master_->Close();
  if (detail_) detail_->Close();
}

TdbOClientDataset* Tfrm_zlst::master() const { return master_.data(); }
TdbOClientDataset* Tfrm_zlst::detail() const { return detail_.data(); }

void Tfrm_zlst::buildControls() {
  QWidget* area = ClientArea();
  // From top to bottom: the menu row (packet panel, function bar, Ok/Exit), the request tabs, a
  // splitter holding the master and detail grids at 3:2, and the search row.
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);

  Panel_menu = new QWidget(area);
  Panel_menu->setObjectName(QStringLiteral("Panel_menu"));
  auto* menu = new QHBoxLayout(Panel_menu);
  menu->setContentsMargins(0, 0, 0, 0);

  // The search controls come as panels this window places.
  searchBar_ = new Tfrm_zlstsearch(this);
  // The search bar's panels are moved into this window's layout; the search bar object itself
  // remains their source of signals.
  Panel_packet = searchBar_->Panel_packet;
  Panel_packet->setParent(Panel_menu);
  menu->addWidget(Panel_packet);

  Panel_function = new QWidget(Panel_menu);
  Panel_function->setObjectName(QStringLiteral("Panel_function"));
  auto* fn = new QHBoxLayout(Panel_function);
  fn->setContentsMargins(0, 0, 0, 0);
  fn->setSpacing(1);
  btn_help = NewButton(Panel_function, "btn_help", fn);
  btn_new = NewButton(Panel_function, "btn_new", fn);
  btn_edit = NewButton(Panel_function, "btn_edit", fn);
  btn_del = NewButton(Panel_function, "btn_del", fn);
  btn_chgstatus = NewButton(Panel_function, "btn_chgstatus", fn);
  btn_view = NewButton(Panel_function, "btn_view", fn);
  btn_copy = NewButton(Panel_function, "btn_copy", fn);
  btn_report = NewButton(Panel_function, "btn_report", fn);
  btn_F9 = NewButton(Panel_function, "btn_F9", fn);
  btn_F10 = NewButton(Panel_function, "btn_F10", fn);
  btn_F11 = NewButton(Panel_function, "btn_F11", fn);
  btn_F12 = NewButton(Panel_function, "btn_F12", fn);
  for (QPushButton* b : Panel_function->findChildren<QPushButton*>()) b->setMaximumWidth(56);
  menu->addWidget(Panel_function);
  menu->addStretch();

  Panel_ok = new QWidget(Panel_menu);
  Panel_ok->setObjectName(QStringLiteral("Panel_ok"));
  auto* ok = new QHBoxLayout(Panel_ok);
  ok->setContentsMargins(0, 0, 0, 0);
  btn_ok = NewButton(Panel_ok, "btn_ok", ok);
  btn_exit = NewButton(Panel_ok, "btn_exit", ok);
  menu->addWidget(Panel_ok);
  v->addWidget(Panel_menu);

  RequestTabControl = searchBar_->RequestTabControl;
  RequestTabControl->setParent(area);
  RequestTabControl->setFocusPolicy(Qt::NoFocus);
  v->addWidget(RequestTabControl);

  auto* split = new QSplitter(Qt::Vertical, area);
  Grid_master = new TQVDBGrid(split);
  Grid_master->setObjectName(QStringLiteral("Grid_master"));
  Grid_master->UseListDesign();
  Grid_detail = new TQVDBGrid(split);
  Grid_detail->setObjectName(QStringLiteral("Grid_detail"));
  Grid_detail->UseListDesign();
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  v->addWidget(split, 1);

  Panel_search = searchBar_->Panel_search;
  Panel_search->setParent(area);
  Edit_search = searchBar_->Edit_search;
  CheckUpperCase = searchBar_->CheckUpperCase;
  btn_quicksearch = searchBar_->btn_quicksearch;
  btn_advancesearch = searchBar_->btn_advancesearch;
  btn_getnextpacket = searchBar_->btn_getnextpacket;
  btn_export = new QPushButton(Panel_search);
  btn_export->setObjectName(QStringLiteral("btn_export"));
  btn_export->setAutoDefault(false);
  btn_export->setFocusPolicy(Qt::NoFocus);
  Panel_search->layout()->addWidget(btn_export);
  v->addWidget(Panel_search);

  // Status bar: 400, 180, 90, 110.
  const int widths[] = {400, 180, 90, 110};
  // Only as many panels as the status bar has are sized, at most four.
  for (int i = 0; i < 4 && i < StatusBar()->PanelCount(); ++i) StatusBar()->SetPanelWidth(i, widths[i]);
  resize(800, 547);

  // Buttons run the actions of their rights.
  const std::pair<QPushButton*, TZlstButton> map[] = {
      {btn_help, TZlstButton::Help}, {btn_new, TZlstButton::New},     {btn_edit, TZlstButton::Edit},
      {btn_del, TZlstButton::Del},   {btn_chgstatus, TZlstButton::ChgStatus}, {btn_view, TZlstButton::View},
      {btn_copy, TZlstButton::Copy}, {btn_report, TZlstButton::Report}, {btn_F9, TZlstButton::F9},
      {btn_F10, TZlstButton::F10},   {btn_F11, TZlstButton::F11},   {btn_F12, TZlstButton::F12},
      {btn_exit, TZlstButton::Exit}};
  // Each button runs the action that the rules assign to it. Ok is connected separately because it
  // has no TZlstButton in the map.
  for (const auto& [b, which] : map) {
    const TZlstAction a = TZlstRules::ActionForButton(which);
    connect(b, &QPushButton::clicked, this, [this, a] { SetLstStatus(a); });
  }
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetLstStatus(TZlstAction::Ok); });
  connect(searchBar_, &Tfrm_zlstsearch::quickSearchRequested, this, [this] { SetLstStatus(TZlstAction::QuickSearch); });
  connect(searchBar_, &Tfrm_zlstsearch::nextPacketRequested, this, [this] {
    RunAction([this] {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // The local struct restores the cursor when the lambda ends, including when NextPacket
      // throws.
      struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
      } restore;
      search_->NextPacket();
      RefreshButtons();
      Edit_search->setFocus();
    });
  });
  connect(searchBar_, &Tfrm_zlstsearch::advancedSearchRequested, this, [this] {
    RunAction([this] {
      OwnedWindow owner;
      auto* w = CreateProgramWindowAs<Tfrm_zlst2>(rules_.Params().searchForm, this, owner, FormLanguage());
      // When the advanced-search window is rejected, or has deleted itself during exec, nothing is
      // applied.
      if (w->exec() != QDialog::Accepted || !owner.w) return;
      search_->ApplyAdvancedSearch(w->ResultOrderBy, w->ResultFilter);
      RefreshButtons();
    });
  });
  connect(btn_export, &QPushButton::clicked, this, [this] { RunAction([this] { exportXlsxClicked(); }); });
  connect(searchBar_, &Tfrm_zlstsearch::tabChosen, this, [this](int i, const QString&) { chooseTab(i); });
  connect(searchBar_, &Tfrm_zlstsearch::recentKeyChosen, this, [this](const QString& key) { pickRecentKey(key); });
  connect(Grid_detail, &TQVDBGrid::TitleClick, this,
          [this](const QString& field) { RunAction([this, field] { rules_.SetDetailOrderBy(field); }); });
  connect(searchBar_, &Tfrm_zlstsearch::searchLabelDoubleClicked, this, [this] { RunAction([this] { ExportHtml(); }); });
  connect(Grid_master, &QAbstractItemView::doubleClicked, this, [this] {
    // In lookup mode a double-click picks the row. Otherwise it opens View, but only when the View
    // button state is enabled. The size check covers buttons_ being empty before the first
    // RefreshButtons.
    if (rules_.LookupMode())
      SetLstStatus(TZlstAction::Ok);
    else if (buttons_.size() > int(TZlstButton::View) && buttons_[int(TZlstButton::View)].enabled)
      SetLstStatus(TZlstAction::View);
  });
  connect(Grid_master, &TQVDBGrid::TitleClick, this, [this](const QString& field) {
    // The focus returns to the search box even when setting the column failed.
    RunAction([this, field] { search_->SetSearchColumn(field); });
    Edit_search->setFocus();
  });
}

void Tfrm_zlst::ApplyTexts() {
  // Each widget's object name is looked up in the text table for its text, and name + ".hint" for
  // its tooltip. The F-key and export buttons then get fixed texts.
  const KvTextTable& t = TZlstRules::Texts();
  const QString lang = FormLanguage();
  for (QWidget* w : findChildren<QWidget*>()) {
    const QByteArray name = w->objectName().toLatin1();
    if (name.isEmpty()) continue;
    if (t.Has(name.constData())) {
      const QString text = t.Get(name.constData(), lang);
      if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
      else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    }
    const QByteArray hint = name + ".hint";
    if (t.Has(hint.constData())) w->setToolTip(t.Get(hint.constData(), lang));
  }
  btn_F9->setText(QStringLiteral("F9"));
  btn_F10->setText(QStringLiteral("F10"));
  btn_F11->setText(QStringLiteral("F11"));
  btn_F12->setText(QStringLiteral("F12"));
  btn_export->setText(QStringLiteral("Excel"));
  // The rules' captions and hints are applied again over what the loop set. This is skipped while
  // buttons_ is still empty: during construction, ApplyTexts runs before the first RefreshButtons.
  if (!buttons_.isEmpty()) RefreshButtons();
}

// ---- Set-up ------------------------------------------------------------------------

void Tfrm_zlst::setupList() {
  // The order matters: the grids are bound and laid out, the count signals are connected and the
  // search bar is set up before the master is opened. Only then are the first row and its detail
  // loaded.
  const TZlstParams& p = rules_.Params();
  SetStatusText(LastPanel(), rules_.ProgramId());
  SetDesignCaption(p.caption);
  DecorateCaption();

  Grid_master->SetDataset(master());
  layoutGrid(Grid_master, p.masterView, p.masterGrid, p.masterOrderBy, p.masterFixed, QStringLiteral("Master"));
  Grid_detail->setVisible(rules_.DetailShown());
  if (rules_.DetailShown()) {
    Grid_detail->SetDataset(detail());
    layoutGrid(Grid_detail, p.detailView, p.detailGrid, p.detailOrderBy, p.detailFixed, QStringLiteral("Detail"));
    // Moving to another master row reloads the detail.
    connect(Grid_master->Model(), &KvDatasetModel::CurrentRowChanged, this, [this] { RunAction([this] { loadDetail(); }); });
  }
  connect(master(), &TdbOClientDataset::DataReset, this, [this] { updateCounts(); });
  connect(master(), &TdbOClientDataset::RowsInserted, this, [this] { updateCounts(); });
  connect(master(), &TdbOClientDataset::RowRemoved, this, [this] { updateCounts(); });
  if (detail()) connect(detail(), &TdbOClientDataset::DataReset, this, [this] { updateCounts(); });

  searchBar_->SetPacketSize(rules_.PacketSize);
  searchBar_->ComboLastUpdateKey->setCurrentIndex(0);
  const bool lookup = rules_.LookupMode();
  Panel_packet->setVisible(!lookup);
  btn_ok->setVisible(lookup);
  searchBar_->SetMatch(lookup ? kvlist::TMatchMode::Begin : kvlist::TMatchMode::Anywhere);
  // Upper-case searching is turned off when the child form is "RECEIVER", in any letter case.
  if (p.childForm.compare(QLatin1String("RECEIVER"), Qt::CaseInsensitive) == 0) CheckUpperCase->setChecked(false);

  searchBar_->SetTabs(kvlist::RequestTabs(rules_.TabString, rules_.Descending));

  rules_.OpenMaster(master(), rules_.InitialQuery(), rules_.PacketSize);
  // Moves to the first row only when there are rows.
  if (master()->RecordCount() > 0) master()->First();
  loadDetail();
  updateCounts();
}

void Tfrm_zlst::layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy,
                           int fixed, const QString& iniName) {
  // layingOut_ keeps the width handler below from saving widths while columns are rebuilt and
  // saved widths are applied.
  layingOut_ = true;
  const TZlstLayout l = TZlstRules::LayoutGridColumns(view, titles, orderBy);
  // Only the master's layout is remembered, for the exports.
  if (grid == Grid_master) masterLayout_ = l;
  bool firstHidden = false;
  if (!l.keepColumns) {
    grid->ClearColumns();
    for (const TZlstColumn& c : l.columns) grid->AddColumn(c.field, c.title, c.width, c.visible);
    firstHidden = !l.columns.isEmpty() && !l.columns.first().visible;
  }
  grid->SetTitleColor(grid->FixedColor());
  grid->SetFieldTitleColor(orderBy, kYellow);
  // A hidden first column is counted into the fixed columns, so `fixed` visible columns stay
  // fixed. For example, fixed 1 with a hidden first column gives 2.
  grid->SetFixedCols(fixed + (firstHidden ? 1 : 0));
  for (const auto& [field, width] : rules_.SavedWidths(iniName)) {
    const int col = grid->Model()->ColumnOfField(field);
    if (col >= 0) grid->setColumnWidth(col, width);
  }
  connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this, grid, iniName](int col, int, int width) {
    // A width is saved only when the user resizes a column of a visible window, not during layout
    // or automatic fitting.
    if (layingOut_ || grid->FittingColumns() || !isVisible()) return;
    rules_.SaveWidth(iniName, grid->FieldOfColumn(col), width);
  });
  layingOut_ = false;
}

// ---- Rows ----------------------------------------------------------------------------

void Tfrm_zlst::loadDetail() {
  if (!rules_.DetailShown() || !master() || !detail()) return;
  rules_.LoadDetail(*master(), detail());
}

void Tfrm_zlst::updateCounts() {
  if (!master()) return;
  // An inactive master counts as 0 rows. The tooltip shows the current filter and extra condition.
  SetStatusText(1, TZlstRules::RecordCountText(master()->Active() ? master()->RecordCount() : 0, FormLanguage()));
  Grid_master->setToolTip(TZlstRules::ResultHint(rules_.CurrentFilter, rules_.ExtraCondition));
}

void Tfrm_zlst::refreshMaster() {
  // The master's own SQL and packet size are reused, so the current search and filter stay in
  // force.
  rules_.OpenMaster(master(), master()->SqlText(), master()->PacketSize);
}

void Tfrm_zlst::RefreshButtons() {
  const bool empty = !master() || !master()->HasRows();
  // The list counts as empty when there is no master or it has no rows. buttons_ is indexed by
  // TZlstButton, so ButtonStates must return one entry per button up to Count.
  buttons_ = TZlstRules::ButtonStates(rules_.Params(), rights_, functions_, empty);
  for (int i = 0; i < int(TZlstButton::Count); ++i) {
    QPushButton* b = button(TZlstButton(i));
    if (!b) continue;
    b->setEnabled(buttons_[i].enabled);
    if (!buttons_[i].hint.isEmpty()) b->setToolTip(buttons_[i].hint);
    // An empty hint or caption keeps the one the button already has.
    if (!buttons_[i].caption.isEmpty()) b->setText(buttons_[i].caption);
  }
  updateCounts();
}

QPushButton* Tfrm_zlst::button(TZlstButton b) const {
  switch (b) {
    case TZlstButton::Help: return btn_help;
    case TZlstButton::New: return btn_new;
    case TZlstButton::Edit: return btn_edit;
    case TZlstButton::Del: return btn_del;
    case TZlstButton::ChgStatus: return btn_chgstatus;
    case TZlstButton::View: return btn_view;
    case TZlstButton::Copy: return btn_copy;
    case TZlstButton::Report: return btn_report;
    case TZlstButton::F9: return btn_F9;
    case TZlstButton::F10: return btn_F10;
    case TZlstButton::F11: return btn_F11;
    case TZlstButton::F12: return btn_F12;
    // AdvanceSearch maps to the search bar's button. Count, and any value not listed, gives null,
    // which RefreshButtons skips.
    case TZlstButton::AdvanceSearch: return btn_advancesearch;
    case TZlstButton::Exit: return btn_exit;
    case TZlstButton::Count: break;
  }
  return nullptr;
}

// ---- Actions -----------------------------------------------------------------------

void Tfrm_zlst::SetLstStatus(TZlstAction a) {
  // The single gate for every action.
  if (busy_) return;
  // Keys count only while the function bar shows.
  const bool fnKey = a != TZlstAction::Exit && a != TZlstAction::Ok && a != TZlstAction::QuickSearch &&
                     a != TZlstAction::FocusSearch;
  // Function actions are ignored while the function bar is hidden, but only once the window is
  // visible, so actions requested before it is shown still pass.
  if (fnKey && !Panel_function->isVisible() && isVisible()) return;
  // Whether Ok is visible tells the rules that the list is in lookup mode.
  if (!TZlstRules::ActionAllowed(a, buttons_, btn_ok->isVisibleTo(this))) return;
  runAction(a);
}

void Tfrm_zlst::runAction(TZlstAction a) {
  if (a == TZlstAction::Exit) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    done(QDialog::Rejected);
    return;
  }
  // While an action runs, busy_ and the disabled panels make further clicks, keys, Esc and closing
  // ignored.
  busy_ = true;
  Panel_menu->setEnabled(false);
  Panel_search->setEnabled(false);
  RunAction([this, a] { doAction(a); });
  Panel_menu->setEnabled(true);
  Panel_search->setEnabled(true);
  busy_ = false;
  // After an accepted Ok the window is closing, so the focus is not moved back.
  if (result() == QDialog::Accepted && a == TZlstAction::Ok) return;
  FocusSearch();
}

void Tfrm_zlst::FocusSearch() {
  // An entry window or a box that closed may leave no window active: the
  // keys must reach this one again without a click.
  if (isVisible() && !isActiveWindow()) activateWindow();
  Edit_search->setFocus();
}

void Tfrm_zlst::doAction(TZlstAction a) {
  const QString lang = FormLanguage();
  switch (a) {
    case TZlstAction::Help:
      zsub::ShowMsg(rules_.Text("help"), 0, lang);
      return;
    case TZlstAction::New:
    case TZlstAction::Edit:
    case TZlstAction::Del:
    case TZlstAction::ChgStatus:
    case TZlstAction::View:
    case TZlstAction::Copy:
      // The entry request is built by the rules from the action and the current master row.
      openEntry(rules_.EntryRequest(a, *master()));
      return;
    case TZlstAction::Print:
      // Output codes: PrintScreen passes 0, PrintPrinter 1 and PrintFile 3, each run directly;
      // plain Print uses 0 without running directly.
      printReport(rules_.Params().reportForm, 0, false);
      return;
    case TZlstAction::PrintScreen:
      printReport(rules_.Params().reportForm, 0, true);
      return;
    case TZlstAction::PrintPrinter:
      printReport(rules_.Params().reportForm, 1, true);
      return;
    case TZlstAction::PrintFile:
      printReport(rules_.Params().reportForm, 3, true);
      return;
    case TZlstAction::F9:
    case TZlstAction::F10:
    case TZlstAction::F11:
    case TZlstAction::F12:
      // Relies on F9 to F12 being consecutive in TZlstAction. For example, F11 gives 9 + 2 = 11.
      functionKey(9 + int(a) - int(TZlstAction::F9));
      return;
    case TZlstAction::FocusSearch:
      Edit_search->setFocus();
      Edit_search->selectAll();
      return;
    case TZlstAction::QuickSearch:
      quickSearch();
      return;
    case TZlstAction::Ok:
      // The value is taken before accept, so GetLookupResult holds it once exec returns.
      lookupResult_ = rules_.LookupValue(*master());
      accept();
      return;
    case TZlstAction::Exit:
    case TZlstAction::None:
      return;
  }
}

void Tfrm_zlst::openEntry(const TZlstEntryRequest& r) {
  const QString lang = FormLanguage();
  // An empty program, or no registered window for it, stops here with the "not installed" message
  // before anything is handed over.
  if (r.program.isEmpty() ||
      !kvforms::TWindowRegistry::Instance().IsRegistered(TZlstRules::EntryWindowClass(r.program)))
    throw zsub::UserError(TZlstRules::NoWindowText(r.program, lang));
  TDtlHandOver h;
  h.PgmID = rules_.ProgramId();
  h.DocID = r.program;
  h.Status = r.mode;
  h.KeyFieldName = rules_.KeyField;
  h.KeyValue = r.keyValue;
  h.LinkFieldName = r.linkField;
  h.DetailOrderBy = rules_.Params().detailOrderBy;
  h.Rights = rights_;
  h.Caption = r.caption;
  QVariant saved;
  // Only a result of 1 from Tfrm_zdtl::Run continues; 2 leaves the list as it was.
  if (Tfrm_zdtl::Run(h, this, &saved) != 1) return;

  refreshMaster();
  // The list returns to the key of the row the request came from, not to the saved key.
  rules_.Locate(master(), r.keyValue);
  if (!r.actionName.isEmpty()) SetStatusText(0, TZlstRules::Texts().Get("done", lang).arg(r.actionName));
  const QString savedKey = saved.toString();
  // A saved key is added to the recent keys both in the rules and in the search bar's list.
  if (!savedKey.isEmpty()) {
    rules_.AddRecentKey(savedKey);
    searchBar_->AddRecentKey(savedKey);
  }
  RefreshButtons();
  // Print after save: at once, for the saved key.
  const int output = rules_.DocPrintOption == QLatin1String("S")   ? 0
                     : rules_.DocPrintOption == QLatin1String("P") ? 1
                     : rules_.DocPrintOption == QLatin1String("J") ? 3
                                                                   : -1;
  if (!rules_.Params().reportForm.isEmpty() && output >= 0 && !savedKey.isEmpty() && !r.actionName.isEmpty()) {
    SetStatusText(0, TZlstRules::Texts().Get("printing", lang));
    // Lets the status text paint before the report runs.
    QCoreApplication::processEvents();
    RunReport(rules_.Params().reportForm, savedKey, output, true, this);
    SetStatusText(0, TZlstRules::Texts().Get("printed", lang));
  }
}

void Tfrm_zlst::printReport(const QString& program, int output, bool direct) {
  // The key is read before the report runs, so the list can return to that row after the master is
  // reopened.
  const QString key = rules_.CurrentKey(*master());
  RunReport(program, key, output, direct, this);
  refreshMaster();
  rules_.Locate(master(), key);
  RefreshButtons();
}

void Tfrm_zlst::functionKey(int n) {
  // The rules decide from the key number and the current row what the key does.
  const TZlstFunctionKey k = rules_.FunctionKey(n, *master());
  const QString lang = FormLanguage();
  switch (k.kind) {
    case TZlstFunctionKey::Nothing:
      return;
    case TZlstFunctionKey::Entry:
      openEntry(k.entry);
      return;
    case TZlstFunctionKey::Report:
      printReport(k.program, 0, false);
      return;
    case TZlstFunctionKey::Process:
      openProcess(k.program, k.key);
      return;
  }
}

void Tfrm_zlst::openProcess(const QString& program, const QString& key) {
  OwnedWindow owner;
  auto* w = CreateProgramWindowAs<Tfrm_zlst3>(program, this, owner, FormLanguage());
  w->ProcessKey = key;
  w->SetupForm();
  // The process window is shown only when its ShowRequested is "Y".
  if (w->ShowRequested != QLatin1String("Y")) return;
  w->exec();
  // The list is refreshed only when the window still exists after exec and asks for it with
  // RefreshList "Y". ProcessKey is read back after exec and located by prefix.
  if (!owner.w || w->RefreshList != QLatin1String("Y")) return;
  const QString processKey = w->ProcessKey;
  refreshMaster();
  rules_.LocatePrefix(master(), processKey);
  RefreshButtons();
}

void Tfrm_zlst::quickSearch() {
  search_->QuickSearch(searchBar_->SearchText(), searchBar_->Match(), searchBar_->UpperCase(), FormLanguage());
  // After a search the first row becomes current when there is one, and the search text is
  // selected for the next entry.
  if (master()->RecordCount() > 0) master()->First();
  RefreshButtons();
  Edit_search->setFocus();
  Edit_search->selectAll();
}

void Tfrm_zlst::chooseTab(int index) {
  // A negative index is ignored. busy_ keeps other actions out while the tab's work runs.
  if (index < 0 || busy_) return;
  busy_ = true;
  RunAction([this, index] {
    const kvlist::TTabResult r =
        search_->ChooseTab(index, RequestTabControl->tabText(index), CheckUpperCase->isChecked(), FormLanguage());
    if (!r.status.isEmpty()) SetStatusText(0, r.status);
    switch (r.outcome) {
      case kvlist::TTabOutcome::SortToggled:
        searchBar_->ShowSortDirection(rules_.Descending);
        searchBar_->SelectTab(0);
        break;
      case kvlist::TTabOutcome::MoveFirst:
        master()->First();
        break;
      case kvlist::TTabOutcome::MoveLast:
        master()->Last();
        break;
      case kvlist::TTabOutcome::OpenParameters: {
        // Saved settings take effect when the list is next opened, not now.
        Tfrm_zlstparm parm(this);
        parm.SetProgram(rules_.ProgramId(), rules_.Params().masterTable);
        QStringList tabs;
        for (int i = 0; i < RequestTabControl->count(); ++i) tabs << RequestTabControl->tabText(i);
        parm.SetTabStrings(tabs);
        parm.SetPacketSize(rules_.PacketSize);
        parm.SetSortDescending(rules_.Descending);
        parm.SetReportPgm(rules_.Params().reportForm);
        parm.SetDocPrintOption(rules_.DocPrintOption);
        parm.exec();
        // Returns the tab bar to its first tab once the parameters window is closed.
        searchBar_->SelectTab(0);
        break;
      }
      default:
        break;
    }
    RefreshButtons();
  });
  busy_ = false;
  Edit_search->setFocus();
}

void Tfrm_zlst::pickRecentKey(const QString& key) {
  // Ignored while an action runs; otherwise the recent key is searched for and the first row made
  // current.
  if (busy_) return;
  RunAction([this, key] {
    Grid_master->SetFieldTitleColor(rules_.SearchColumn, Grid_master->FixedColor());
    Grid_master->SetFieldTitleColor(QString(), kYellow);
    search_->SearchRecentKey(key, CheckUpperCase->isChecked(), FormLanguage());
    if (master()->RecordCount() > 0) master()->First();
    RefreshButtons();
  });
  Edit_search->setFocus();
}

void Tfrm_zlst::SetLookupSearch(const QString& text) {
  searchBar_->SetSearchText(text);
  // Empty text runs no search.
  if (!text.isEmpty()) SetLstStatus(TZlstAction::QuickSearch);
}

// ---- Export ------------------------------------------------------------------------

void Tfrm_zlst::ExportHtml() {
  // An empty list only shows a status message; no file is written.
  if (!master() || !master()->HasRows()) {
    SetStatusText(0, rules_.Text("empty_export"));
    return;
  }
  const TZlstExportTable t = TZlstRules::ExportTable(*master(), masterLayout_, windowTitle());
  const QString path = rules_.HtmlExportPath();
  // The folder is created when missing and the file is overwritten. Failing to open it throws with
  // the system's error text.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw zsub::UserError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + f.errorString());
  f.write(TZlstRules::ExportHtml(t).toUtf8());
  f.close();
  // The master is moved back to its first row before the file is opened.
  master()->First();
  kvexport::OpenFile(path);
}

void Tfrm_zlst::ExportXlsx(const QString& path) {
  if (!master() || !master()->HasRows()) {
    SetStatusText(0, rules_.Text("empty_export"));
    return;
  }
  QString error;
  if (!kvexport::WriteXlsx(TZlstRules::ExportTable(*master(), masterLayout_, windowTitle()), path, &error))
    throw zsub::UserError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + error);
  // The written path is shown in the status bar.
  SetStatusText(0, path);
}

void Tfrm_zlst::exportXlsxClicked() {
  // The suggested name is the program ID + ".xlsx" in the report temp folder. A set chooser
  // replaces the file dialog, and an empty path, as on cancel, does nothing.
  const QString suggested = QDir(MLglobal().RptTempPath()).filePath(rules_.ProgramId() + QStringLiteral(".xlsx"));
  const QString path = Chooser() ? Chooser()(suggested)
                                 : QFileDialog::getSaveFileName(this, QString(), suggested,
                                                                QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  ExportXlsx(path);
}

// ---- Keys and closing -------------------------------------------------------------------

bool Tfrm_zlst::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed on the application, so it sees every key press of every widget. It
  // acts only when the watched widget is the key's first receiver and lies in this window, so each
  // key is handled once and keys of other windows pass through. Returning true consumes the key.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // The key's first receiver: the focused control, or the window itself
    // when nothing has the focus (after a box closed, say).
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!first) first = focusWidget() ? focusWidget() : this;
    if (watched == first && static_cast<QWidget*>(watched)->window() == this) {
      auto* ke = static_cast<QKeyEvent*>(event);
      const TZlstAction a = TZlstRules::ActionForKey(ke->key(), ke->modifiers(), btn_ok->isVisibleTo(this));
      if (a != TZlstAction::None) {
        SetLstStatus(a);
        return true;
      }
      // Up and down move through the list from the search box too, where
      // every action leaves the focus.
      if (watched == Edit_search && TZlstRules::MovesThroughList(ke->key(), ke->modifiers()) &&
          Grid_master->model()->rowCount() > 0) {
        QApplication::sendEvent(Grid_master, event);
        return true;
      }
    }
  }
  return Tfrm_zform::eventFilter(watched, event);
}

void Tfrm_zlst::reject() {
  // Esc and other rejects are ignored while an action runs; closeEvent below refuses to close for
  // the same reason.
  if (busy_) return;
  Tfrm_zform::reject();
}

void Tfrm_zlst::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  Tfrm_zform::closeEvent(event);
}

// ---- Lookup through a list ------------------------------------------------------------

bool LookupByList(const QString& caption, const QString& programId, const QString& lookupColumn, QLineEdit* edit,
                  const QString& filter, QWidget* parent) {
  Tzdm_master* dm = Tzdm_master::Instance();
  if (!dm) throw zsub::UserError(TZlstRules::Texts().Get("no_master", SessionLanguage()));
  // The cloned datasets are declared before the window, so the window is destroyed first and its
  // destructor closes them while they still exist.
  std::unique_ptr<TdbOClientDataset> master(CloneDataset(dm->cds_LookupMasterList));
  std::unique_ptr<TdbOClientDataset> detail(CloneDataset(dm->cds_LookupDetailList));
  for (TdbOClientDataset* d : {master.get(), detail.get()}) {
    // Each clone reports request errors through HandleRequestError and uses the data module's
    // connection when it has none of its own.
    d->OnDataDone = HandleRequestError;
    if (!d->ClientConnection) d->ClientConnection = dm->client_connection;
  }
  Tfrm_zlstcomp comp;
  comp.ResetProperties();
  comp.LstForm->Caption = caption;
  comp.Pgm->LstFormPgmID = programId;
  comp.MasterData->DataSet = master.get();
  // With no filter, "1=2" opens the list with no rows until a search is made.
  comp.MasterData->FilterString = filter.isEmpty() ? QStringLiteral("1=2") : filter;
  comp.DetailData->DataSet = detail.get();
  comp.LookupMode = true;
  comp.LookupField = lookupColumn;

  std::unique_ptr<Tfrm_zlst> w;
  {
    zsub::BusyCursor busy;
    // The window's parent is the given parent, else the edit's window, else none.
    w = std::make_unique<Tfrm_zlst>(&comp, parent ? parent : (edit ? edit->window() : nullptr));
  }
  w->SetLookupSearch(edit ? edit->text() : QString());
  if (w->exec() != QDialog::Accepted) return false;
  if (edit) {
    edit->setFocus();
    // A picked value is the user's edit: bound fields take it like typed text.
    if (!edit->isReadOnly() && edit->text() != w->GetLookupResult()) {
      edit->setText(w->GetLookupResult());
      emit edit->textEdited(edit->text());
    }
  }
  return true;
}
