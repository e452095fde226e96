/*
 * Builds a receipt line report on the Tfrm_zrpt1 base: filter inputs, a query button that fills a
 * grid, and a print button that hands the same rows to the report list. Query runs TStockin1Rules
 * with the current filter and keeps the dataset in result_, which check_data, select_data and
 * init_report reuse when printing. The twelfth program right decides whether price and amount
 * appear, both in the grid and on the page. Defaults reach the inputs through the same parameter
 * list that FillDefaultParm builds and ApplyParm reads.
 */
#include "trading/frm_stockin1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"
#include "forms/kvfields.h"
#include "forms/qvdbgrid.h"
#include "forms/qveditors.h"
#include "forms/zlst_rules.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

namespace {
// Text lookup in the report's table, always under the fixed "C" argument.
QString Txt(const char* key) { return TStockin1Rules::Texts().Get(key, QStringLiteral("C")); }
}  // namespace

// Created hidden at start-up, before any login: nothing here reads the database.
Tfrm_stockin1::Tfrm_stockin1(QWidget* parent) : Tfrm_zrpt1(parent, QStringLiteral("CASE13")) {
  // The window and report captions use the same text.
  setObjectName(QStringLiteral("frm_stockin1"));
  SetDesignCaption(Txt("caption"));
  lbl_rptcaption->setText(Txt("caption"));

  auto* grid = new QGridLayout(PanelInputArea);
  int row = 0;
  grid->addWidget(new QLabel(Txt("lbl_date"), PanelInputArea), row, 0);
  auto* dates = new QHBoxLayout;
  dt_from = new TQVDateEdit(PanelInputArea);
  dt_from->setObjectName(QStringLiteral("dt_from"));
  dt_to = new TQVDateEdit(PanelInputArea);
  dt_to->setObjectName(QStringLiteral("dt_to"));
  dates->addWidget(dt_from);
  dates->addWidget(new QLabel(Txt("lbl_to"), PanelInputArea));
  dates->addWidget(dt_to);
  dates->addStretch(1);
  grid->addLayout(dates, row++, 1, 1, 2);
  grid->addWidget(new QLabel(Txt("lbl_vtxno"), PanelInputArea), row, 0);
  edt_vtxno = kvforms::NamedEdit(PanelInputArea, "edt_vtxno", 15);
  grid->addWidget(edt_vtxno, row++, 1);
  grid->addWidget(new QLabel(Txt("lbl_item"), PanelInputArea), row, 0);
  edt_itemno = kvforms::NamedEdit(PanelInputArea, "edt_itemno", 15);
  edt_itemcname = kvforms::NamedEdit(PanelInputArea, "edt_itemcname", 120);
  grid->addWidget(edt_itemno, row, 1);
  grid->addWidget(edt_itemcname, row++, 2);
  grid->addWidget(new QLabel(Txt("lbl_vendor"), PanelInputArea), row, 0);
  edt_vendorid = kvforms::NamedEdit(PanelInputArea, "edt_vendorid", 15);
  edt_vendorcname = kvforms::NamedEdit(PanelInputArea, "edt_vendorcname", 120);
  grid->addWidget(edt_vendorid, row, 1);
  grid->addWidget(edt_vendorcname, row++, 2);

  auto* buttons = new QHBoxLayout;
  btn_query = new QPushButton(Txt("btn_query"), PanelInputArea);
  btn_query->setObjectName(QStringLiteral("btn_query"));
  btn_print = new QPushButton(Txt("btn_print"), PanelInputArea);
  btn_print->setObjectName(QStringLiteral("btn_print"));
  lbl_count = new QLabel(PanelInputArea);
  lbl_count->setObjectName(QStringLiteral("lbl_count"));
  buttons->addWidget(btn_query);
  buttons->addWidget(btn_print);
  buttons->addWidget(lbl_count, 1);
  grid->addLayout(buttons, row++, 0, 1, 3);

  // The result grid sits inside PanelInputArea, so Query's disabling of that panel also blocks the
  // grid while it runs.
  Grid_result = new TQVDBGrid(PanelInputArea);
  Grid_result->setObjectName(QStringLiteral("Grid_result"));
  Grid_result->UseListDesign();
  grid->addWidget(Grid_result, row, 0, 1, 3);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(2, 1);

  // Query runs inside RunAction, while print calls Produce directly without that wrapper.
  connect(btn_query, &QPushButton::clicked, this, [this] { RunAction([this] { Query(); }); });
  connect(btn_print, &QPushButton::clicked, this, [this] { Produce(); });

  // The constructor fills the inputs with the default parameters, using the same path an external
  // parameter list would take.
  QVariantList parm;
  FillDefaultParm(parm);
  ApplyParm(parm);
}

Tfrm_stockin1::~Tfrm_stockin1() = default;

// Evaluated on each call, so each query and each print checks the right again.
bool Tfrm_stockin1::PricesShown() const { return zsub::HasRight(MLglobal().PgmFunkey(), 12); }

TStockin1Filter Tfrm_stockin1::Filter() const {
  TStockin1Filter f;
  f.from = dt_from->Value();
  f.to = dt_to->Value();
  f.vtxno = edt_vtxno->text();
  f.itemno = edt_itemno->text();
  f.itemcname = edt_itemcname->text();
  f.vendorid = edt_vendorid->text();
  f.vendorcname = edt_vendorcname->text();
  return f;
}

// The grid is pointed at the new dataset before it replaces result_, so the grid never refers to
// the old dataset that the move assignment destroys.
void Tfrm_stockin1::Query() {
  PanelInputArea->setEnabled(false);
  // The guard re-enables the inputs on every exit, including when Run throws.
  const auto enable = qScopeGuard([this] { PanelInputArea->setEnabled(true); });
  std::unique_ptr<TdbOClientDataset> rows =
      TStockin1Rules(KvContext::Framework()).Run(Filter(), QDate::currentDate());
  Grid_result->SetDataset(rows.get());
  result_ = std::move(rows);
  // Columns are rebuilt on every query from the price right; without it the price and amount
  // titles and fields are left out of the layout.
  const bool prices = PricesShown();
  const TZlstLayout l = TZlstRules::LayoutGridColumns(TStockin1Rules::GridView(prices),
                                                      TStockin1Rules::GridTitles(prices), QString());
  Grid_result->ClearColumns();
  for (const TZlstColumn& c : l.columns) Grid_result->AddColumn(c.field, c.title, c.width, c.visible);
  // The count label shows the record count of the new result.
  lbl_count->setText(TStockin1Rules::CountText(result_->RecordCount()));
}

// Dates are checked against today first. A query runs only if none has run yet, so a print after a
// query uses the grid's rows even if the filters changed since.
void Tfrm_stockin1::check_data() {
  TStockin1Rules::CheckDates(Filter(), QDate::currentDate());
  if (!result_) Query();
}

// The printed list reads the same dataset that the grid shows.
void Tfrm_stockin1::select_data() { pplist.SetDataset(result_.get()); }

void Tfrm_stockin1::init_report() {
  pplbl_title = TStockin1Rules::Title(dt_from->Value(), dt_to->Value());
  // Ten columns do not fit across a portrait page.
  pplist.page.landscape = true;
  // Landscape is set before the base init_report runs.
  Tfrm_zrpt1::init_report();
  using namespace kvreport;
  const bool prices = PricesShown();
  struct Column {
    const char* caption;
    const char* field;
    double width;
    bool number;
    bool priced;
  };
  // Widths are in the page's millimetre units. Only unit price and amount are priced, and only
  // QTY, USEQTY and AMOUNT are summed.
  const Column columns[] = {
      {"col_vtxno", "VTXNO", 24, false, false},      {"col_bookdate", "BOOKDATE", 20, false, false},
      {"col_itemno", "ITEMNO", 20, false, false},    {"col_itemcname", "ITEMCNAME", 34, false, false},
      {"col_vendorid", "VENDORID", 20, false, false}, {"col_vendorcname", "VENDORCNAME", 34, false, false},
      {"col_qty", "QTY", 16, true, false},           {"col_useqty", "USEQTY", 16, true, false},
      {"col_unitprice", "UNITPRICE", 16, true, true}, {"col_amount", "AMOUNT", 20, true, true},
  };
  // A band's reference holds only until the next AddBand: fill first, add last.
  QVector<KvElement> head, detail, summary;
  // Without a query result the count printed is 0.
  const int count = result_ ? result_->RecordCount() : 0;
  summary << Text(QRectF(0, 0, 44, 5), Txt("total_count") + QString::number(count));
  // x is the running left edge. Each column adds its width plus a 1 mm gap, so without prices the
  // columns start at 0, 25, 46, 67, 102, 123, 158 and 175, ending at 191. With prices, unit price
  // starts at 192 and amount at 209, ending at 229.
  double x = 0;
  for (const Column& c : columns) {
    // Priced columns are skipped entirely, so the later columns do not leave a gap for them.
    if (c.priced && !prices) continue;
    const Qt::Alignment align = c.number ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
    KvElement caption = Text(QRectF(x, 0, c.width, 5), Txt(c.caption), align);
    caption.bold = true;
    head << caption;
    // Only the booking date gets a display format, yyyy/MM/dd. The other fields use an empty
    // format.
    detail << Field(QRectF(x, 0, c.width, 5), QLatin1String(c.field),
                    qstrcmp(c.field, "BOOKDATE") == 0 ? QStringLiteral("yyyy/MM/dd") : QString(), align);
    const bool summed = qstrcmp(c.field, "QTY") == 0 || qstrcmp(c.field, "USEQTY") == 0 || qstrcmp(c.field, "AMOUNT") == 0;
    // The "total" caption sits in the 20 mm just left of QTY, so with QTY at x = 158 it covers 138
    // to 158.
    if (qstrcmp(c.field, "QTY") == 0) summary << Text(QRectF(x - 20, 0, 20, 5), Txt("total"), align);
    if (summed) summary << Sum(QRectF(x, 0, c.width, 5), QLatin1String(c.field));
    x += c.width + 1;
  }
  // The rule under the captions runs the full page width at 5.5 mm, inside the 6 mm header band.
  head << Line(QPointF(0, 5.5), QPointF(PageWidthMm(), 5.5), 0.1);
  pplist.AddBand(KvBandKind::PageHeader, 6).elements = head;
  pplist.AddBand(KvBandKind::Detail, 5).elements = detail;
  pplist.AddBand(KvBandKind::Summary, 6).elements = summary;
}

// Defaults come from the rules for today's date. Slot 0 is left empty, slots 1 and 2 hold the
// dates, and slots 3 to 7 hold empty texts for the five text filters.
void Tfrm_stockin1::FillDefaultParm(QVariantList& parm) {
  const TStockin1Filter f = TStockin1Rules::Defaults(QDate::currentDate());
  parm = {QVariant(), f.from, f.to, QString(), QString(), QString(), QString(), QString()};
}

void Tfrm_stockin1::ApplyParm(const QVariantList& parm) {
  auto date = [](TQVDateEdit* e, const QVariant& v) {
    // A missing or invalid date leaves that date editor unchanged.
    if (v.isValid() && v.toDate().isValid()) e->SetValue(v.toDate());
  };
  auto text = [](QLineEdit* e, const QVariant& v) {
    // Any valid variant overwrites the text, so an empty string clears it, while a missing slot
    // leaves the editor as it is.
    if (v.isValid()) e->setText(v.toString());
  };
  date(dt_from, parm.value(1));
  date(dt_to, parm.value(2));
  text(edt_vtxno, parm.value(3));
  text(edt_itemno, parm.value(4));
  text(edt_itemcname, parm.value(5));
  text(edt_vendorid, parm.value(6));
  text(edt_vendorcname, parm.value(7));
}

KV_REGISTER_WINDOW(Tfrm_stockin1)
