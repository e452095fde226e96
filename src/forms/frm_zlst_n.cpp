/*
 * Builds and runs the list window that shows a master grid over a detail grid, with a search bar,
 * three request tabs and a one-row footer of totals under the detail. The constructor only builds
 * controls and texts. SetupList then binds the datasets that rules_ prepares for PgmID, lays out
 * both grids and hooks the master's row changes to loadDetail and syncFooter. Every button,
 * double-click and function key goes through RunButton: it checks the rights that RefreshButtons
 * copied into buttons_, runs the action inside RunAction and hands the focus back to the master
 * grid. Until SetupList has filled buttons_, RunButton ignores every press.
 */
#include "forms/frm_zlst_n.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/kvfields.h"
#include "forms/qvdbgrid.h"
#include "forms/zlst_rules.h"
#include "forms/zregistry.h"
#include "reports/frm_rptsel.h"

namespace {
// Every column of the JOBCASE_N detail is right-aligned, text included.
class RightAligned : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base fills the option first, including any alignment the model asks for; setting the
  // alignment afterwards overrides it for every cell.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  }
};

// Toolbar buttons never take the focus and never become the default button, so Enter in the search
// box reaches FormKeyDown instead of clicking one. Their width is capped at 56.
QPushButton* NewButton(QWidget* parent, const char* name, QLayout* layout) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMaximumWidth(56);
  layout->addWidget(b);
  return b;
}
}  // namespace

namespace {
// The window lives long: messages go to the UI installed when they are shown.
KvContext CurrentUiContext() {
  KvContext c = KvContext::Framework();
  // The ui pointer is cleared, so the rules keep no UI taken at construction time.
  c.ui = nullptr;
  return c;
}
}  // namespace

Tfrm_zlst_n::Tfrm_zlst_n(QWidget* parent)
    : Tfrm_zsimple(parent, QStringLiteral("ZLST_N")), rules_(CurrentUiContext()) {
  setObjectName(QStringLiteral("frm_zlst_n"));
  buildControls();
  SetEnableOKBtn(false);
  ApplyTexts();
}

// Each grid is unbound from its dataset before the window's children are destroyed.
Tfrm_zlst_n::~Tfrm_zlst_n() {
  if (Grid_master) Grid_master->SetDataset(nullptr);
  if (Grid_detail) Grid_detail->SetDataset(nullptr);
}

void Tfrm_zlst_n::buildControls() {
  // Toolbar: the function buttons before the base's ok and exit.
  auto* bar = static_cast<QHBoxLayout*>(Panel_toolbar->layout());
  auto* fn = new QHBoxLayout;
  fn->setSpacing(1);
  btn_help = NewButton(Panel_toolbar, "btn_help", fn);
  btn_new = NewButton(Panel_toolbar, "btn_new", fn);
  btn_edit = NewButton(Panel_toolbar, "btn_edit", fn);
  btn_del = NewButton(Panel_toolbar, "btn_del", fn);
  btn_chgstatus = NewButton(Panel_toolbar, "btn_chgstatus", fn);
  btn_view = NewButton(Panel_toolbar, "btn_view", fn);
  btn_copy = NewButton(Panel_toolbar, "btn_copy", fn);
  btn_report = NewButton(Panel_toolbar, "btn_report", fn);
  btn_F9 = NewButton(Panel_toolbar, "btn_F9", fn);
  btn_F10 = NewButton(Panel_toolbar, "btn_F10", fn);
  btn_F11 = NewButton(Panel_toolbar, "btn_F11", fn);
  btn_F12 = NewButton(Panel_toolbar, "btn_F12", fn);
  // Inserting at index 0 puts the function buttons ahead of the base's ok and exit buttons.
  bar->insertLayout(0, fn);

  QWidget* area = ClientArea();
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);

  Panel_search = new QFrame(area);
  Panel_search->setObjectName(QStringLiteral("Panel_search"));
  auto* s = new QHBoxLayout(Panel_search);
  s->setContentsMargins(0, 0, 0, 0);
  lbl_search = new QLabel(Panel_search);
  lbl_search->setObjectName(QStringLiteral("lbl_search"));
  s->addWidget(lbl_search);
  Edit_search = new QLineEdit(Panel_search);
  Edit_search->setObjectName(QStringLiteral("Edit_search"));
  s->addWidget(Edit_search, 1);
  btn_quicksearch = new QPushButton(Panel_search);
  btn_quicksearch->setObjectName(QStringLiteral("btn_quicksearch"));
  btn_quicksearch->setAutoDefault(false);
  btn_quicksearch->setFocusPolicy(Qt::NoFocus);
  s->addWidget(btn_quicksearch);
  GroupMatch = new QFrame(Panel_search);
  GroupMatch->setObjectName(QStringLiteral("GroupMatch"));
  auto* g = new QHBoxLayout(GroupMatch);
  g->setContentsMargins(4, 0, 4, 0);
  rb_anywhere = new QRadioButton(GroupMatch);
  rb_anywhere->setObjectName(QStringLiteral("rb_anywhere"));
  rb_begin = new QRadioButton(GroupMatch);
  rb_begin->setObjectName(QStringLiteral("rb_begin"));
  rb_exactly = new QRadioButton(GroupMatch);
  rb_exactly->setObjectName(QStringLiteral("rb_exactly"));
  for (QRadioButton* r : {rb_anywhere, rb_begin, rb_exactly}) g->addWidget(r);
  // Anywhere is the default match mode; quickSearch also falls back to it whenever neither of the
  // other two buttons is checked.
  rb_anywhere->setChecked(true);
  s->addWidget(GroupMatch);
  lbl_upper = new QLabel(Panel_search);
  lbl_upper->setObjectName(QStringLiteral("lbl_upper"));
  s->addWidget(lbl_upper);
  CheckUpperCase = new QCheckBox(Panel_search);
  CheckUpperCase->setObjectName(QStringLiteral("CheckUpperCase"));
  // Checked by default, so quickSearch upper-cases the search text unless the user clears this
  // box.
  CheckUpperCase->setChecked(true);
  s->addWidget(CheckUpperCase);
  v->addWidget(Panel_search);

  RequestTabControl = new QTabBar(area);
  RequestTabControl->setObjectName(QStringLiteral("RequestTabControl"));
  RequestTabControl->setFocusPolicy(Qt::NoFocus);
  RequestTabControl->setExpanding(false);
  // The three tabs start with no text; showTabs fills in their captions and chooses the current
  // one.
  for (int i = 0; i < 3; ++i) RequestTabControl->addTab(QString());
  v->addWidget(RequestTabControl);

  auto* split = new QSplitter(Qt::Vertical, area);
  Grid_master = new TQVDBGrid(split);
  Grid_master->setObjectName(QStringLiteral("Grid_master"));
  Grid_master->UseListDesign();
  auto* lower = new QWidget(split);
  auto* lv = new QVBoxLayout(lower);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(0);
  Grid_detail = new TQVDBGrid(lower);
  Grid_detail->setObjectName(QStringLiteral("Grid_detail"));
  Grid_detail->UseListDesign();
  lv->addWidget(Grid_detail, 1);
  Grid_footer = new QTableWidget(1, 0, lower);
  Grid_footer->setObjectName(QStringLiteral("Grid_footer"));
  Grid_footer->horizontalHeader()->hide();
  Grid_footer->verticalHeader()->hide();
  Grid_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_footer->setFocusPolicy(Qt::NoFocus);
  Grid_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Sized to exactly one row plus the top and bottom frame, because the footer only ever holds the
  // totals row.
  Grid_footer->setFixedHeight(Grid_footer->verticalHeader()->defaultSectionSize() + 2 * Grid_footer->frameWidth());
  lv->addWidget(Grid_footer);
  // The master gets three fifths of the height and the detail-plus-footer area gets two fifths.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  v->addWidget(split, 1);
  resize(800, 547);

  const std::pair<QPushButton*, TZlstNButton> map[] = {
      {btn_help, TZlstNButton::Help},     {btn_new, TZlstNButton::New},   {btn_edit, TZlstNButton::Edit},
      {btn_del, TZlstNButton::Del},       {btn_chgstatus, TZlstNButton::ChgStatus},
      {btn_view, TZlstNButton::View},     {btn_copy, TZlstNButton::Copy}, {btn_report, TZlstNButton::Report},
      {btn_F9, TZlstNButton::F9},         {btn_F10, TZlstNButton::F10},   {btn_F11, TZlstNButton::F11},
      {btn_F12, TZlstNButton::F12}};
  for (const auto& [b, which] : map) {
    // The binding is copied into a plain variable because structured bindings cannot be captured
    // by a lambda before C++20.
    const TZlstNButton w = which;
    connect(b, &QPushButton::clicked, this, [this, w] { RunButton(w); });
  }
  connect(btn_quicksearch, &QPushButton::clicked, this, [this] { RunAction([this] { quickSearch(); }); });
  // quietTabs_ is set while showTabs changes tab text and index from code, so those changes do not
  // run chooseTab again.
  connect(RequestTabControl, &QTabBar::currentChanged, this, [this](int i) {
    if (!quietTabs_) chooseTab(i);
  });
  // A double-click behaves like the View button, so it follows the same rights check in RunButton.
  connect(Grid_master, &QAbstractItemView::doubleClicked, this, [this] { RunButton(TZlstNButton::View); });
  // A title click sorts the rows in memory (the grid), makes its column the
  // search column and searches.
  connect(Grid_master, &TQVDBGrid::TitleClick, this, [this](const QString& field) {
    rules_.SetSearchColumn(field);
    RunAction([this] { quickSearch(); });
    Edit_search->setFocus();
  });
  // Clicking a match option or the upper-case box sends the focus back to the search box, so
  // typing can continue.
  for (QWidget* w : {static_cast<QWidget*>(rb_anywhere), static_cast<QWidget*>(rb_begin),
                     static_cast<QWidget*>(rb_exactly), static_cast<QWidget*>(CheckUpperCase)})
    connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, Edit_search,
            [this] { Edit_search->setFocus(); });
  connect(Grid_detail->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int col, int, int width) {
            // The bounds check covers the moment before syncFooter has given the footer as many
            // columns as the detail has.
            if (col < Grid_footer->columnCount()) Grid_footer->setColumnWidth(col, width);
          });
  // Both footer scrollbars are hidden, but the footer still scrolls from code, which keeps its
  // totals under the detail columns.
  connect(Grid_detail->horizontalScrollBar(), &QScrollBar::valueChanged, Grid_footer->horizontalScrollBar(),
          &QScrollBar::setValue);
}

void Tfrm_zlst_n::ApplyTexts() {
  Tfrm_zsimple::ApplyTexts();
  const KvTextTable& t = TZlstNRules::Texts();
  const QString lang = QStringLiteral("C");
  // Texts are looked up by each widget's object name in language "C"; an entry named "<name>.hint"
  // becomes that widget's tooltip.
  for (QWidget* w : findChildren<QWidget*>()) {
    const QByteArray name = w->objectName().toLatin1();
    if (name.isEmpty()) continue;
    if (t.Has(name.constData())) {
      const QString text = t.Get(name.constData(), lang);
      if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
      else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    }
    const QByteArray hint = name + ".hint";
    if (t.Has(hint.constData())) w->setToolTip(t.Get(hint.constData(), lang));
  }
  // The F-buttons show their own names without the prefix: "btn_F9".mid(4) gives "F9".
  for (QPushButton* b : {btn_F9, btn_F10, btn_F11, btn_F12}) b->setText(b->objectName().mid(4));
  showTabs();
  // Skipped before SetupList, because RefreshButtons indexes buttons_ and may replace the captions
  // just set.
  if (!buttons_.isEmpty()) RefreshButtons();
}

void Tfrm_zlst_n::showTabs() {
  quietTabs_ = true;
  // Tab 2 takes its caption from the rules' sort setting, and the current tab is restored from
  // LastTabIndex.
  RequestTabControl->setTabText(0, TZlstNRules::Text("tab_na"));
  RequestTabControl->setTabText(1, TZlstNRules::Text("tab_all"));
  RequestTabControl->setTabText(2, rules_.SortCaption);
  RequestTabControl->setCurrentIndex(rules_.LastTabIndex);
  quietTabs_ = false;
}

// ---- Set-up --------------------------------------------------------------------------

void Tfrm_zlst_n::SetupList() {
  SetStatusText(LastPanel(), PgmID);
  rules_.SetupList(PgmID);
  const TZlstNParams& p = rules_.Params();
  SetDesignCaption(p.caption);
  DecorateCaption();

  TdbOClientDataset* m = rules_.Master();
  Grid_master->SetDataset(m);
  Grid_master->Model()->SyncCurrentRow(Grid_master);
  // When the rules provide a display table the detail grid shows it; otherwise it shows the detail
  // dataset itself.
  TdbOClientDataset* shown = rules_.DisplayTable() ? rules_.DisplayTable() : rules_.Detail();
  Grid_detail->SetDataset(shown);
  Grid_detail->Model()->SyncCurrentRow(Grid_detail);
  layoutGrid(Grid_master, p.masterView, p.masterGrid, p.masterOrderBy);
  layoutGrid(Grid_detail, p.detailView, p.detailGrid, p.detailOrderBy);
  // Only JOBCASE_N has totals to show under its detail.
  Grid_footer->setVisible(rules_.DisplayTable() != nullptr);
  if (rules_.DisplayTable()) {
    // Both the scrolling view and the frozen-column view need their own delegate for every column
    // to be right-aligned.
    Grid_detail->setItemDelegate(new RightAligned(Grid_detail));
    Grid_detail->FrozenView()->setItemDelegate(new RightAligned(Grid_detail->FrozenView()));
  }
  // A change of master row reloads the detail inside RunAction, so it shares RunAction's handling
  // with the user's actions.
  connect(m, &TdbOClientDataset::CurrentChanged, this, [this] { RunAction([this] { loadDetail(); }); });
  // Each reload of the master refreshes the rights in the buttons and refits the column widths.
  connect(m, &TdbOClientDataset::DataReset, this, [this] {
    RefreshButtons();
    Grid_master->FitColumnsToContents();
  });
  connect(shown, &TdbOClientDataset::DataReset, this, [this] {
    Grid_detail->FitColumnsToContents();
    syncFooter();
  });
  showTabs();
  // Loads the detail of the starting row, since no CurrentChanged signal has fired yet.
  loadDetail();
}

void Tfrm_zlst_n::layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy) {
  const TZlstLayout l = TZlstRules::LayoutGridColumns(view, titles, orderBy);
  // When the layout says to keep the columns, the grid's existing columns stay as they are and
  // only the colours and frozen count below are applied.
  if (!l.keepColumns) {
    grid->ClearColumns();
    for (const TZlstColumn& c : l.columns) grid->AddColumn(c.field, c.title, c.width, c.visible);
  }
  grid->SetTitleColor(grid->FixedColor());
  // The title of the column named by orderBy is shown in yellow to mark the sort column.
  grid->SetFieldTitleColor(orderBy, QColor(Qt::yellow));
  // One column stays frozen while the rest scroll horizontally.
  grid->SetFixedCols(1);
}

void Tfrm_zlst_n::loadDetail() {
  rules_.LoadDetail();
  syncFooter();
}

void Tfrm_zlst_n::syncFooter() {
  KvDatasetModel* model = Grid_detail->Model();
  const int n = model->columnCount();
  Grid_footer->setColumnCount(n);
  // Totals are computed from the detail dataset even when a separate display table is shown;
  // without a display table every footer cell is empty.
  const QHash<QString, QString> totals =
      rules_.DisplayTable() ? TZlstNRules::FooterTotals(*rules_.Detail()) : QHash<QString, QString>();
  for (int c = 0; c < n; ++c) {
    // Totals are keyed by lower-case field name: for field "AMOUNT" the value stored under
    // "amount" is shown, and a column with no total gets an empty cell.
    auto* item = new QTableWidgetItem(totals.value(model->FieldName(c).toLower()));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Grid_footer->setItem(0, c, item);
    // The footer copies each detail column's width and hidden state so every total lines up under
    // its column.
    Grid_footer->setColumnWidth(c, Grid_detail->columnWidth(c));
    Grid_footer->setColumnHidden(c, Grid_detail->isColumnHidden(c));
  }
}

// ---- Buttons ---------------------------------------------------------------------------

QPushButton* Tfrm_zlst_n::Button(TZlstNButton b) const {
  switch (b) {
    case TZlstNButton::Help: return btn_help;
    case TZlstNButton::New: return btn_new;
    case TZlstNButton::Edit: return btn_edit;
    case TZlstNButton::Del: return btn_del;
    case TZlstNButton::ChgStatus: return btn_chgstatus;
    case TZlstNButton::View: return btn_view;
    case TZlstNButton::Copy: return btn_copy;
    case TZlstNButton::Report: return btn_report;
    case TZlstNButton::F9: return btn_F9;
    case TZlstNButton::F10: return btn_F10;
    case TZlstNButton::F11: return btn_F11;
    case TZlstNButton::F12: return btn_F12;
    // The Count sentinel falls through to return nullptr, which RefreshButtons skips.
    case TZlstNButton::Exit: return btn_exit;
    case TZlstNButton::Count: break;
  }
  return nullptr;
}

void Tfrm_zlst_n::RefreshButtons() {
  // buttons_ is indexed by the TZlstNButton value, so it must hold at least Count entries in enum
  // order.
  buttons_ = rules_.CurrentButtonStates();
  for (int i = 0; i < int(TZlstNButton::Count); ++i) {
    QPushButton* b = Button(TZlstNButton(i));
    if (!b) continue;
    b->setEnabled(buttons_[i].enabled);
    // setHint separates "keep the tooltip" from "set it", so an empty hint can also clear the
    // tooltip.
    if (buttons_[i].setHint) b->setToolTip(buttons_[i].hint);
    // An empty caption keeps the button's current text.
    if (!buttons_[i].caption.isEmpty()) b->setText(buttons_[i].caption);
  }
}

void Tfrm_zlst_n::RunButton(TZlstNButton b) {
  // Presses before SetupList (buttons_ still empty) and presses on disabled buttons are dropped.
  if (int(b) >= buttons_.size() || !buttons_[int(b)].enabled) return;
  RunAction([this, b] { doButton(b); });
  // The focus is not taken back after Exit.
  if (b != TZlstNButton::Exit) focusGrid();
}

void Tfrm_zlst_n::focusGrid() {
  // Message boxes and the program's window take the activation with them:
  // the keys go back to the list's rows.
  if (!isVisible()) return;
  activateWindow();
  Grid_master->setFocus(Qt::OtherFocusReason);
}

void Tfrm_zlst_n::doButton(TZlstNButton b) {
  switch (b) {
    // Entry modes are passed as numbers: 0 for new, 1 for edit, 2 for view.
    case TZlstNButton::New: OpenChildWindow(0, btn_new); return;
    case TZlstNButton::Edit: OpenChildWindow(1, btn_edit); return;
    case TZlstNButton::View: OpenChildWindow(2, btn_view); return;
    case TZlstNButton::Del: rules_.Delete(); return;
    case TZlstNButton::ChgStatus: rules_.ChangeStatus(); return;
    case TZlstNButton::Report: {
      const QString key = rules_.PrintKey();
      // The report form name is trimmed and printed on the key that rules_.PrintKey supplies.
      RunReport(rules_.Params().reportForm.trimmed(), key, 0, false, this);
      return;
    }
    case TZlstNButton::Exit: btn_exitClick(); return;
    // Help, copy and F9 to F12 only follow the rights here.
    default: return;
  }
}

void Tfrm_zlst_n::OpenChildWindow(int mode, QPushButton* used) {
  const QString cls = rules_.ChildWindowClass();
  kvforms::TWindowRegistry& registry = kvforms::TWindowRegistry::Instance();
  // A blank child form name or an unregistered window class both end in the same user error.
  if (rules_.Params().childForm.trimmed().isEmpty() || !registry.IsRegistered(cls))
    throw zsub::UserError(rules_.NoChildWindowText());
  QPointer<Tfrm_zsimple> child;
  // The guard deletes the child if anything between here and the end throws. After the explicit
  // delete below, the QPointer is null, so the guard's delete does nothing.
  struct Free {
    QPointer<Tfrm_zsimple>& w;
    ~Free() { delete w.data(); }
  } free{child};
  {
    // The busy cursor covers only creating and setting up the child, not the time it is shown with
    // exec.
    zsub::BusyCursor busy;
    QDialog* d = registry.Create(cls, this);
    child = qobject_cast<Tfrm_zsimple*>(d);
    if (!child) {
      // A created dialog that is not a Tfrm_zsimple is deleted here because the guard does not
      // track it.
      delete d;
      throw zsub::UserError(rules_.NoChildWindowText());
    }
    // The child's title is the list title followed by the tooltip of the button that opened it.
    child->setWindowTitle(windowTitle() + QStringLiteral(" - ") + (used ? used->toolTip() : QString()));
    // The child opens on the keyno of the current master row.
    child->EntryKeyNo = rules_.MasterValue(QStringLiteral("keyno"));
    child->EntryMode = mode;
    child->SetupScreen();
  }
  child->exec();
  // If the child was destroyed while open, the QPointer is null and an empty key is passed on.
  const QString key = child ? child->EntryKeyNo : QString();
  delete child.data();
  // The rules get the key the child ended with, then the buttons re-read the rights for the rows
  // that result.
  rules_.AfterChildWindow(key);
  RefreshButtons();
}

// ---- Search and tabs ----------------------------------------------------------------------

void Tfrm_zlst_n::quickSearch() {
  // The box is rewritten with the normalised text; when that text is empty nothing is searched.
  const QString text = TZlstNRules::SearchBoxText(Edit_search->text(), false);
  Edit_search->setText(text);
  if (text.isEmpty()) return;
  // The box shows the upper-cased text, and that exact text is what gets searched.
  if (CheckUpperCase->isChecked()) Edit_search->setText(text.toUpper());
  const kvlist::TMatchMode match = rb_begin->isChecked()     ? kvlist::TMatchMode::Begin
                                   : rb_exactly->isChecked() ? kvlist::TMatchMode::Exactly
                                                             : kvlist::TMatchMode::Anywhere;
  rules_.QuickSearch(Edit_search->text(), match);
}

void Tfrm_zlst_n::chooseTab(int index) {
  RunAction([this, index] {
    // The guard re-runs showTabs even when ChooseTab throws, so the tab bar always returns to the
    // rules' caption and LastTabIndex.
    struct Show {
      Tfrm_zlst_n* w;
      ~Show() { w->showTabs(); }
    } show{this};
    rules_.ChooseTab(index);
  });
  Edit_search->setFocus();
}

// ---- Keys ------------------------------------------------------------------------------------

void Tfrm_zlst_n::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  static const std::pair<int, TZlstNButton> fkeys[] = {
      {Qt::Key_F2, TZlstNButton::New},   {Qt::Key_F3, TZlstNButton::Edit},  {Qt::Key_F4, TZlstNButton::Del},
      {Qt::Key_F5, TZlstNButton::ChgStatus}, {Qt::Key_F6, TZlstNButton::View}, {Qt::Key_F7, TZlstNButton::Copy},
      {Qt::Key_F8, TZlstNButton::Report}, {Qt::Key_F9, TZlstNButton::F9},   {Qt::Key_F10, TZlstNButton::F10},
      {Qt::Key_F11, TZlstNButton::F11},  {Qt::Key_F12, TZlstNButton::F12}};
  // Setting key to 0 marks the key as handled; F2 to F12 act exactly like their buttons, rights
  // check included.
  for (const auto& [k, b] : fkeys)
    if (key == k) {
      key = 0;
      RunButton(b);
      return;
    }
  switch (key) {
    // Esc leaves the list as the exit button does; Ctrl+Enter does nothing.
    case Qt::Key_Escape:
      key = 0;
      RunAction([this] { btn_exitClick(); });
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = 0;
      // Enter searches only when a search column has been chosen, for example by a title click.
      if (!(shift & Qt::ControlModifier) && !rules_.SearchColumn.isEmpty())
        RunAction([this] { quickSearch(); });
      return;
    // Ctrl+F moves to the search box and selects its text so the next typing replaces it; without
    // Ctrl the key is left untouched.
    case Qt::Key_F:
      if (shift & Qt::ControlModifier) {
        key = 0;
        Edit_search->setFocus();
        Edit_search->selectAll();
      }
      return;
    default:
      // All other keys go to the base handler unchanged.
      HandleKey(key, shift);
  }
}
