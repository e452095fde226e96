// The warehouse query and the stock warning over stock the database made
// from receipt and sale lines.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "trading_fixture.h"
#include "reports/frm_kvpreview.h"
#include "shell/zlauncher.h"
#include "shell/zmainmenu_rules.h"
#include "trading/frm_whquery.h"
#include "trading/frm_whwarning.h"
#include "trading/whquery_rules.h"
#include "trading/whwarning_rules.h"

namespace {

using namespace tradingtest;

void Receive(KvTestSession& s, const QString& key, const QString& date, const QString& item, double qty,
             double price, const QString& vendor = QStringLiteral("V1")) {
  s.exec(QStringLiteral("insert into STOCKINH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, LASTSTAFF) "
                        "values ('%1', 'SI', '%1', '%2', 'O', 'SUPERVISOR')")
             .arg(key, date));
  s.exec(QStringLiteral("insert into STOCKINL (KEYNO, ISEQ, ITEMNO, VENDORID, QTY, USEQTY, UNITPRICE, WHVNO, "
                        "SOURCENO, WHLKEYNO, REMARK, STATUS) values ('%1', 1, '%2', '%3', %4, 0, %5, 'W1', "
                        "'L%1', 'L%1', '进货 O''Neil', 'O')")
             .arg(key, item, vendor)
             .arg(qty)
             .arg(price));
}

void Sell(KvTestSession& s, const QString& key, const QString& date, const QString& item, double qty) {
  s.exec(QStringLiteral("insert into SALEH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, LASTSTAFF) "
                        "values ('%1', 'SA', '%1', '%2', 'O', 'SUPERVISOR')")
             .arg(key, date));
  s.exec(QStringLiteral("insert into SALEL (KEYNO, ISEQ, ITEMNO, CUSTID, QTY, WHVNO, SOURCENO, REMARK, STATUS) "
                        "values ('%1', 1, '%2', 'C1', %3, 'W1', 'S%1', '销售', 'O')")
             .arg(key, item)
             .arg(qty));
}

// A1 received twice (5 in January, 3 in February) and 6 sold in March: the
// sale draws all of the January lot and 1 of the February one, 2 left.
// B2 received and sold out (0 on hand). C3 has no stock row at all.
void MakeStock(KvTestSession& s) {
  AddVendor(s, "V1", "供应商甲");
  AddCustomer(s, "C1", "客户乙");
  AddItem(s, "A1", "Bolt 螺丝 O'Neil");
  AddItem(s, "B2", "Alpha 螺母");
  AddItem(s, "C3", "Cap 盖子");
  Receive(s, "RA", "2026-01-05", "A1", 5, 1.5);
  Receive(s, "RB", "2026-02-01", "A1", 3, 2.5);
  Sell(s, "SA", "2026-03-01", "A1", 6);
  Receive(s, "RC", "2026-01-10", "B2", 4, 1);
  Sell(s, "SB", "2026-03-02", "B2", 4);
}

QStringList Column(const TdbOClientDataset* ds, const QString& field) {
  QStringList out;
  for (int r = 0; r < ds->RecordCount(); ++r) out << ds->Value(r, ds->FieldIndex(field)).toString();
  return out;
}

QStringList Quantities(const TdbOClientDataset* ds, const QString& field) {
  QStringList out;
  for (int r = 0; r < ds->RecordCount(); ++r)
    out << QString::number(ds->Value(r, ds->FieldIndex(field)).toDouble());
  return out;
}

void SelectItem(TWhQueryRules& r, const QString& item) {
  TdbOClientDataset* s = r.Summary();
  for (int i = 0; i < s->RecordCount(); ++i)
    if (s->Value(i, s->FieldIndex("itemno")).toString() == item) s->SetRecNo(i);
}

struct Previews {
  Previews() {
    previous = Tfrm_kvpreview::SetShowHook([this](const kvreport::KvReportPages& p, const QString&) {
      shown << p;
      return 0;
    });
  }
  ~Previews() { Tfrm_kvpreview::SetShowHook(previous); }
  QList<kvreport::KvReportPages> shown;
  Tfrm_kvpreview::ShowHook previous;
};

}  // namespace

// Both boxes empty list every item with a stock row, sold-out ones too unless
// the box is ticked; quotes and Chinese in the boxes are plain text to LIKE.
TEST(WhQueryRules, SummaryFilters) {
  KvTestSession s;
  MakeStock(s);
  TWhQueryRules r(KvContext::Framework());
  struct Case {
    const char* itemNo;
    const char* name;
    bool positive;
    QStringList items;  // in name order
  };
  const Case cases[] = {
      {"", "", false, {"B2", "A1"}},
      {"  ", "  ", true, {"A1"}},
      {"", "O'Neil", false, {"A1"}},
      {"", "螺母", false, {"B2"}},
      {"A", "螺", false, {"A1"}},
      {"X'", "", false, {}},
      {"", "'; delete from whh --", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.itemNo) + "|" + c.name);
    r.LoadSummary(QString::fromUtf8(c.itemNo), QString::fromUtf8(c.name), c.positive);
    EXPECT_EQ(Column(r.Summary(), "itemno"), c.items);
  }
  EXPECT_EQ(s.scalar("select count(*) from whh").toInt(), 2);
  r.LoadSummary("", "", false);
  EXPECT_EQ(Quantities(r.Summary(), "qty"), (QStringList{"0", "2"}));
}

// Movements and lots of an item with two receipts and a sale: the rows in
// date order, the sums in the footers; showing the page again for the same
// item keeps the rows (and a filter), another item reloads.
TEST(WhQueryRules, MovementsAndLots) {
  KvTestSession s;
  MakeStock(s);
  TWhQueryRules r(KvContext::Framework());
  r.LoadSummary("", "", false);
  SelectItem(r, "A1");
  ASSERT_EQ(r.CurrentItem(), "A1");
  EXPECT_TRUE(r.ShowMovements());
  EXPECT_EQ(Quantities(r.Movements(), "qty"), (QStringList{"5", "3", "-5", "-1"}));
  EXPECT_EQ(Column(r.Movements(), "ocname"), (QStringList{"供应商甲", "供应商甲", "客户乙", "客户乙"}));
  EXPECT_EQ(Column(r.Movements(), "cname").value(0), "Bolt 螺丝 O'Neil");
  EXPECT_EQ(r.MovementQtyFooter(), "2.00");

  EXPECT_TRUE(r.ShowLots());
  EXPECT_EQ(Quantities(r.Lots(), "inqty"), (QStringList{"5", "3"}));
  EXPECT_EQ(Quantities(r.Lots(), "chaqty"), (QStringList{"0", "2"}));
  const QHash<QString, QString> lot = r.LotFooters();
  EXPECT_EQ(lot["inqty"], "8.00");
  EXPECT_EQ(lot["useqty"], "6.00");
  EXPECT_EQ(lot["chaqty"], "2.00");

  r.SetSearchField("qty");
  r.SearchMovements("-5");
  EXPECT_FALSE(r.ShowMovements());
  EXPECT_FALSE(r.ShowLots());
  EXPECT_EQ(r.Movements()->RecordCount(), 1);

  SelectItem(r, "B2");
  EXPECT_TRUE(r.ShowMovements());
  EXPECT_EQ(Quantities(r.Movements(), "qty"), (QStringList{"4", "-4"}));
  EXPECT_EQ(r.MovementQtyFooter(), "0.00");
  EXPECT_TRUE(r.ShowLots());
  EXPECT_EQ(r.LotItem(), "B2");
}

// The movement search: text columns reload through their own column name,
// number and date columns filter the copy; a refused text leaves the rows.
TEST(WhQueryRules, MovementSearch) {
  KvTestSession s;
  MakeStock(s);
  kvui::RecordingUi ui;
  ui.onMessage = [](const QString&, int) { return KvUi::Yes; };
  TWhQueryRules r(KvContext::Framework());
  r.LoadSummary("A1", "", false);
  r.ShowMovements();

  r.SearchMovements("5");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "请先用鼠标在下面的表格中点你想查询的数据的标题,如:点一下 [物品编号] 四个字.");
  EXPECT_EQ(r.Movements()->RecordCount(), 4);

  EXPECT_EQ(r.SearchColumn("cname"), "b.cname");
  EXPECT_EQ(r.SearchColumn("ocname"), "v.ocname");
  EXPECT_EQ(r.SearchColumn("REMARK"), "l.remark");
  EXPECT_THROW(r.SearchColumn("qty) or (1=1"), zsub::UserError);

  struct Case {
    const char* field;
    const char* text;
    int rows;
    const char* footer;
    const char* error;  // prefix of the refusal; rows as before
  };
  const Case cases[] = {
      {"remark", "O'Neil", 2, "8.00", nullptr},
      {"remark", "O'Neil", 2, "8.00", nullptr},  // repeated without picking again
      {"ocname", "客户", 2, "-6.00", nullptr},
      {"cname", "螺丝", 4, "2.00", nullptr},
      {"remark", "", 4, "2.00", nullptr},
      {"qty", "-5", 1, "-5.00", nullptr},
      {"qty", "abc", 1, "-5.00", "错误: abc 不是一个正确的数字 !"},
      {"qty", "", 4, "2.00", nullptr},
      {"bookdate", "2026/03/01", 2, "-6.00", nullptr},
      {"bookdate", "2026-02-01", 1, "3.00", nullptr},
      {"bookdate", "2026/13/45", 1, "3.00", "错误: 2026/13/45 不是一个正确的日期! 正确日期如: "},
      {"bookdate", "", 4, "2.00", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "|" + c.text);
    r.SetSearchField(c.field);
    QString error;
    try {
      r.SearchMovements(QString::fromUtf8(c.text));
    } catch (const zsub::UserError& e) {
      error = e.text();
    }
    if (c.error)
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    else
      EXPECT_EQ(error, "");
    EXPECT_EQ(r.Movements()->RecordCount(), c.rows);
    EXPECT_EQ(r.MovementQtyFooter(), c.footer);
  }
}

// Prices follow the twelfth right of the program.
TEST(WhQueryRules, PricesFollowTwelfthRight) {
  KvTestSession s;
  auto titles = [](const QVector<TWhColumn>& columns) {
    QStringList t;
    for (const TWhColumn& c : columns) t << c.title;
    return t;
  };
  s.global().setPgmFunkey("YYYYYYYYYYYN");
  TWhQueryRules hidden(KvContext::Framework());
  EXPECT_FALSE(hidden.ShowPrices());
  EXPECT_FALSE(titles(hidden.MovementColumns()).contains("单价"));
  EXPECT_EQ(hidden.MovementColumns().size(), 16);
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  TWhQueryRules shown(KvContext::Framework());
  EXPECT_TRUE(shown.ShowPrices());
  EXPECT_EQ(titles(shown.MovementColumns()).indexOf("单价"), 8);

  s.global().setPgmFunkey("YYYYYYYYYYYN");
  Tfrm_whquery w;
  QStringList shownTitles;
  auto* model = w.grd_movements.grid->Model();
  for (int c = 0; c < model->columnCount(); ++c) shownTitles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_FALSE(shownTitles.contains("单价"));
  EXPECT_TRUE(shownTitles.contains("数量"));
}

// Equal to the minimum is no warning, 0.01 below is; an item with a minimum
// and no stock row is warned about, and the main menu's check agrees.
TEST(WhWarningRules, BelowMinimum) {
  KvTestSession s;
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS, MINWHQTY) values ('E1', 'Equal', 'O', 5)");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS, MINWHQTY) values ('E4', 'No minimum', 'O', 0)");
  Receive(s, "R1", "2026-01-05", "E1", 5, 1);
  Receive(s, "R4", "2026-01-05", "E4", 1, 1);
  EXPECT_EQ(FindLowStockItem(), "");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS, MINWHQTY) values ('E2', 'Below', 'O', 5)");
  Receive(s, "R2", "2026-01-05", "E2", 4.99, 1);
  EXPECT_EQ(FindLowStockItem(), "E2");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS, MINWHQTY) values ('E3', 'Awaited', 'O', 2)");

  TWhWarningRules r(KvContext::Framework());
  r.Load();
  EXPECT_EQ(Column(r.Items(), "itemno"), (QStringList{"E3", "E2"}));
  EXPECT_EQ(Quantities(r.Items(), "qty"), (QStringList{"0", "4.99"}));
  EXPECT_EQ(Quantities(r.Items(), "minqty"), (QStringList{"2", "5"}));
  EXPECT_NEAR(r.Items()->Value(1, r.Items()->FieldIndex("chaqty")).toDouble(), -0.01, 1e-9);
  EXPECT_EQ(r.RecordCountText(), "记录数=2");
  s.exec("delete from STOCKINL where keyno = 'R2'");
  EXPECT_EQ(FindLowStockItem(), "E2");  // its stock row stays, at zero
}

// The query window as a user drives it: query, pages with the summary row's
// item, the footer, the search column picked from the grid, and the print.
TEST(WhQueryWindow, QueryPagesAndPrint) {
  KvTestSession s;
  MakeStock(s);
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  kvui::RecordingUi ui;
  Previews previews;
  Tfrm_whquery w;
  w.show();
  EXPECT_EQ(w.DesignCaption(), "查询仓库数据");
  EXPECT_FALSE(w.btn_print->isEnabled());
  w.btn_query->click();
  EXPECT_TRUE(w.btn_print->isEnabled());
  EXPECT_EQ(w.grd_summary.grid->Model()->rowCount(), 2);
  EXPECT_EQ(w.StatusText(0), "记录数=2");

  w.grd_summary.grid->setCurrentIndex(w.grd_summary.grid->Model()->index(1, 0));
  ASSERT_EQ(w.Rules().CurrentItem(), "A1");
  w.PageControl1->setCurrentWidget(w.ts_movements);
  EXPECT_EQ(w.edt_item1->text(), "A1 Bolt 螺丝 O'Neil");
  EXPECT_EQ(w.edt_qty1->text(), "2.00");
  EXPECT_EQ(w.StatusText(0), "记录数=4");
  const int qtyColumn = [&] {
    for (int c = 0; c < w.grd_movements.grid->Model()->columnCount(); ++c)
      if (w.grd_movements.grid->FieldOfColumn(c) == "qty") return c;
    return -1;
  }();
  ASSERT_GE(qtyColumn, 0);
  EXPECT_EQ(w.grd_movements.footer->item(0, qtyColumn)->text(), "2.00");

  w.PickSearchColumnAt(w.grd_movements.grid->columnViewportPosition(qtyColumn) + 2);
  EXPECT_EQ(w.Rules().SearchField(), "qty");
  w.edt_search->setText("3");
  w.btn_search->click();
  EXPECT_EQ(w.grd_movements.grid->Model()->rowCount(), 1);
  EXPECT_EQ(w.grd_movements.footer->item(0, qtyColumn)->text(), "3.00");

  w.PageControl1->setCurrentWidget(w.ts_lots);
  EXPECT_EQ(w.StatusText(0), "记录数=2");
  w.PageControl1->setCurrentWidget(w.ts_movements);
  EXPECT_EQ(w.edt_search->text(), "3");  // same item: rows and search kept
  EXPECT_EQ(w.grd_movements.grid->Model()->rowCount(), 1);
  w.PageControl1->setCurrentWidget(w.ts_summary);
  w.grd_summary.grid->setCurrentIndex(w.grd_summary.grid->Model()->index(0, 0));
  w.PageControl1->setCurrentWidget(w.ts_movements);
  EXPECT_EQ(w.edt_search->text(), "");
  EXPECT_EQ(w.grd_movements.grid->Model()->rowCount(), 2);

  w.btn_print->click();
  ASSERT_EQ(previews.shown.size(), 1);
  const QStringList texts = previews.shown[0].texts.value(0);
  EXPECT_TRUE(texts.contains("库  存  报  表"));
  EXPECT_TRUE(texts.contains("总条数 =2"));
  EXPECT_TRUE(texts.contains("第1页共 1页"));
  EXPECT_TRUE(texts.contains("Bolt 螺丝 O'Neil"));
}

// The warning window lists, counts, prints and closes; the main menu's
// launch finds both programs' windows.
TEST(WhWarningWindow, ListPrintClose) {
  KvTestSession s;
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS, MINWHQTY) values ('E3', 'Awaited', 'O', 2)");
  kvui::RecordingUi ui;
  Previews previews;
  std::unique_ptr<QDialog> created(kvforms::CreateProgramWindow("WHWARNING"));
  auto* w = qobject_cast<Tfrm_whwarning*>(created.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->grd_items.grid->Model()->rowCount(), 1);
  EXPECT_EQ(w->StatusText(0), "记录数=1");
  w->btn_print->click();
  ASSERT_EQ(previews.shown.size(), 1);
  EXPECT_TRUE(previews.shown[0].texts.value(0).contains("库存预警报表"));
  w->show();
  w->btn_close->click();
  EXPECT_EQ(w->result(), QDialog::Accepted);

  QStringList opened;
  ScopedOpenWindowHook hook([&](const QString& p) {
    opened << p;
    return 0;
  });
  LaunchProgram("WHQUERY");
  LaunchProgram("WHWARNING");
  EXPECT_EQ(opened, (QStringList{"WHQUERY", "WHWARNING"}));
  EXPECT_EQ(s.global().PgmFunkey(), "YYYYYYYYYYYY");
  std::unique_ptr<QDialog> query(kvforms::CreateProgramWindow("WHQUERY"));
  EXPECT_NE(qobject_cast<Tfrm_whquery*>(query.get()), nullptr);
}
