/*
 * Base of the document windows. The constructor builds a header frame, a list page and a detail
 * page, and then applies their captions. The opener calls SetupScreen, which opens the rules,
 * binds the line grid and the derived window's controls, and aligns page and buttons with the
 * rules' state. Every line command goes through RunAction to a rules step, and then syncPage shows
 * the page the rules' DetailOpen calls for. FormKeyDown maps Esc, Ctrl+Enter and F2/F3/F4/F6 to
 * these commands. BindEdit links line edits to dataset fields with formatting and validators, and
 * focusingField turns a rules refusal that names a column into focus on that column's control.
 */
#include "trading/frm_docform.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CommonPgm/kvfieldkind.h"
#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtlmas.h"
#include "forms/kvfields.h"
#include "forms/qvdbgrid.h"
#include "forms/qveditors.h"
#include "forms/zlst_rules.h"
#include "shell/kvsession.h"

namespace {
// Property name that marks a line edit to be selected whole when clicked into; BindEdit sets it
// and eventFilter reads it.
const char* const kSelectWhole = "kvSelectWhole";
const KvTextTable kTexts = {
    {"btn_ok", "Ctrl+Enter - 全部保存并关闭", ""},
    {"btn_exit", "Esc - 全部取消并退出", ""},
    {"tab_list", "列表", ""},
    {"tab_detail", "明细", ""},
    {"btn_new", "新增", ""},
    {"btn_edit", "修改", ""},
    {"btn_del", "删除", ""},
    {"btn_view", "浏览", ""},
    {"btn_lineok", "确定", ""},
    {"btn_linecancel", "取消", ""},
    {"detail_open", "请先 确定 或 取消 明细操作 !", ""},
    {"ask_close", "你确定要关闭窗口吗?", ""},
};
// Trading document windows speak Chinese only.
QString T(const char* key) { return kTexts.Get(key, QStringLiteral("C")); }

// Tab focus only, so a mouse click on the button leaves focus where it was; not default, so Enter
// does not press it.
QPushButton* button(QWidget* parent, const char* name, QLayout* layout) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  b->setDefault(false);
  b->setFocusPolicy(Qt::TabFocus);
  layout->addWidget(b);
  return b;
}
}  // namespace

// Captions are applied only after buildControls, because ApplyTexts writes into the buttons it
// creates.
TKvDocForm::TKvDocForm(QWidget* parent, const QString& unitName) : Tfrm_zsimple(parent, unitName) {
  buildControls();
  ApplyTexts();
}

TKvDocForm::~TKvDocForm() = default;

void TKvDocForm::buildControls() {
  // Everything is laid out inside the base window's client area: the header on top and the page
  // control taking the rest.
  auto* root = new QVBoxLayout(ClientArea());
  root->setContentsMargins(2, 2, 2, 2);
  Panel_header = new QFrame(ClientArea());
  Panel_header->setObjectName(QStringLiteral("Panel_header"));
  Panel_header->setFrameShape(QFrame::StyledPanel);
  root->addWidget(Panel_header);

  PageControl = new QTabWidget(ClientArea());
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // The form filters the tab bar's events (see eventFilter), and the tab bar never takes focus, so
  // the keyboard cannot switch tabs either.
  PageControl->tabBar()->installEventFilter(this);
  PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
  root->addWidget(PageControl, 1);

  TabList = new QWidget(PageControl);
  TabList->setObjectName(QStringLiteral("TabList"));
  auto* list = new QVBoxLayout(TabList);
  Panel_linebuttons = new QFrame(TabList);
  Panel_linebuttons->setObjectName(QStringLiteral("Panel_linebuttons"));
  auto* lb = new QHBoxLayout(Panel_linebuttons);
  lb->setContentsMargins(0, 0, 0, 0);
  btn_new = button(Panel_linebuttons, "btn_new", lb);
  btn_edit = button(Panel_linebuttons, "btn_edit", lb);
  btn_del = button(Panel_linebuttons, "btn_del", lb);
  btn_view = button(Panel_linebuttons, "btn_view", lb);
  // The stretch follows the four buttons, so buttons inserted after 浏览, as Attach does, stay at
  // the left.
  lb->addStretch(1);
  list->addWidget(Panel_linebuttons);
  Grid_lines = new TQVDBGrid(TabList);
  Grid_lines->setObjectName(QStringLiteral("Grid_lines"));
  Grid_lines->UseListDesign();
  list->addWidget(Grid_lines, 1);
  // The list page is added first and the detail page second; extra pages from AddPage come after
  // both.
  PageControl->addTab(TabList, T("tab_list"));

  TabDetail = new QWidget(PageControl);
  TabDetail->setObjectName(QStringLiteral("TabDetail"));
  auto* detail = new QVBoxLayout(TabDetail);
  auto* db = new QHBoxLayout;
  btn_lineok = button(TabDetail, "btn_lineok", db);
  btn_linecancel = button(TabDetail, "btn_linecancel", db);
  db->addStretch(1);
  detail->addLayout(db);
  Panel_detail = new QFrame(TabDetail);
  Panel_detail->setObjectName(QStringLiteral("Panel_detail"));
  detail->addWidget(Panel_detail, 1);
  PageControl->addTab(TabDetail, T("tab_detail"));

  // Each button runs its command through RunAction, and each command ends in syncPage.
  connect(btn_new, &QPushButton::clicked, this, [this] { RunAction([this] { NewLineClick(); }); });
  connect(btn_edit, &QPushButton::clicked, this, [this] { RunAction([this] { EditLineClick(); }); });
  connect(btn_del, &QPushButton::clicked, this, [this] { RunAction([this] { DeleteLineClick(); }); });
  connect(btn_view, &QPushButton::clicked, this, [this] { RunAction([this] { ViewLineClick(); }); });
  connect(btn_lineok, &QPushButton::clicked, this, [this] { RunAction([this] { ConfirmLineClick(); }); });
  connect(btn_linecancel, &QPushButton::clicked, this, [this] { RunAction([this] { CancelLineClick(); }); });
  // A double-click acts as 浏览 only while that button is enabled, so it never bypasses 浏览's enabled
  // state.
  connect(Grid_lines, &QAbstractItemView::doubleClicked, this, [this] {
    if (btn_view->isEnabled()) RunAction([this] { ViewLineClick(); });
  });
}

void TKvDocForm::ApplyTexts() {
  Tfrm_zsimple::ApplyTexts();
  if (!PageControl) return;  // the base applies its texts before the controls exist
  btn_ok->setText(T("btn_ok"));
  btn_exit->setText(T("btn_exit"));
  // The key suffixes match the list-page shortcuts in FormKeyDown.
  btn_new->setText(T("btn_new") + QStringLiteral(" F2"));
  btn_edit->setText(T("btn_edit") + QStringLiteral(" F3"));
  btn_del->setText(T("btn_del") + QStringLiteral(" F4"));
  btn_view->setText(T("btn_view") + QStringLiteral(" F6"));
  btn_lineok->setText(T("btn_lineok"));
  btn_linecancel->setText(T("btn_linecancel"));
}

// ---------------------------------------------------------------- set-up

void TKvDocForm::SetupScreen() {
  TDocRules& r = Rules();
  // Rights are handed over before Open, so they are already known when the rules open.
  r.SetRights(MLglobal().PgmFunkey());
  r.Open(EntryMode, EntryKeyNo);
  // After Open, the rules' key replaces the entry key, so later steps and the opener see the
  // document that was actually opened.
  EntryKeyNo = r.KeyNo();
  Grid_lines->SetDataset(r.Lines());
  LayoutLineGrid();
  // Controls are bound only after Open, once the header and line datasets exist.
  BindControls();
  applyViewMode();
  syncPage();
  AfterLineCommand();
}

void TKvDocForm::LayoutLineGrid() {
  const TDocRules& r = Rules();
  // Columns follow the rules' view and titles for the current price setting, ordered by
  // LineOrderBy, whose title is marked yellow; the first column stays fixed.
  const TZlstLayout l =
      TZlstRules::LayoutGridColumns(r.GridView(r.PricesShown()), r.GridTitles(r.PricesShown()), r.LineOrderBy());
  Grid_lines->ClearColumns();
  for (const TZlstColumn& c : l.columns) Grid_lines->AddColumn(c.field, c.title, c.width, c.visible);
  Grid_lines->SetTitleColor(Grid_lines->FixedColor());
  Grid_lines->SetFieldTitleColor(r.LineOrderBy(), QColor(Qt::yellow));
  Grid_lines->SetFixedCols(1);
}

void TKvDocForm::applyViewMode() {
  const bool view = Rules().ViewMode();
  // View mode locks the header, the detail fields and 新增; 修改 and 删除 follow through
  // RefreshLineButtons, while 浏览 is not touched.
  Panel_header->setEnabled(!view);
  Panel_detail->setEnabled(!view);
  btn_new->setEnabled(!view);
  RefreshLineButtons();
}

void TKvDocForm::RefreshLineButtons() {
  // 修改 and 删除 need both edit mode and at least one line.
  const bool lines = !Rules().ViewMode() && Rules().HasLines();
  btn_edit->setEnabled(lines);
  btn_del->setEnabled(lines);
}

// ---------------------------------------------------------------- pages

int TKvDocForm::AddPage(QWidget* page, const QString& title) { return PageControl->addTab(page, title); }

// The page has to be one of PageControl's pages, such as TabList, TabDetail or a page from
// AddPage.
void TKvDocForm::ShowPage(QWidget* page) { PageControl->setCurrentWidget(page); }

bool TKvDocForm::OnListPage() const { return PageControl->currentWidget() == TabList; }
bool TKvDocForm::OnDetailPage() const { return PageControl->currentWidget() == TabDetail; }

void TKvDocForm::syncPage() {
  // The rules decide the page: an open detail shows 明细 and anything else shows 列表.
  const bool detail = Rules().DetailOpen();
  ShowPage(detail ? TabDetail : TabList);
  // Editable only while a line is open for new or edit outside view mode; this overrides the
  // enabling that applyViewMode did.
  const bool active = detail && !Rules().ViewMode() && Rules().State() != TDocRules::LineView;
  Panel_detail->setEnabled(active);
  if (detail) ShowLineFields();
  RefreshLineButtons();
  // The grid is refitted after every command, since a line may have been added, changed or
  // removed.
  Grid_lines->FitColumnsToContents();
  AfterLineCommand();
}

bool TKvDocForm::eventFilter(QObject* watched, QEvent* event) {
  // The selection is deferred by a zero timer so it runs after Qt has handled the mouse press,
  // which would otherwise place the cursor and drop the selection.
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->property(kSelectWhole).toBool())
      QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
  // The tabs are shown, not used: only the commands switch pages.
  if (PageControl && watched == PageControl->tabBar()) {
    // Mouse press, release, double-click and wheel on the tab bar are swallowed, so none of them
    // can change the page.
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        return true;
      default:
        break;
    }
  }
  // All other events, including those of other watched objects, go to the base filter.
  return Tfrm_zsimple::eventFilter(watched, event);
}

// ---------------------------------------------------------------- line commands

void TKvDocForm::NewLineClick() {
  // Each line command only changes the rules' line state; syncPage then moves to the page and
  // button states that state calls for.
  Rules().NewLine();
  syncPage();
}

void TKvDocForm::EditLineClick() {
  Rules().EditLine();
  syncPage();
}

void TKvDocForm::ViewLineClick() {
  Rules().ViewLine();
  syncPage();
}

void TKvDocForm::DeleteLineClick() {
  Rules().DeleteLine();
  syncPage();
}

void TKvDocForm::ConfirmLineClick() {
  // Typed values reach the row first.
  ClearActiveControl();
  // Only the rules step is wrapped; when it throws, syncPage is skipped and the detail page stays
  // open with the named control focused.
  focusingField([this] { Rules().ConfirmLine(); });
  syncPage();
}

void TKvDocForm::focusingField(const std::function<void()>& step) {
  try {
    step();
  } catch (const zsub::UserError& e) {
    // A refusal that names no column is rethrown unchanged, so the caller handles it as usual.
    if (e.field().isEmpty()) throw;
    // The rules name a column; the user needs the control showing it.
    zsub::ShowMsg(e.text(), 1, QStringLiteral("C"));
    // The page on show first: a line and its header may share a column name.
    for (QWidget* area : {PageControl->currentWidget(), static_cast<QWidget*>(Panel_header)})
      for (QWidget* w : area->findChildren<QWidget*>())
        if (w->property(zsub::kDataFieldProperty).toString().compare(e.field(), Qt::CaseInsensitive) == 0 &&
            zsub::TryFocus(w))
          throw zsub::Abort();
    // Abort is thrown even when no control matched, since the message has already been shown and
    // the caller must stop.
    throw zsub::Abort();
  }
}

void TKvDocForm::CancelLineClick() {
  Rules().CancelLine();
  syncPage();
}

// ---------------------------------------------------------------- keys, save, exit

void TKvDocForm::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The page is read once, before any action, so a command that switches pages cannot change how
  // this key is handled.
  const bool detail = OnDetailPage();
  const bool ctrlEnter = (key == Qt::Key_Return || key == Qt::Key_Enter) && (shift & Qt::ControlModifier);
  // Esc on the detail page cancels the line; on any other page it goes to btn_exitClick, which
  // asks before closing.
  if (key == Qt::Key_Escape) {
    key = 0;
    if (detail)
      RunAction([this] { CancelLineClick(); });
    else
      RunAction([this] { btn_exitClick(); });
    return;
  }
  // Ctrl+Enter confirms the line on the detail page and saves on the list page, each only while
  // its button is enabled; on any other page the key is consumed and nothing runs.
  if (ctrlEnter) {
    key = 0;
    if (detail) {
      if (btn_lineok->isEnabled()) RunAction([this] { ConfirmLineClick(); });
    } else if (OnListPage() && btn_ok->isEnabled()) {
      // The active control is cleared first, so the value just typed reaches its field before the
      // save.
      ClearActiveControl();
      RunAction([this] { btn_okClick(); });
    }
    return;
  }
  // F2, F3, F4 and F6 work only on the list page, and they are consumed even while their button is
  // disabled.
  if (OnListPage()) {
    QPushButton* b = nullptr;
    if (key == Qt::Key_F2) b = btn_new;
    else if (key == Qt::Key_F3) b = btn_edit;
    else if (key == Qt::Key_F4) b = btn_del;
    else if (key == Qt::Key_F6) b = btn_view;
    if (b) {
      key = 0;
      if (b->isEnabled()) b->click();
      return;
    }
  }
  // Every key not handled above goes to the base window.
  Tfrm_zsimple::FormKeyDown(key, shift);
}

void TKvDocForm::btn_okClick() {
  // Viewing: nothing to save, no question.
  if (Rules().ViewMode()) {
    close();
    return;
  }
  Tfrm_zsimple::btn_okClick();
  // A refused save shows its message and focuses the named field; EntryKeyNo and accept are then
  // skipped.
  focusingField([this] { Rules().Save(); });
  EntryKeyNo = Rules().KeyNo();
  accept();
}

void TKvDocForm::btn_exitClick() {
  // Leaving is refused while a line is still open; otherwise the user is asked, and only on Yes
  // are the pending changes dropped and the window closed.
  if (Rules().DetailOpen()) throw zsub::UserError(T("detail_open"));
  if (zsub::ShowMsg(T("ask_close"), 2, QStringLiteral("C")) != KvUi::Yes) return;
  Rules().CancelPending();
  close();
}

// Closing the window always closes the rules.
void TKvDocForm::FormClose() { Rules().Close(); }

// ---------------------------------------------------------------- binding

void TKvDocForm::BindEdit(QLineEdit* edit, TdbOClientDataset* dataset, const QString& field, int maxLength) {
  // The link is owned by the edit. Without a dataset or field the kind stays Other, so no number
  // handling or size limit applies.
  auto* link = new KvFieldLink(edit);
  KvFieldKind kind = KvFieldKind::Other;
  if (dataset && dataset->HasField(field)) {
    const TdbOField& f = dataset->Fields()[dataset->FieldIndex(field)];
    kind = f.kind;
    if (f.kind == KvFieldKind::String && f.size > 0) edit->setMaxLength(f.size);
  }
  // An explicit maxLength overrides the size taken from a string field.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  connect(link, &KvFieldLink::Refresh, edit, [edit, link, kind] {
    const QVariant value = link->Value();
    QString text = value.toString();
    // Numbers as the line grid shows them (amounts 12.50, quantities 2.5);
    // without thousands separators where the user types.
    if (IsFloatKind(kind) && !value.isNull()) {
      // If the formatting yields something like 1,234.50, a read-only box keeps it, while an
      // editable box shows 1234.50.
      text = kvmoney::FormatForKind(kind, value);
      if (!edit->isReadOnly()) text.remove(QLatin1Char(','));
    }
    // While the user types: "1." already holds 1, and a cleared box is not
    // refilled under the cursor; keep the text as typed.
    const bool typing = IsNumericKind(kind) && edit->hasFocus() &&
                        (edit->text().isEmpty() || Tfrm_zdtlmas::EditValue(edit->text(), kind) == value);
    // The text is replaced only when it differs and the user is not typing; the blocker keeps
    // setText from emitting the edit's signals.
    if (edit->text() != text && !typing) {
      const QSignalBlocker block(edit);
      edit->setText(text);
    }
  });
  // Integers allow an optional minus and up to 18 digits; decimals allow up to 15 digits and 6
  // decimals, so "-12.345" is accepted and "1.2345678" is refused.
  if (IsIntegerKind(kind))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), edit));
  else if (IsFloatKind(kind))
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,15}(\\.\\d{0,6})?")), edit));
  // textEdited fires only for user edits, not for setText, so only typing writes back, converted
  // by EditValue for the field's kind.
  connect(edit, &QLineEdit::textEdited, edit,
          [link, kind](const QString& typed) { link->Write(Tfrm_zdtlmas::EditValue(typed, kind)); });
  // A number clicked into is taken whole, as Tab takes it: typing replaces "0.00".
  if (IsNumericKind(kind) && !edit->isReadOnly()) {
    // The property and the filter together make eventFilter select the whole text when this edit
    // is clicked into.
    edit->setProperty(kSelectWhole, true);
    edit->installEventFilter(this);
  }
  // The edit is bound last, once the Refresh handler and the validator are in place.
  link->Bind(dataset, field);
}

QGridLayout* TKvDocForm::BuildDocHeader(const QString& bookdateText, const QString& vtxnoText,
                                        const QString& remarkText) {
  // Row 0 holds the date and the number, and row 1 the remark across columns 1 to 3; column 3
  // stretches, and the grid is returned for the window's own rows.
  auto* grid = new QGridLayout(Panel_header);
  grid->addWidget(new QLabel(bookdateText, Panel_header), 0, 0);
  edt_bookdate = new TQVDBDateEdit(Panel_header);
  edt_bookdate->setObjectName(QStringLiteral("edt_bookdate"));
  grid->addWidget(edt_bookdate, 0, 1);
  grid->addWidget(new QLabel(vtxnoText, Panel_header), 0, 2);
  edt_vtxno = kvforms::ReadOnlyEdit(Panel_header, "edt_vtxno");
  grid->addWidget(edt_vtxno, 0, 3);
  grid->addWidget(new QLabel(remarkText, Panel_header), 1, 0);
  edt_remark = kvforms::NamedEdit(Panel_header, "edt_remark");
  grid->addWidget(edt_remark, 1, 1, 1, 3);
  grid->setColumnStretch(3, 1);
  return grid;
}

void TKvDocForm::BuildAmountPanel(QGridLayout* grid, int row, const QString& dtlsumText, const QString& otText,
                                  const QString& allText, const QString& paidText) {
  Panel_amount = new QFrame(Panel_header);
  Panel_amount->setObjectName(QStringLiteral("Panel_amount"));
  auto* amounts = new QHBoxLayout(Panel_amount);
  amounts->setContentsMargins(0, 0, 0, 0);
  // Read-only amount edits also take no focus, so Tab skips them.
  auto money = [&](const QString& label, const char* name, bool readOnly) {
    amounts->addWidget(new QLabel(label, Panel_amount));
    auto* e = new TQVDBCurrencyEdit(Panel_amount);
    e->setObjectName(QLatin1String(name));
    e->SetControlReadOnly(readOnly);
    if (readOnly) {
      e->setFocusPolicy(Qt::NoFocus);
      kvforms::ShowReadOnly(e);
    }
    amounts->addWidget(e);
    return e;
  };
  // Only the other-costs amount is editable; the lines' sum, total and paid amounts are shown
  // only.
  edt_dtlsumamt = money(dtlsumText, "edt_dtlsumamt", true);
  edt_otamt = money(otText, "edt_otamt", false);
  edt_allamt = money(allText, "edt_allamt", true);
  edt_paidamt = money(paidText, "edt_paidamt", true);
  grid->addWidget(Panel_amount, row, 0, 1, 4);
  // Finishing an edit of other costs makes the rules recompute the header total.
  connect(edt_otamt, &QAbstractSpinBox::editingFinished, this,
          [this] { RunAction([this] { Rules().RecalcHeaderTotal(); }); });
}

// Only controls that were built are bound; a window that never called BuildDocHeader leaves these
// pointers null.
void TKvDocForm::BindDocHeader() {
  TdbOClientDataset* h = Rules().Header();
  if (edt_bookdate) edt_bookdate->SetDataSource(h, QStringLiteral("BOOKDATE"));
  if (edt_vtxno) BindEdit(edt_vtxno, h, QStringLiteral("VTXNO"));
  if (edt_remark) BindEdit(edt_remark, h, QStringLiteral("REMARK"));
  // All four amount edits are created together with Panel_amount, so this one check covers them
  // all.
  if (!Panel_amount) return;
  edt_dtlsumamt->SetDataSource(h, QStringLiteral("DTLSUMAMT"));
  edt_otamt->SetDataSource(h, QStringLiteral("OTAMT"));
  edt_allamt->SetDataSource(h, QStringLiteral("ALLAMT"));
  edt_paidamt->SetDataSource(h, QStringLiteral("PAIDAMT"));
  // Without the price right no amount is shown anywhere.
  Panel_amount->setVisible(Rules().PricesShown());
}
