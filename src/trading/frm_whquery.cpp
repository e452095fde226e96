/*
 * Builds the warehouse query window, plus the list-report and grid helpers in `whprint` that the
 * stock windows share. The helpers lay out a one-table report, run it into the preview, and build
 * grids that can carry a one-row footer table; the footer follows the grid's column widths and
 * horizontal scroll. Tfrm_whquery puts a filter row above three tabs (summary, movements, lots),
 * each with a grid bound to a dataset owned by `rules_`. A query loads the summary; switching to
 * the movements or lots tab after a query asks the rules to show that tab's rows. Dataset resets
 * refresh the footers and the status-bar record count, and a press on a movement column picks the
 * field the movement search looks in.
 */
#include "trading/frm_whquery.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "forms/kvfields.h"
#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "reports/frm_kvpreview.h"
#include "shell/kvcontext.h"
#include "shell/kvsession.h"

namespace whprint {

using namespace kvreport;

// Every full-width element spans the printable width: paper width minus the left and right
// margins, in mm. Column x positions add up in order; with the print window's widths 40, 110 and
// 40, titles and fields start at x = 0, 40 and 150 mm. Number columns align right and the others
// align left.
KvReport ListReport(const QString& title, const QVector<Column>& columns, const QVector<KvReportField>& fields,
                    const QVector<QVariantList>& rows) {
  KvReport r;
  const double width = r.page.PageSizeMm().width() - r.page.marginsMm.left() - r.page.marginsMm.right();
  KvBand& head = r.AddBand(KvBandKind::PageHeader, 24);
  KvElement company = Text(QRectF(0, 0, width, 6), MLglobal().CompName(), Qt::AlignCenter);
  company.bold = true;
  company.fontPt = 11;
  KvElement caption = Text(QRectF(0, 7, width, 8), title, Qt::AlignCenter);
  caption.bold = true;
  caption.fontPt = 14;
  head.elements << company << caption;
  double x = 0;
  for (const Column& c : columns) {
    KvElement t = Text(QRectF(x, 17, c.widthMm, 5), c.title,
                       c.number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    t.bold = true;
    head.elements << t;
    x += c.widthMm;
  }
  // The rule at y = 23 sits under the column titles, inside the 24 mm header band.
  head.elements << Line(QPointF(0, 23), QPointF(width, 23), 0.2);

  KvBand& detail = r.AddBand(KvBandKind::Detail, 5);
  x = 0;
  // The loop stops at the shorter of the two lists. A column with no matching field still gets its
  // header title but no detail field.
  for (int i = 0; i < columns.size() && i < fields.size(); ++i) {
    const Column& c = columns[i];
    detail.elements << Field(QRectF(x, 0, c.widthMm, 5), fields[i].name, {},
                             c.number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    x += c.widthMm;
  }

  // The count printed here is rows.size() when the report is built, not a count read from any
  // dataset.
  KvBand& summary = r.AddBand(KvBandKind::Summary, 8);
  summary.elements << Line(QPointF(0, 1), QPointF(width, 1), 0.2)
                   << Text(QRectF(0, 2, 60, 5), TWhQueryRules::Text("report_count") + QString::number(rows.size()));

  KvBand& foot = r.AddBand(KvBandKind::PageFooter, 8);
  foot.elements << Text(QRectF(0, 2, 30, 5), TWhQueryRules::Text("report_printed"))
                << PrintTime(QRectF(30, 2, 50, 5), QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                << PageNofM(QRectF(width - 50, 2, 50, 5), TWhQueryRules::Text("report_page"));
  // The detail Field elements name fields[i].name, so they find their values through the fields
  // bound here.
  r.SetRows(fields, rows);
  return r;
}

// A run that does not end in Done raises its error message as a UserError. If there is no message,
// it returns without opening the preview.
void Preview(KvReport& report, QWidget* parent, const QString& caption) {
  KvReportPages pages;
  QString error;
  if (report.Run(&pages, &error) != KvRunStatus::Done) {
    if (!error.isEmpty()) throw zsub::UserError(error);
    return;
  }
  Tfrm_kvpreview::ShowPages(pages, parent, caption);
}

// The footer is a 1-row, 0-column table with hidden headers. It cannot be edited or focused, has
// no scroll bars, and its height is fixed to one row plus its frame. SyncFooter sets its columns
// later.
TWhGrid MakeGrid(QWidget* parent, const QString& name, bool withFooter) {
  TWhGrid g;
  g.grid = new TQVDBGrid(parent);
  g.grid->setObjectName(name);
  g.grid->UseListDesign();
  if (!withFooter) return g;
  g.footer = new QTableWidget(1, 0, parent);
  g.footer->setObjectName(name + QStringLiteral("_footer"));
  g.footer->horizontalHeader()->hide();
  g.footer->verticalHeader()->hide();
  g.footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g.footer->setFocusPolicy(Qt::NoFocus);
  g.footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g.footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g.footer->setFixedHeight(g.footer->verticalHeader()->defaultSectionSize() + 2 * g.footer->frameWidth());
  // A resized grid column copies its width to the footer only when the footer already has that
  // column. Before the first SyncFooter it has none.
  QObject::connect(g.grid->horizontalHeader(), &QHeaderView::sectionResized, g.footer,
                   [f = g.footer](int col, int, int width) {
                     if (col < f->columnCount()) f->setColumnWidth(col, width);
                   });
  // The footer's scroll bar is hidden, but setting its value still shifts its cells, so they stay
  // under the grid's columns while the grid scrolls sideways.
  QObject::connect(g.grid->horizontalScrollBar(), &QScrollBar::valueChanged, g.footer->horizontalScrollBar(),
                   &QScrollBar::setValue);
  return g;
}

// Replaces all grid columns with the given list, in list order.
void ShowColumns(TQVDBGrid* grid, const QVector<TWhColumn>& columns) {
  grid->ClearColumns();
  for (const TWhColumn& c : columns) grid->AddColumn(c.field, c.title, c.width);
}

// Does nothing for a grid without a footer. Otherwise the footer takes the grid model's column
// count. Each cell looks up the lower-cased field name of its grid column and is empty if the name
// is absent. It also copies that column's width and hidden state. For example, movements passes
// only "qty", so only the column whose field lower-cases to "qty" shows text.
void SyncFooter(const TWhGrid& g, const QHash<QString, QString>& texts) {
  if (!g.footer) return;
  const int n = g.grid->Model()->columnCount();
  g.footer->setColumnCount(n);
  for (int c = 0; c < n; ++c) {
    auto* item = new QTableWidgetItem(texts.value(g.grid->FieldOfColumn(c).toLower()));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g.footer->setItem(0, c, item);
    g.footer->setColumnWidth(c, g.grid->columnWidth(c));
    g.footer->setColumnHidden(c, g.grid->isColumnHidden(c));
  }
}

}  // namespace whprint

namespace {
// Window texts come from TWhQueryRules.
QString T(const char* key) { return TWhQueryRules::Text(key); }

// "物品" [number name] "总表数量" [quantity] over a page.
QHBoxLayout* RowHeading(QWidget* page, QLineEdit*& item, QLineEdit*& qty, const QString& suffix) {
  auto* h = new QHBoxLayout;
  // The suffix keeps the object names of the two copies apart (edt_item1/edt_qty1,
  // edt_item2/edt_qty2). Both edits are returned through the reference parameters into the
  // caller's fields.
  item = kvforms::ReadOnlyEdit(page, QStringLiteral("edt_item") + suffix, true);
  qty = kvforms::ReadOnlyEdit(page, QStringLiteral("edt_qty") + suffix, true);
  qty->setAlignment(Qt::AlignRight);
  h->addWidget(new QLabel(T("item"), page));
  h->addWidget(item, 3);
  h->addWidget(new QLabel(T("summary_qty"), page));
  h->addWidget(qty, 1);
  return h;
}
}  // namespace

// `rules_` is built from the framework context before any widget. The grids bind to its datasets
// further down.
Tfrm_whquery::Tfrm_whquery(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("WHQUERY")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_whquery"));
  SetDesignCaption(T("caption"));
  QWidget* area = ClientArea();
  auto* v = new QVBoxLayout(area);

  auto* inputs = new QHBoxLayout;
  edt_itemno = new QLineEdit(area);
  edt_itemno->setObjectName(QStringLiteral("edt_itemno"));
  edt_itemno->setToolTip(T("item_hint"));
  edt_cname = new QLineEdit(area);
  edt_cname->setObjectName(QStringLiteral("edt_cname"));
  edt_cname->setToolTip(T("name_hint"));
  chk_qty = new QCheckBox(T("positive"), area);
  chk_qty->setObjectName(QStringLiteral("chk_qty"));
  btn_query = new QPushButton(T("query"), area);
  btn_query->setObjectName(QStringLiteral("btn_query"));
  btn_print = new QPushButton(T("print"), area);
  btn_print->setObjectName(QStringLiteral("btn_print"));
  // Print stays disabled until the first query, so there is always a loaded summary to print.
  btn_print->setEnabled(false);
  // Turning off auto-default stops Enter in the edits from clicking these buttons.
  for (QPushButton* b : {btn_query, btn_print}) b->setAutoDefault(false);
  inputs->addWidget(new QLabel(T("item_name"), area));
  inputs->addWidget(edt_itemno, 1);
  inputs->addWidget(edt_cname, 2);
  inputs->addWidget(chk_qty);
  inputs->addWidget(btn_query);
  inputs->addWidget(btn_print);
  v->addLayout(inputs);

  PageControl1 = new QTabWidget(area);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The tab pages are created without a parent; addTab below reparents them into the tab widget.
  ts_summary = new QWidget;
  ts_summary->setObjectName(QStringLiteral("ts_summary"));
  auto* sv = new QVBoxLayout(ts_summary);
  grd_summary = whprint::MakeGrid(ts_summary, QStringLiteral("grd_summary"), false);
  sv->addWidget(grd_summary.grid);

  ts_movements = new QWidget;
  ts_movements->setObjectName(QStringLiteral("ts_movements"));
  auto* mv = new QVBoxLayout(ts_movements);
  mv->addLayout(RowHeading(ts_movements, edt_item1, edt_qty1, QStringLiteral("1")));
  auto* search = new QHBoxLayout;
  edt_search = new QLineEdit(ts_movements);
  edt_search->setObjectName(QStringLiteral("edt_search"));
  btn_search = new QPushButton(T("query"), ts_movements);
  btn_search->setObjectName(QStringLiteral("btn_search"));
  btn_search->setAutoDefault(false);
  search->addWidget(new QLabel(T("search_caption"), ts_movements));
  search->addWidget(edt_search, 1);
  search->addWidget(btn_search);
  mv->addLayout(search);
  grd_movements = whprint::MakeGrid(ts_movements, QStringLiteral("grd_movements"), true);
  mv->addWidget(grd_movements.grid, 1);
  mv->addWidget(grd_movements.footer);

  ts_lots = new QWidget;
  ts_lots->setObjectName(QStringLiteral("ts_lots"));
  auto* lv = new QVBoxLayout(ts_lots);
  lv->addLayout(RowHeading(ts_lots, edt_item2, edt_qty2, QStringLiteral("2")));
  grd_lots = whprint::MakeGrid(ts_lots, QStringLiteral("grd_lots"), true);
  lv->addWidget(grd_lots.grid, 1);
  lv->addWidget(grd_lots.footer);

  PageControl1->addTab(ts_summary, T("page_summary"));
  PageControl1->addTab(ts_movements, T("page_movements"));
  PageControl1->addTab(ts_lots, T("page_lots"));
  v->addWidget(PageControl1, 1);

  // Summary and lot columns are static lists, while movement columns come from this rules
  // instance.
  grd_summary.grid->SetDataset(rules_.Summary());
  grd_movements.grid->SetDataset(rules_.Movements());
  grd_lots.grid->SetDataset(rules_.Lots());
  whprint::ShowColumns(grd_summary.grid, TWhQueryRules::SummaryColumns());
  whprint::ShowColumns(grd_movements.grid, rules_.MovementColumns());
  whprint::ShowColumns(grd_lots.grid, TWhQueryRules::LotColumns());
  resize(900, 600);

  // Each button and tab action runs inside RunAction.
  connect(btn_query, &QPushButton::clicked, this, [this] { RunAction([this] { btn_queryClick(); }); });
  connect(btn_search, &QPushButton::clicked, this, [this] { RunAction([this] { btn_searchClick(); }); });
  connect(btn_print, &QPushButton::clicked, this, [this] { RunAction([this] { btn_printClick(); }); });
  // This is connected after the three addTab calls, so adding the first tab does not fire
  // PageChanged before any query.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunAction([this] { PageChanged(); }); });
  // A click on a movement column title also picks that column as the search field.
  connect(grd_movements.grid, &TQVDBGrid::TitleClick, this, [this](const QString& field) {
    rules_.SetSearchField(field);
  });
  // Presses on the movement grid's cells reach eventFilter, which picks the column under the
  // pointer.
  grd_movements.grid->viewport()->installEventFilter(this);
  // The frozen first column lies over the grid: a press there picks it too.
  if (QTableView* frozen = grd_movements.grid->FrozenView()) frozen->viewport()->installEventFilter(this);
  // The footers follow every change of rows (loads, filters).
  connect(rules_.Movements(), &TdbOClientDataset::DataReset, this, [this] {
    // Only the column whose field is "qty" gets a footer text on the movements page.
    whprint::SyncFooter(grd_movements, {{QStringLiteral("qty"), rules_.MovementQtyFooter()}});
    showCount();
  });
  connect(rules_.Lots(), &TdbOClientDataset::DataReset, this, [this] {
    whprint::SyncFooter(grd_lots, rules_.LotFooters());
    showCount();
  });
}

Tfrm_whquery::~Tfrm_whquery() = default;

// Only mouse presses are looked at, and x is taken in the watched viewport's coordinates. A press
// in the frozen view is resolved with that view's own columnAt; -1, right of its last column, is
// ignored. The event always goes on to the base class, so the press still selects the cell.
bool Tfrm_whquery::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    QTableView* frozen = grd_movements.grid->FrozenView();
    const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    if (watched == grd_movements.grid->viewport())
      PickSearchColumnAt(x);
    else if (frozen && watched == frozen->viewport() && frozen->columnAt(x) >= 0)
      rules_.SetSearchField(grd_movements.grid->FieldOfColumn(frozen->columnAt(x)));
  }
  return Tfrm_zform::eventFilter(watched, event);
}

// columnAt gives -1 right of the last column, and then the search field stays as it was.
void Tfrm_whquery::PickSearchColumnAt(int x) {
  const int col = grd_movements.grid->columnAt(x);
  if (col >= 0) rules_.SetSearchField(grd_movements.grid->FieldOfColumn(col));
}

// When another tab is showing, switching to tab 0 fires currentChanged, and PageChanged then
// updates the count. Otherwise the count is shown here, so it is updated exactly once.
void Tfrm_whquery::btn_queryClick() {
  rules_.LoadSummary(edt_itemno->text(), edt_cname->text(), chk_qty->isChecked());
  btn_print->setEnabled(true);
  if (PageControl1->currentIndex() != 0)
    PageControl1->setCurrentIndex(0);
  else
    showCount();
}

// With no current item, both pages' headings are blanked. Otherwise both show "itemno name" and
// the formatted quantity, so the movements and lots pages always agree.
void Tfrm_whquery::showRowHeading() {
  const QString item = rules_.CurrentItem().isEmpty() ? QString() : rules_.CurrentItem() + QLatin1Char(' ') + rules_.CurrentName();
  const QString qty = rules_.CurrentItem().isEmpty() ? QString() : TWhQueryRules::SumText(rules_.CurrentQty());
  for (QLineEdit* e : {edt_item1, edt_item2}) e->setText(item);
  for (QLineEdit* e : {edt_qty1, edt_qty2}) e->setText(qty);
}

// Row headings refresh on either detail tab even before a query. Loading rows waits until a query
// has run.
void Tfrm_whquery::PageChanged() {
  QWidget* page = PageControl1->currentWidget();
  if (page == ts_movements || page == ts_lots) showRowHeading();
  if (page == ts_movements && rules_.Queried()) {
    // A new item: the search starts afresh.
    if (rules_.ShowMovements()) edt_search->clear();
  }
  if (page == ts_lots && rules_.Queried()) rules_.ShowLots();
  showCount();
}

// Counts the dataset of the tab being shown. Any page other than movements or lots counts the
// summary. The text goes to status panel 0.
void Tfrm_whquery::showCount() {
  QWidget* page = PageControl1->currentWidget();
  const TdbOClientDataset* ds =
      page == ts_movements ? rules_.Movements() : page == ts_lots ? rules_.Lots() : rules_.Summary();
  SetStatusText(0, TWhQueryRules::RecordCountText(ds->RecordCount()));
}

// Searches the movements with the field last picked by a header click or cell press.
void Tfrm_whquery::btn_searchClick() { rules_.SearchMovements(edt_search->text()); }

// Each field's kind is looked up by name in the summary dataset; a name it lacks gets
// KvFieldKind::Other. The three columns are 40, 110 and 40 mm wide, and quantity is right-aligned.
void Tfrm_whquery::btn_printClick() {
  QVector<kvreport::KvReportField> fields;
  const TdbOClientDataset* s = rules_.Summary();
  for (const char* f : {"itemno", "cname", "qty"}) {
    const int i = s->FieldIndex(QLatin1String(f));
    fields.append({QLatin1String(f), i < 0 ? KvFieldKind::Other : s->Fields()[i].kind});
  }
  kvreport::KvReport report = whprint::ListReport(
      T("report_title"), {{T("report_itemno"), 40, false}, {T("report_cname"), 110, false}, {T("report_qty"), 40, true}},
      fields, rules_.PrintRows());
  whprint::Preview(report, this, DesignCaption());
}

KV_REGISTER_WINDOW(Tfrm_whquery)
