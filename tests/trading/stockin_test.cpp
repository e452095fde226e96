#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QMouseEvent>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/kvlookupcombo.h"
#include "forms/qveditors.h"
#include "forms/qvdbgrid.h"
#include "forms/frm_zlst_n.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "shell/zmainmenu_rules.h"
#include "kvwidgettest.h"
#include "trading_fixture.h"
#include "trading/frm_stockin.h"
#include "trading/frm_stockin1.h"
#include "trading/stockin1_rules.h"
#include "trading/dm_master1.h"
#include "trading/stockin_rules.h"

namespace {

using namespace tradingtest;

void Arrange(KvTestSession& s) {
  AddItem(s, "I1", "螺丝'钉", "W1");
  AddItem(s, "I2", "螺母", "W2");
  AddVendor(s, "V1", "供应商一");
}

// A confirmed line of item/vendor/qty/price.
void AddLine(TStockinRules& r, const QString& item, double qty, double price) {
  r.NewLine();
  r.ChooseItem(item, item == "I1" ? "螺丝'钉" : "螺母", item == "I1" ? "W1" : "W2");
  r.ChooseVendor("V1", "供应商一");
  r.Lines()->SetFieldValue("QTY", qty);
  r.Lines()->SetFieldValue("UNITPRICE", price);
  r.ConfirmLine();
}

// A saved receipt of 5 I1 at 2; returns its key.
QString SavedReceipt() {
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 5, 2);
  r.Save();
  const QString key = r.KeyNo();
  r.Close();
  return key;
}

}  // namespace

// Line numbers: a new line takes the next number, a cancelled new line and
// a deleted highest line give theirs back, a deleted middle line leaves a gap.
TEST(StockinRules, LineNumbering) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 1, 1);
  AddLine(r, "I1", 1, 1);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.LastLineNo(), 3);

  r.NewLine();
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 4);
  r.CancelLine();
  EXPECT_EQ(r.LastLineNo(), 3);

  r.Lines()->Last();  // the highest line
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_EQ(r.LastLineNo(), 2);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 3);

  r.Lines()->First();
  r.Lines()->Next();  // the middle line (2)
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_EQ(r.LastLineNo(), 3);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 4);
  // Deleted lines never saved leave nothing behind.
  r.Save();
  QStringList iseqs;
  for (const QVariantList& row : s.rows("select ISEQ from stockinl order by ISEQ")) iseqs << row[0].toString();
  EXPECT_EQ(iseqs, (QStringList{"1", "3", "4"}));
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 3);
  r.Close();
}

// Amounts: a line's amount is QTY x UNITPRICE to cents (0 at a zero price),
// the running sum follows new, edited and deleted lines, and the header's
// total adds the other charges.
TEST(StockinRules, AmountsAndRunningSum) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& h = *r.Header();
  TdbOClientDataset& l = *r.Lines();

  AddLine(r, "I1", 3, 0.895);  // 2.685 -> 2.69
  EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), 2.69);
  AddLine(r, "I2", 1000, 0);  // zero price: no amount whatever the quantity
  EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), 0);
  EXPECT_DOUBLE_EQ(h.AsFloat("DTLSUMAMT"), 2.69);

  h.SetFieldValue("OTAMT", 10.0);
  r.RecalcHeaderTotal();
  EXPECT_DOUBLE_EQ(h.AsFloat("ALLAMT"), 12.69);

  // Typing: leaving quantity or price recomputes the open line's amount.
  l.First();
  r.EditLine();
  l.SetFieldValue("QTY", 4.0);
  r.RecalcLineAmount();
  EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), 3.58);
  r.ConfirmLine();
  EXPECT_DOUBLE_EQ(r.LineSum(), 3.58);
  EXPECT_DOUBLE_EQ(h.AsFloat("ALLAMT"), 13.58);

  l.First();
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_DOUBLE_EQ(h.AsFloat("DTLSUMAMT"), 0);
  EXPECT_DOUBLE_EQ(h.AsFloat("ALLAMT"), 10);
  r.Close();
}

// Each refusal of a line and of the save, with the line left open (or the
// document unsaved) and nothing written.
TEST(StockinRules, Refusals) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& l = *r.Lines();
  struct Case {
    const char* item;
    const char* vendor;
    double qty, used, price;
    const char* message;
  };
  const Case cases[] = {
      {"", "V1", 1, 0, 1, "错误:物品不能为空 !"},
      {"I1", "", 1, 0, 1, "错误:供应商不能为空 !"},
      {"I1", "V1", -0.001, 0, 1, "错误:进货数量不能小于 0 !"},
      {"I1", "V1", 2, 3, 1, "错误:进货数量不能小于已用数量 !"},
      {"I1", "V1", 1, 0, -0.01, "错误:进货单价不能小于 0 !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    r.NewLine();
    if (*c.item) r.ChooseItem(c.item, "名", "W1");
    if (*c.vendor) r.ChooseVendor(c.vendor, "供应商一");
    l.SetFieldValue("QTY", c.qty);
    l.SetFieldValue("USEQTY", c.used);
    l.SetFieldValue("UNITPRICE", c.price);
    EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(r.DetailOpen());
    EXPECT_EQ(l.State(), TDataSetState::dsInsert);
    r.CancelLine();
  }
  EXPECT_EQ(r.LastLineNo(), 0);

  // Save with the detail page open, with a date too far back (8000 days is
  // still fine), with more paid than the total.
  AddLine(r, "I1", 1, 1);
  r.NewLine();
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请先 确定 或 取消 明细操作 !");
  r.CancelLine();
  TdbOClientDataset& h = *r.Header();
  h.SetFieldValue("BOOKDATE", QDateTime(QDate::currentDate().addDays(-8001), QTime()));
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请输入正确的进货日期 !");
  h.SetFieldValue("BOOKDATE", QDateTime(QDate::currentDate().addDays(-8000), QTime()));
  h.SetFieldValue("PAIDAMT", 1.01);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:已付金额不能大于总金额 !");
  EXPECT_EQ(s.scalar("select count(*) from stockinh").toInt(), 0);
  h.SetFieldValue("PAIDAMT", 1.0);
  r.Save();
  EXPECT_EQ(s.scalar("select count(*) from stockinh").toInt(), 1);
  r.Close();
}

// Header and lines go to the server in one transaction: a line the server
// refuses keeps the header out too, the window keeps its rows, and once the
// line is corrected the same document saves, opening one lot per line.
TEST(StockinRules, SaveIsOneTransactionAndOpensLots) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& l = *r.Lines();
  AddLine(r, "I1", 5, 2);
  r.NewLine();
  r.ChooseItem("I2", "螺母", "W2");
  r.ChooseVendor("V1", "供应商一");
  l.SetFieldValue("QTY", 3.0);
  l.SetFieldValue("REMARK", QString(200, QChar(u'长')));  // wider than the column
  r.ConfirmLine();

  EXPECT_THROW(r.Save(), zsub::Abort);
  EXPECT_EQ(s.scalar("select count(*) from stockinh").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from stockinl").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from whm").toInt(), 0);
  EXPECT_EQ(l.RecordCount(), 2);
  const QString vtxno = r.Header()->AsString("VTXNO");
  EXPECT_FALSE(vtxno.isEmpty());

  l.Last();
  r.EditLine();
  l.SetFieldValue("REMARK", "备注'引号");
  r.ConfirmLine();
  ui.shown.clear();
  r.Save();
  EXPECT_EQ(ui.shown, QStringList{"保存成功,进货编号是 [ " + vtxno + " ] !"});
  const QString key = r.KeyNo();
  EXPECT_EQ(s.scalar("select VTXNO from stockinh where KEYNO='" + key + "'").toString(), vtxno);
  EXPECT_DOUBLE_EQ(s.scalar("select DTLSUMAMT from stockinh where KEYNO='" + key + "'").toDouble(), 10);
  EXPECT_EQ(s.scalar("select count(*) from stockinl where KEYNO='" + key + "' and SOURCENO=WHLKEYNO").toInt(), 2);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 5);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I2'").toDouble(), 3);
  EXPECT_EQ(s.scalar("select count(*) from whm m join stockinl l on l.SOURCENO=m.SOURCENO").toInt(), 2);
  EXPECT_EQ(s.scalar("select REMARK from stockinl where ITEMNO='I2'").toString(), "备注'引号");
  r.Close();
  EXPECT_EQ(s.m1().cds_stockinh->Filter, "1=2");
  EXPECT_FALSE(s.m1().cds_stockinl->CachedUpdates);
}

// A saved receipt whose lot was drawn from: edit keeps the vendor and price
// locked, the quantity cannot go below what was used, and the line cannot
// be deleted. View mode saves nothing.
TEST(StockinRules, UsedLotsAndViewMode) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  const QString key = SavedReceipt();
  // A sale takes 2 from the lot.
  Sell(s, "S1", "I1", 2);
  ASSERT_DOUBLE_EQ(s.scalar("select USEQTY from stockinl where KEYNO='" + key + "'").toDouble(), 2);

  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r, TDocRules::ModeEdit, key);
  EXPECT_EQ(r.LastLineNo(), 1);
  EXPECT_DOUBLE_EQ(r.LineSum(), 10);
  r.EditLine();
  EXPECT_FALSE(r.ItemEditable());
  EXPECT_FALSE(r.VendorAndPriceEditable());
  r.Lines()->SetFieldValue("QTY", 1.5);
  EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), "错误:进货数量不能小于已用数量 !");
  r.CancelLine();
  EXPECT_EQ(ErrorOf([&] { r.DeleteLine(); }), "错误:此物品的已用数量=2 (等于0可删除),不能删除 !");
  EXPECT_EQ(r.Lines()->RecordCount(), 1);
  r.CancelPending();
  r.Close();

  const QVariant stamp = s.scalar("select LASTUPDATE from stockinh where KEYNO='" + key + "'");
  r.Open(TDocRules::ModeView, key);
  EXPECT_FALSE(r.Header()->CachedUpdates);
  r.NewLine();  // nothing in view mode
  EXPECT_FALSE(r.DetailOpen());
  r.Save();
  r.Close();
  EXPECT_EQ(s.scalar("select LASTUPDATE from stockinh where KEYNO='" + key + "'"), stamp);
  EXPECT_EQ(s.scalar("select count(*) from stockinl").toInt(), 1);
}

// Without the twelfth right prices are neither shown nor entered: new lines
// are saved with price and amount 0.
TEST(StockinRules, PricesHiddenWithoutTheTwelfthRight) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  r.SetRights("YYYYYYYYYYYN");
  EXPECT_FALSE(r.PricesShown());
  EXPECT_FALSE(r.GridView(false).contains("unitprice"));
  r.Open(TDocRules::ModeNew, QString());
  AddLine(r, "I1", 5, 7);
  r.Save();
  EXPECT_DOUBLE_EQ(s.scalar("select UNITPRICE from stockinl").toDouble(), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select AMOUNT from stockinl").toDouble(), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select ALLAMT from stockinh").toDouble(), 0);
  r.Close();
}

// The window as the user drives it: F2 opens a line, the pickers fill it,
// Ctrl+Enter confirms it and, on the list page, saves; Esc cancels a line;
// the tabs do not switch pages by a click.
TEST(StockinWindow, NewReceiptWithTwoLines) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  QPointer<Tfrm_stockin> w = OpenNewDocument<Tfrm_stockin>(s, "YYYYYYYYYYYY");
  EXPECT_TRUE(w->OnListPage());
  EXPECT_FALSE(w->btn_edit->isEnabled());
  EXPECT_GE(w->cb_item->RowCount(), 2);
  {
    QTabBar* tabs = w->PageControl->tabBar();
    const QPointF at = tabs->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(tabs, &press);
  }
  EXPECT_TRUE(w->OnListPage());

  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->OnDetailPage());
  Press(w->edt_qty, Qt::Key_Escape);  // cancels the line, not the window
  EXPECT_TRUE(w->OnListPage());
  EXPECT_EQ(w->Rules().LastLineNo(), 0);

  struct Line {
    const char* item;
    const char* qty;
    const char* price;
  };
  for (const Line& line : {Line{"I1", "5", "2.5"}, Line{"I2", "3", "1"}}) {
    Press(w->Grid_lines, Qt::Key_F2);
    ASSERT_TRUE(w->OnDetailPage());
    EXPECT_TRUE(w->cb_item->isEnabled());
    ASSERT_TRUE(w->cb_item->ChooseKey(line.item));
    ASSERT_TRUE(w->cb_vendor->ChooseKey("V1"));
    EXPECT_EQ(w->edt_whvno->text(), QString(line.item) == "I1" ? "W1" : "W2");
    Type(w->edt_qty, line.qty);
    Type(w->edt_unitprice, line.price);
    Press(w->edt_unitprice, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
  }
  EXPECT_TRUE(w->btn_edit->isEnabled());
  EXPECT_EQ(w->Grid_lines->Model()->rowCount(), 2);
  EXPECT_DOUBLE_EQ(w->Rules().Header()->AsFloat("DTLSUMAMT"), 15.5);

  ui.asked.clear();
  Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(ui.asked, QStringList{"你确定要保存并退出吗?"});
  ASSERT_EQ(s.scalar("select count(*) from stockinh").toInt(), 1);
  const QString vtxno = s.scalar("select VTXNO from stockinh").toString();
  EXPECT_EQ(ui.shown.value(0), "保存成功,进货编号是 [ " + vtxno + " ] !");
  EXPECT_EQ(s.scalar("select count(*) from stockinl").toInt(), 2);
  EXPECT_DOUBLE_EQ(s.scalar("select AMOUNT from stockinl where ITEMNO='I1'").toDouble(), 12.5);
  QApplication::processEvents();
  EXPECT_TRUE(!w || !w->isVisible());
  delete w.data();
}

// The receipt report: dates refused when out of range or reversed (a single
// day is fine), lines of open receipts only, each text filter matching
// anywhere, quotes and Chinese taken as text.
TEST(Stockin1Rules, DatesAndFilters) {
  KvTestSession s;
  Arrange(s);
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V2', 'O''Brien 贸易', 'O')");
  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H1', 'SI', 'SI0001', '2024-05-10', 'O')");
  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H2', 'SI', 'SI0002', '2024-05-20', 'O')");
  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H3', 'SI', 'SI0003', '2024-05-20', 'X')");
  const char* lines[] = {
      "('H1', 1, 'I1', '螺丝''钉', 'V1', '供应商一', 5, 1, 10)",
      "('H1', 2, 'I2', '螺母', 'V2', 'O''Brien 贸易', 3, 2, 6)",
      "('H2', 1, 'I2', '螺母', 'V1', '供应商一', 1, 1, 1)",
      "('H3', 1, 'I1', '螺丝''钉', 'V1', '供应商一', 9, 1, 9)",
  };
  for (const char* l : lines)
    s.exec(QString("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, VENDORID, VENDORCNAME, QTY, UNITPRICE, "
                   "AMOUNT) values ") + l);

  const QDate today(2024, 6, 15);
  TStockin1Filter f = TStockin1Rules::Defaults(today);
  EXPECT_EQ(f.from, QDate(2024, 6, 1));
  EXPECT_EQ(f.to, today);
  const QString refused = "进货日期设置不对!";
  struct DateCase {
    QDate from, to;
    bool ok;
  };
  const DateCase dates[] = {
      {QDate(2024, 5, 2), QDate(2024, 5, 1), false},
      {today.addDays(-8001), today, false},
      {today.addDays(-8000), today, true},
      {QDate(2024, 5, 20), QDate(2024, 5, 20), true},
  };
  for (const DateCase& d : dates) {
    f.from = d.from;
    f.to = d.to;
    EXPECT_EQ(ErrorOf([&] { TStockin1Rules::CheckDates(f, today); }), d.ok ? QString() : refused)
        << d.from.toString().toStdString();
  }

  TStockin1Rules r(KvContext::Framework());
  struct Case {
    const char* name;
    std::function<void(TStockin1Filter&)> set;
    QStringList rows;  // vtxno/itemno/vendorid in report order
  };
  const Case cases[] = {
      {"whole month", [](TStockin1Filter&) {}, {"SI0001/I1/V1", "SI0001/I2/V2", "SI0002/I2/V1"}},
      {"one day", [](TStockin1Filter& x) { x.from = x.to = QDate(2024, 5, 20); }, {"SI0002/I2/V1"}},
      {"number", [](TStockin1Filter& x) { x.vtxno = " 0002 "; }, {"SI0002/I2/V1"}},
      {"item name", [](TStockin1Filter& x) { x.itemcname = "丝'"; }, {"SI0001/I1/V1"}},
      {"vendor name", [](TStockin1Filter& x) { x.vendorcname = "O'B"; }, {"SI0001/I2/V2"}},
      {"item and vendor", [](TStockin1Filter& x) { x.itemno = "I2"; x.vendorid = "V1"; }, {"SI0002/I2/V1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStockin1Filter x;
    x.from = QDate(2024, 5, 1);
    x.to = QDate(2024, 5, 31);
    c.set(x);
    KvContext::Query q = r.Run(x, today);
    QStringList got;
    for (q->First(); !q->Eof(); q->Next())
      got << q->AsString("VTXNO") + "/" + q->AsString("ITEMNO") + "/" + q->AsString("VENDORID");
    EXPECT_EQ(got, c.rows);
  }
  EXPECT_EQ(TStockin1Rules::CountText(1234), "记录数=1,234");
  EXPECT_EQ(TStockin1Rules::Title(QDate(2024, 5, 1), QDate(2024, 5, 31)), " 从2024/05/01 到 2024/05/31 采购进货报表 ");
}

// STOCKIN runs as a document list over the receipts (lines as its detail)
// whose child window is the receipt window; STOCKIN1 is a report program
// whose window prints "CASE13" as its report ID.
TEST(StockinPrograms, ListAndReportLaunch) {
  KvTestSession s;
  Arrange(s);
  kvforms::RegisterAllWindows();
  const TLaunchPlan plan = PlanLaunch("STOCKIN");
  EXPECT_EQ(plan.kind, TLaunchKind::SecondList);
  EXPECT_EQ(plan.rights, "YYYYYYYYYYYY");
  EXPECT_EQ(PlanLaunch("STOCKIN1").kind, TLaunchKind::Report);

  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H1', 'SI', 'SI0001', current_date, 'O')");
  s.exec("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, VENDORID, VENDORCNAME, QTY) "
         "values ('H1', 1, 'I1', 'x', 'V1', 'y', 2)");
  Tfrm_zlst_n list;
  list.PgmID = "STOCKIN";
  list.SetupList();
  // The quick search goes by the receipt number.
  list.Rules().QuickSearch("0001", kvlist::TMatchMode::Anywhere);
  ASSERT_EQ(list.Rules().Master()->RecordCount(), 1);
  EXPECT_EQ(list.Rules().Detail()->RecordCount(), 1);
  EXPECT_EQ(list.Rules().ChildWindowClass().toLower(), "tfrm_stockin");
  std::unique_ptr<QDialog> child(kvforms::TWindowRegistry::Instance().Create(list.Rules().ChildWindowClass()));
  EXPECT_NE(qobject_cast<TKvDocForm*>(child.get()), nullptr);

  std::unique_ptr<QDialog> report(kvforms::CreateProgramWindow("STOCKIN1"));
  auto* rpt = qobject_cast<Tfrm_stockin1*>(report.get());
  ASSERT_NE(rpt, nullptr);
  EXPECT_EQ(rpt->ProgramID(), "CASE13");
  EXPECT_EQ(rpt->dt_to->Value(), QDate::currentDate());
}

// The shared stock pieces the consuming documents use: the on-hand check
// with its two messages and the per-item running totals.
TEST(DocRules, OnHandCheckAndRunningTotals) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 1234.5, 1);
  r.Save();
  r.Close();
  const QString stem = "错误:物品编号[ I1 ]出货数量不能大于库存数量";
  EXPECT_EQ(ErrorOf([&] { r.CheckOnHand(" ", 1, stem); }), "检查库存数量出错,物品编号不能为空!");
  EXPECT_EQ(ErrorOf([&] { r.CheckOnHand("I1", 1234.5 + 0.00009, stem); }), QString());
  EXPECT_EQ(ErrorOf([&] { r.CheckOnHand("I1", 1234.6, stem); }), stem + "1,234.5");
  EXPECT_EQ(ErrorOf([&] { r.CheckOnHand("I2", 0.001, "x"); }), "x0");  // nothing on hand
  EXPECT_EQ(ErrorOf([&] { r.CheckOnHand("I1'", 1, "y"); }), "y0");      // quoted, not broken

  TKvRunningTotals t;
  t.Set("I1", 2);
  t.Set("I2", 1);
  t.Set("I1", 5);  // replaces
  EXPECT_EQ(t.Keys(), (QStringList{"I1", "I2"}));
  EXPECT_DOUBLE_EQ(t.Total("I1"), 5);
  t.Reduce("I1", 4.9999);  // 0.0001 left: kept
  EXPECT_TRUE(t.Contains("I1"));
  t.Reduce("I1", 0.00001);  // 0.00009 left: dropped
  EXPECT_FALSE(t.Contains("I1"));
  t.Reduce("I9", 1);  // not listed: nothing
  EXPECT_EQ(t.Keys(), QStringList{"I2"});
  EXPECT_DOUBLE_EQ(t.Total("I9"), 0);
}

// A saved receipt in the window: view mode disables the entry and closes
// on save without a question; edit of a drawn-from lot leaves only quantity
// and remark open; exit refuses while a line is open, then asks; without
// the price right the amount panels are hidden.
TEST(StockinWindow, ViewEditAndExit) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  const QString key = SavedReceipt();
  Sell(s, "S1", "I1", 1);

  s.global().setPgmFunkey("YYYYYYYYYYYY");
  {
    QPointer<Tfrm_stockin> w = new Tfrm_stockin;
    w->EntryMode = 2;
    w->EntryKeyNo = key;
    w->SetupScreen();
    w->show();
    QApplication::setActiveWindow(w);
    EXPECT_FALSE(w->btn_new->isEnabled());
    EXPECT_FALSE(w->btn_edit->isEnabled());
    EXPECT_FALSE(w->Panel_header->isEnabled());
    EXPECT_TRUE(w->btn_view->isEnabled());
    Press(w->Grid_lines, Qt::Key_F6);
    EXPECT_TRUE(w->OnDetailPage());
    EXPECT_FALSE(w->Panel_detail->isEnabled());
    Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);  // back to the list
    EXPECT_TRUE(w->OnListPage());
    ui.asked.clear();
    Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);  // closes, no question
    EXPECT_TRUE(ui.asked.isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(!w || !w->isVisible());
    delete w.data();
  }
  {
    QPointer<Tfrm_stockin> w = new Tfrm_stockin;
    w->EntryMode = 1;
    w->EntryKeyNo = key;
    w->SetupScreen();
    w->show();
    QApplication::setActiveWindow(w);
    Press(w->Grid_lines, Qt::Key_F3);
    ASSERT_TRUE(w->OnDetailPage());
    EXPECT_FALSE(w->cb_item->isEnabled());
    EXPECT_FALSE(w->cb_vendor->isEnabled());
    EXPECT_FALSE(w->edt_unitprice->isEnabled());
    EXPECT_TRUE(w->edt_qty->isEnabled());
    EXPECT_TRUE(w->edt_lremark->isEnabled());
    ui.shown.clear();
    w->RunAction([&] { w->btn_exitClick(); });
    EXPECT_EQ(ui.shown, QStringList{"请先 确定 或 取消 明细操作 !"});
    Press(w->edt_lremark, Qt::Key_Escape);
    EXPECT_TRUE(w->OnListPage());
    ui.asked.clear();
    ui.answer = QMessageBox::No;
    Press(w->Grid_lines, Qt::Key_Escape);
    EXPECT_EQ(ui.asked, QStringList{"你确定要关闭窗口吗?"});
    EXPECT_TRUE(w->isVisible());
    w->close();
    delete w.data();
  }
  s.global().setPgmFunkey("YYYYYYYYYYYN");
  {
    auto* w = new Tfrm_stockin;
    w->EntryMode = 2;
    w->EntryKeyNo = key;
    w->SetupScreen();
    EXPECT_TRUE(w->Panel_amount->isHidden());
    EXPECT_TRUE(w->Panel_lineamount->isHidden());
    for (int c = 0; c < w->Grid_lines->Model()->columnCount(); ++c)
      EXPECT_NE(w->Grid_lines->FieldOfColumn(c).toLower(), "unitprice");
    w->close();
  }
}

// Printing the shown rows: the title with the date range, the count and the
// sums; unit price and amount only with the price right.
TEST(Stockin1Window, PrintsTheShownRows) {
  KvTestSession s;
  Arrange(s);
  QTemporaryDir tmp;
  s.global().setRptOutputPath(tmp.filePath("out"));
  Ui ui;
  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H1', 'SI', 'SI0001', current_date, 'O')");
  s.exec("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, VENDORID, VENDORCNAME, QTY, UNITPRICE, AMOUNT) "
         "values ('H1', 1, 'I1', 'x', 'V1', 'y', 2.5, 4, 10)");
  s.exec("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, VENDORID, VENDORCNAME, QTY, UNITPRICE, AMOUNT) "
         "values ('H1', 2, 'I2', 'x', 'V1', 'y', 1, 1234.5, 1234.5)");
  for (const char* rights : {"YYYYYYYYYYYY", "YYYYYYYYYYYN"}) {
    SCOPED_TRACE(rights);
    s.global().setPgmFunkey(rights);
    Tfrm_stockin1 w;
    w.dt_from->SetValue(QDate::currentDate());
    w.Query();
    EXPECT_EQ(w.lbl_count->text(), "记录数=2");
    w.SelectOutput(3);
    ASSERT_TRUE(w.Produce()) << ui.shown.join("|").toStdString();
    const QStringList texts = w.LastPages().texts.value(0);
    const QString day = QDate::currentDate().toString("yyyy/MM/dd");
    EXPECT_TRUE(texts.contains(" 从" + day + " 到 " + day + " 采购进货报表 ")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("总条数 =2")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("3.5"));
    const bool prices = QString(rights).endsWith("Y");
    EXPECT_EQ(texts.contains("单价"), prices) << texts.join("|").toStdString();
    EXPECT_EQ(texts.contains("1,244.50"), prices);
  }
}

// Edit mode saves changes, deletions and new lines of a stored receipt in
// one go: the deleted lot is gone, the changed one follows, the new one opens;
// the header keeps its number and its sum follows the lines.
TEST(StockinRules, EditModeSave) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  QString key, vtxno;
  {
    TStockinRules r(KvContext::Framework());
    OpenWithAllRights(r);
    AddLine(r, "I1", 5, 2);
    AddLine(r, "I2", 4, 1);
    r.Save();
    key = r.KeyNo();
    vtxno = r.Header()->AsString("VTXNO");
    r.Close();
  }
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r, TDocRules::ModeEdit, key);
  TdbOClientDataset& l = *r.Lines();
  l.Last();  // I2
  ASSERT_TRUE(r.DeleteLine());
  l.First();  // I1: 5 -> 7
  r.EditLine();
  l.SetFieldValue("QTY", 7.0);
  r.ConfirmLine();
  AddLine(r, "I2", 1, 3);
  EXPECT_EQ(l.AsInteger("ISEQ"), 2);  // the deleted highest number is reused
  ui.shown.clear();
  r.Save();
  EXPECT_TRUE(ui.shown.isEmpty());  // the closing message is for new receipts
  r.Close();

  EXPECT_EQ(s.scalar("select VTXNO from stockinh where KEYNO='" + key + "'").toString(), vtxno);
  EXPECT_DOUBLE_EQ(s.scalar("select DTLSUMAMT from stockinh where KEYNO='" + key + "'").toDouble(), 17);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 7);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I2'").toDouble(), 1);
  EXPECT_EQ(s.scalar("select count(*) from whm").toInt(), 2);
}

// A storeman holding only the receipts (new, edit, view) saves one under the
// storeman's own database rights: the lot opens and the stamps name him.
TEST(StockinRules, AStoremanSavesUnderItsOwnRights) {
  KvTestSession s;
  Arrange(s);
  s.actAs("STORE", 0, {{"STOCKIN", "YYYNNYNNNNNN"}});
  Ui ui;
  TStockinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 5, 2);
  r.Save();
  const QString key = r.KeyNo();
  r.Close();
  EXPECT_EQ(s.rows("select FIRSTSTAFF, LASTSTAFF from stockinh where KEYNO='" + key + "'"),
            (QList<QVariantList>{{"STORE", "STORE"}}));
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 5);
  EXPECT_EQ(s.scalar("select count(*) from whm m join stockinl l on l.SOURCENO = m.SOURCENO").toInt(), 1);
}
