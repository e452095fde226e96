#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/frm_zlst_n.h"
#include "forms/kvlookupcombo.h"
#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading_fixture.h"
#include "shell/zmainmenu_rules.h"
#include "trading/deduction_rules.h"
#include "trading/dm_master1.h"
#include "trading/frm_deduction.h"
#include "trading/frm_sale.h"
#include "trading/sale_rules.h"

namespace {

using namespace tradingtest;

// Items, a customer and two vendors; no stock yet.
void Arrange(KvTestSession& s) {
  AddItem(s, "I1", "螺丝'钉", "W1");
  AddItem(s, "I2", "螺母", "W2");
  AddItem(s, "I3", "垫片", "W1");
  AddCustomer(s, "C1", "客户'一");
  AddVendor(s, "V1", "供应商一");
  AddVendor(s, "V2", "供应商二");
}

// A new line of `item` to customer C1, confirmed.
void AddLine(TSaleRules& r, const QString& item, double qty, double price = 1, double rebate = 0) {
  r.NewLine();
  r.ChooseItem(item, "名", "W1", 0);
  r.ChooseCustomer("C1", "客户'一");
  r.Lines()->SetFieldValue("QTY", qty);
  r.Lines()->SetFieldValue("UNITPRICE", price);
  r.Lines()->SetFieldValue("HUIKOUAMT", rebate);
  r.ConfirmLine();
}

QString StockMessage(const QString& item, const QString& onHand) {
  return "错误:物品编号[ " + item + " ]出货数量不能大于库存数量" + onHand;
}

}  // namespace

// One deduction reader for the three consuming documents: a line of 7 drawn
// from lots of 5 (oldest, at 2) and 5 (at 3) shows 5 from the first lot and
// 2 from the second, by VSEQ, with the lot's vendor and price; the price
// column only with prices shown; a line without key is refused.
TEST(DeductionRules, ReadsEachDeductionTable) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  struct Case {
    const char* table;
    const char* item;
    const char* header;
    const char* line;
  };
  const Case cases[] = {
      {"salem", "I1", "insert into SaleH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('D', 'SO', 'D', current_date, 'O')",
       "insert into Salel (KEYNO, ISEQ, ITEMNO, ITEMCNAME, CUSTID, QTY, STATUS) values ('D', 1, 'I1', 'x', 'C1', 7, 'O')"},
      {"Prodm", "I2",
       "insert into prodH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, QTY, USEQTY, STATUS) values ('P', 'PR', 'P', "
       "current_date, 'I3', 1, 0, 'O')",
       "insert into prodl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, STATUS) values ('P', 1, 'I2', 'x', 7, 'O')"},
      {"issuem", "I3", "insert into IssueH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('Q', 'IS', 'Q', current_date, 'O')",
       "insert into IssueL (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, USEQTY, STATUS) values ('Q', 1, 'I3', 'x', 7, 0, 'O')"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Receive(s, QString("R%1a").arg(n), c.item, "V1", 5, 2, 20);
    Receive(s, QString("R%1b").arg(n), c.item, "V2", 5, 3, 10);
    ++n;
    s.exec(c.header);
    s.exec(c.line);
    const QString key = QString(c.header).section("values ('", 1).left(1);

    TDeductionRules d(KvContext::Framework(), c.table);
    d.SetPricesShown(true);
    d.Load(key, 1);
    ASSERT_EQ(d.RowCount(), 2);
    TdbOClientDataset& m = *d.Rows();
    const struct {
      int vseq;
      const char* vendor;
      const char* name;
      double qty, price;
    } want[] = {{1, "V1", "供应商一", 5, 2}, {2, "V2", "供应商二", 2, 3}};
    for (const auto& w : want) {
      EXPECT_EQ(m.AsInteger("vseq"), w.vseq);
      EXPECT_EQ(m.AsString("vendorid"), w.vendor);
      EXPECT_EQ(m.AsString("cname"), w.name);
      EXPECT_DOUBLE_EQ(m.AsFloat("qty"), w.qty);
      EXPECT_DOUBLE_EQ(m.AsFloat("unitprice"), w.price);
      m.Next();
    }
    EXPECT_TRUE(d.GridView().endsWith("unitprice"));
    EXPECT_TRUE(d.GridTitles().endsWith("进货单价"));
    d.SetPricesShown(false);
    EXPECT_FALSE(d.GridView().contains("unitprice"));
    EXPECT_FALSE(d.GridTitles().contains("进货单价"));

    d.Load(key, 2);  // a line never served
    EXPECT_EQ(d.RowCount(), 0);
    EXPECT_EQ(ErrorOf([&] { d.Load(" ", 1); }), "错误:表格中没有数据可以查看扣数明细!");
    d.Load("x' or ''='", 1);  // quoted, not run
    EXPECT_EQ(d.RowCount(), 0);
    d.Clear();
    EXPECT_EQ(d.Rows(), nullptr);
  }
}

// The per-item running totals of new lines: a second line of an item is
// checked with both quantities; a refused line stays open and books
// nothing; deleting new lines lowers the total and the last one drops the
// item, so the next line starts from zero.
TEST(SaleRules, NewLinesOfOneItemAreCheckedTogether) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 10, 2, 5);
  TSaleRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& l = *r.Lines();

  AddLine(r, "I1", 6);
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 6);
  r.NewLine();
  r.ChooseItem("I1", "名", "W1", 10);
  r.ChooseCustomer("C1", "客户'一");
  l.SetFieldValue("QTY", 4.5);
  EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), StockMessage("I1", "10"));
  EXPECT_TRUE(r.DetailOpen());
  EXPECT_EQ(l.State(), TDataSetState::dsInsert);
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 6);
  l.SetFieldValue("QTY", 4.0);
  r.ConfirmLine();
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 10);
  EXPECT_FALSE(l.AsString("SOURCENO").isEmpty());

  l.Last();
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 6);
  l.First();
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_FALSE(r.Totals().Contains("I1"));
  AddLine(r, "I1", 10);
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 10);

  // An item never received, and the check without an item.
  r.NewLine();
  r.ChooseItem("I2", "螺母", "W2", 0);
  r.ChooseCustomer("C1", "客户'一");
  l.SetFieldValue("QTY", 0.5);
  EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), StockMessage("I2", "0"));
  r.CancelLine();
  EXPECT_EQ(ErrorOf([&] { r.CheckStock(" ", 1); }), "检查库存数量出错,物品编号不能为空!");
  r.CancelPending();
  r.Close();
}

// Line amounts (QTY x UNITPRICE - HUIKOUAMT to cents, 0 at a zero price),
// their sum in the header, and each refusal of a line (a rebate below 0 or
// above the line's quantity x price among them) and of the save with
// nothing written.
TEST(SaleRules, AmountsAndRefusals) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 100, 2, 5);
  TSaleRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& h = *r.Header();
  TdbOClientDataset& l = *r.Lines();
  const struct {
    double qty, price, rebate, amount;
  } amounts[] = {{3, 2, 1, 5}, {2, 2.5, 5, 0}, {5, 0, 0, 0}, {3, 0.895, 0, 2.69}};
  double sum = 0;
  for (const auto& a : amounts) {
    SCOPED_TRACE(a.amount);
    AddLine(r, "I1", a.qty, a.price, a.rebate);
    EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), a.amount);
    sum += a.amount;
  }
  EXPECT_DOUBLE_EQ(h.AsFloat("DTLSUMAMT"), sum);
  // Typing: leaving the rebate recomputes the open line.
  l.First();
  r.EditLine();
  l.SetFieldValue("HUIKOUAMT", 0.5);
  r.RecalcLineAmount();
  EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), 5.5);
  r.ConfirmLine();
  EXPECT_DOUBLE_EQ(h.AsFloat("DTLSUMAMT"), sum + 0.5);

  const QString rebateOver = "错误:回扣不能大于出货金额(出货数量 x 出货单价) !";
  struct Case {
    const char* item;
    const char* customer;
    double qty, price, rebate;
    QString message;
  };
  const Case cases[] = {
      {"", "C1", 1, 1, 0, "错误:物品不能为空 !"},
      {"I1", "", 1, 1, 0, "错误:客户不能为空 !"},
      {"I1", "C1", -0.001, 1, 0, "错误:出货数量不能小于 0 !"},
      {"I1", "C1", 1, -0.01, 0, "错误:出货单价不能小于 0 !"},
      {"I1", "C1", 1, 5, 100, rebateOver},
      {"I1", "C1", 2, 2.5, 5.01, rebateOver},
      {"I1", "C1", 1, 0, 1, rebateOver},
      {"I1", "C1", 1, 5, -1, "错误:回扣不能小于 0 !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    r.NewLine();
    if (*c.item) r.ChooseItem(c.item, "名", "W1", 1);
    if (*c.customer) r.ChooseCustomer(c.customer, "客户");
    l.SetFieldValue("QTY", c.qty);
    l.SetFieldValue("UNITPRICE", c.price);
    l.SetFieldValue("HUIKOUAMT", c.rebate);
    EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), c.message);
    EXPECT_TRUE(r.DetailOpen());
    r.CancelLine();
  }
  // Editing a saved line is held to the same rule.
  l.First();
  r.EditLine();
  l.SetFieldValue("HUIKOUAMT", 6.01);
  EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), rebateOver);
  r.CancelLine();

  h.SetFieldValue("BOOKDATE", QDateTime(QDate::currentDate().addDays(-8001), QTime()));
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请输入正确的出货日期 !");
  h.SetFieldValue("BOOKDATE", QDateTime(QDate::currentDate(), QTime()));
  h.SetFieldValue("PAIDAMT", h.AsFloat("ALLAMT") + 0.01);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:已收金额不能大于总金额 !");
  EXPECT_EQ(s.scalar("select count(*) from SaleH").toInt(), 0);
  r.CancelPending();
  r.Close();
}

// Stock gone between confirm and save: another session's sale makes the
// save's own check refuse with the item's message; when the database's
// guard is what refuses, the user sees its text alone. Either way nothing
// is kept and the window keeps its rows for another try.
TEST(SaleRules, SaveRefusedWhenStockWentMeanwhile) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 10, 2, 5);
  TSaleRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 4);
  AddLine(r, "I1", 4);
  s.exec("insert into SaleH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('X1', 'SO', 'X1', current_date, 'O')");
  s.exec("insert into Salel (KEYNO, ISEQ, ITEMNO, ITEMCNAME, CUSTID, QTY, STATUS) values ('X1', 1, 'I1', 'x', 'C1', 5, 'O')");

  EXPECT_EQ(ErrorOf([&] { r.Save(); }), StockMessage("I1", "5"));
  EXPECT_EQ(s.scalar("select count(*) from SaleH").toInt(), 1);
  EXPECT_EQ(r.Lines()->RecordCount(), 2);

  // The on-hand total claims more than the lots hold: only the guard sees it.
  s.ownerExec("update whh set QTY = 100 where ITEMNO = 'I1'");
  ui.shown.clear();
  EXPECT_THROW(r.Save(), zsub::Abort);
  EXPECT_EQ(ui.shown, QStringList{StockMessage("I1", "1")});  // what was left for the second line
  EXPECT_EQ(s.scalar("select count(*) from SaleH").toInt(), 1);
  EXPECT_EQ(s.scalar("select count(*) from Salel").toInt(), 1);
  EXPECT_DOUBLE_EQ(s.scalar("select CHAQTY from whm").toDouble(), 5);
  EXPECT_EQ(r.Lines()->RecordCount(), 2);

  // Corrected, the same document saves.
  s.ownerExec("update whh set QTY = 5 where ITEMNO = 'I1'");
  r.Lines()->Last();
  ASSERT_TRUE(r.DeleteLine());
  ui.shown.clear();
  r.Save();
  EXPECT_EQ(ui.shown.size(), 1);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 1);
  r.Close();
}

// A saved sale opened again: a saved line keeps its item and quantity
// (customer, price, rebate, contract and remark change), and deleting it
// leaves the running totals of the new lines alone.
TEST(SaleRules, SavedLinesKeepQuantityAndTotals) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 10, 2, 5);
  QString key;
  {
    TSaleRules r(KvContext::Framework());
    OpenWithAllRights(r);
    AddLine(r, "I1", 3, 2);
    r.Save();
    key = r.KeyNo();
    r.Close();
  }
  TSaleRules r(KvContext::Framework());
  OpenWithAllRights(r, TDocRules::ModeEdit, key);
  TdbOClientDataset& l = *r.Lines();
  EXPECT_DOUBLE_EQ(r.LineSum(), 6);
  r.EditLine();
  EXPECT_FALSE(r.ItemEditable());
  l.SetFieldValue("QTY", 9.0);
  r.ChooseCustomer("C1", "新客户");
  l.SetFieldValue("HETONGNO", "HT'1");
  l.SetFieldValue("UNITPRICE", 5.0);
  r.ConfirmLine();
  EXPECT_DOUBLE_EQ(l.AsFloat("QTY"), 3);
  EXPECT_DOUBLE_EQ(l.AsFloat("AMOUNT"), 15);
  EXPECT_DOUBLE_EQ(r.LineSum(), 15);

  AddLine(r, "I1", 2);
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 2);
  l.First();  // the saved line
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_DOUBLE_EQ(r.Totals().Total("I1"), 2);
  l.First();  // the new line
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_FALSE(r.Totals().Contains("I1"));
  r.CancelPending();
  r.Close();
}

// Without the twelfth right nothing priced shows or is entered: the grids
// have no price columns and a new line is saved without price, rebate or
// amount.
TEST(SaleRules, PricesHiddenWithoutTheTwelfthRight) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 10, 2, 5);
  TSaleRules r(KvContext::Framework());
  r.SetRights("YYYYYYYYYYYN");
  EXPECT_FALSE(r.PricesShown());
  for (const char* priced : {"unitprice", "huikouamt", "amount"}) EXPECT_FALSE(r.GridView(false).contains(priced));
  EXPECT_EQ(r.GridTitles(false).split(',').size(), r.GridView(false).split(',').size());
  r.Open(TDocRules::ModeNew, QString());
  AddLine(r, "I1", 5, 7, 1);
  r.Save();
  EXPECT_DOUBLE_EQ(s.scalar("select UNITPRICE from Salel").toDouble(), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select HUIKOUAMT from Salel").toDouble(), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select AMOUNT from Salel").toDouble(), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select ALLAMT from SaleH").toDouble(), 0);
  r.Close();
}

// The window as the user drives it: the item picker lists only items in
// stock and proposes the on-hand quantity ("查看仓库总数" tells it), a line
// is entered by keys and
// saved with the closing message; opened again to view, "扣数" shows from
// which lots the line was served (5 from the older lot, 2 from the newer)
// and Esc goes back to the list.
TEST(SaleWindow, NewSaleAndItsDeductionPage) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 5, 2, 20);
  Receive(s, "R2", "I1", "V2", 5, 3, 10);
  QPointer<Tfrm_sale> w = OpenNewDocument<Tfrm_sale>(s, "YYYYYYYYYYYY");
  ASSERT_EQ(w->cb_item->RowCount(), 1);  // I2 and I3 have no stock
  EXPECT_EQ(w->cb_item->Row(0).value(2).toDouble(), 10);

  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->OnDetailPage());
  ASSERT_TRUE(w->cb_item->ChooseKey("I1"));
  EXPECT_EQ(w->edt_qty->text(), "10");
  ASSERT_TRUE(w->cb_customer->ChooseKey("C1"));
  EXPECT_EQ(w->edt_custcname->text(), "客户'一");
  w->btn_onhand->click();
  EXPECT_EQ(ui.shown, QStringList{"库存总数=10 !"});
  ui.shown.clear();
  w->edt_qty->clear();
  Type(w->edt_qty, "7");
  w->edt_unitprice->clear();  // showing 0 as the grid does (0.0000, 0.00)
  Type(w->edt_unitprice, "4");
  w->edt_huikou->clear();
  Type(w->edt_huikou, "1");
  Press(w->edt_huikou, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
  EXPECT_DOUBLE_EQ(w->Rules().Header()->AsFloat("DTLSUMAMT"), 27);

  Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(s.scalar("select count(*) from SaleH").toInt(), 1);
  const QString vtxno = s.scalar("select VTXNO from SaleH").toString();
  EXPECT_TRUE(vtxno.startsWith("SO"));
  EXPECT_EQ(ui.shown, QStringList{"保存成功,出货编号是 [ " + vtxno + " ] !"});
  const QString key = s.scalar("select KEYNO from SaleH").toString();
  QApplication::processEvents();
  delete w.data();

  w = new Tfrm_sale;
  w->EntryMode = 2;
  w->EntryKeyNo = key;
  w->SetupScreen();
  w->show();
  QApplication::setActiveWindow(w);
  Tfrm_deduction* page = w->Page_deduction;
  ASSERT_TRUE(page->btn_deduct->isEnabled());
  page->btn_deduct->click();
  ASSERT_TRUE(page->Showing());
  EXPECT_EQ(page->edt_iseq->text(), "1");
  EXPECT_EQ(page->edt_itemno->text(), "I1");
  EXPECT_EQ(page->edt_qty->text(), "7");
  TdbOClientDataset* m = page->Grid_deduction->Dataset();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->RecordCount(), 2);
  m->First();
  EXPECT_EQ(m->AsString("vendorid"), "V1");
  EXPECT_DOUBLE_EQ(m->AsFloat("qty"), 5);
  m->Next();
  EXPECT_EQ(m->AsString("vendorid"), "V2");
  EXPECT_DOUBLE_EQ(m->AsFloat("qty"), 2);
  EXPECT_EQ(page->Grid_deduction->Model()->headerData(6, Qt::Horizontal).toString(), "进货单价");
  Press(page->Grid_deduction, Qt::Key_Escape);
  EXPECT_TRUE(w->OnListPage());
  EXPECT_EQ(page->Grid_deduction->Dataset(), nullptr);
  w->close();
  QApplication::processEvents();
  delete w.data();
}

// A rebate larger than the line is refused on confirm with the focus on the
// rebate; the detail fields show amounts as the grid does, read-only ones
// in the read-only colour.
TEST(SaleWindow, RebateAboveTheLineIsRefusedAtTheRebate) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  Receive(s, "R1", "I1", "V1", 5, 2, 20);
  QPointer<Tfrm_sale> w = OpenNewDocument<Tfrm_sale>(s, "YYYYYYYYYYYY");
  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->cb_item->ChooseKey("I1"));
  ASSERT_TRUE(w->cb_customer->ChooseKey("C1"));
  // The read-only amount in the read-only colour, the rebate not.
  const QColor readOnly = QApplication::palette().color(QPalette::Active, QPalette::Button);
  EXPECT_EQ(w->edt_amount->palette().color(QPalette::Active, QPalette::Base), readOnly);
  EXPECT_NE(w->edt_huikou->palette().color(QPalette::Active, QPalette::Base), readOnly);
  for (auto [e, text] : {std::pair{w->edt_qty, "2"}, {w->edt_unitprice, "2.5"}, {w->edt_huikou, "100"}}) {
    e->clear();
    Type(e, text);
  }
  Press(w->edt_lremark, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(ui.shown, QStringList{"错误:回扣不能大于出货金额(出货数量 x 出货单价) !"});
  EXPECT_TRUE(w->OnDetailPage());
  EXPECT_EQ(QApplication::focusWidget(), w->edt_huikou);
  EXPECT_EQ(w->Rules().Lines()->State(), TDataSetState::dsInsert);

  w->edt_huikou->clear();
  Type(w->edt_huikou, "-1");
  ui.shown.clear();
  Press(w->edt_huikou, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(ui.shown, QStringList{"错误:回扣不能小于 0 !"});

  w->edt_huikou->clear();
  Type(w->edt_huikou, "1");
  Press(w->edt_huikou, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w->OnListPage());
  // 2 x 2.5 - 1 = 4: "4.00" as in the grid.
  Press(w->Grid_lines, Qt::Key_F6);
  EXPECT_EQ(w->edt_amount->text(), "4.00");
  EXPECT_EQ(w->edt_huikou->text(), "1.00");
  EXPECT_EQ(w->edt_unitprice->text(), "2.5");
  KvDatasetModel* m = w->Grid_lines->Model();
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->FieldName(c).compare("amount", Qt::CaseInsensitive) == 0)
      EXPECT_EQ(m->data(m->index(0, c)).toString(), w->edt_amount->text());
  w->close();
  delete w.data();
}

// The SALE program: a document list over SaleH with its lines, opening the
// sale window.
TEST(SaleProgram, ListOpensTheSaleWindow) {
  KvTestSession s;
  Arrange(s);
  kvforms::RegisterAllWindows();
  const TLaunchPlan plan = PlanLaunch("SALE");
  EXPECT_EQ(plan.kind, TLaunchKind::SecondList);
  EXPECT_EQ(plan.rights, "YYYYYYYYYYYY");
  Receive(s, "R1", "I1", "V1", 5, 2, 5);
  s.exec("insert into SaleH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H1', 'SO', 'SO0001', current_date, 'O')");
  s.exec("insert into Salel (KEYNO, ISEQ, ITEMNO, ITEMCNAME, CUSTID, QTY, STATUS) values ('H1', 1, 'I1', 'x', 'C1', 2, 'O')");
  Tfrm_zlst_n list;
  list.PgmID = "SALE";
  list.SetupList();
  list.Rules().QuickSearch("0001", kvlist::TMatchMode::Anywhere);
  ASSERT_EQ(list.Rules().Master()->RecordCount(), 1);
  EXPECT_EQ(list.Rules().Detail()->RecordCount(), 1);
  EXPECT_EQ(list.Rules().ChildWindowClass().toLower(), "tfrm_sale");
  std::unique_ptr<QDialog> child(kvforms::TWindowRegistry::Instance().Create(list.Rules().ChildWindowClass()));
  EXPECT_NE(qobject_cast<Tfrm_sale*>(child.get()), nullptr);
}

// A seller holding only the sales (new, edit, view) sells under the
// seller's own database rights: stock goes down through the triggers, which
// the seller could not write, and the stamps name the seller.
TEST(SaleRules, ASellerSellsUnderItsOwnRights) {
  KvTestSession s;
  Arrange(s);
  Receive(s, "R1", "I1", "V1", 10, 2, 5);
  s.actAs("SELLER", 0, {{"SALE", "YYYNNYNNNNNN"}});
  Ui ui;
  TSaleRules r(KvContext::Framework());
  OpenWithAllRights(r);
  AddLine(r, "I1", 3, 2);
  r.Save();
  const QString key = r.KeyNo();
  r.Close();
  EXPECT_EQ(s.rows("select FIRSTSTAFF, LASTSTAFF from saleh where KEYNO='" + key + "'"),
            (QList<QVariantList>{{"SELLER", "SELLER"}}));
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from whh where ITEMNO='I1'").toDouble(), 7);
  EXPECT_DOUBLE_EQ(s.scalar("select sum(QTY) from salem where KEYNO='" + key + "'").toDouble(), 3);
}
