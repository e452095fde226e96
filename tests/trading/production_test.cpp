#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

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
#include "trading/dm_master1.h"
#include "trading/frm_deduction.h"
#include "trading/frm_issue.h"
#include "trading/frm_issueprod.h"
#include "trading/frm_prodin.h"
#include "trading/issue_rules.h"
#include "trading/issueprod_rules.h"
#include "trading/prodin_rules.h"

namespace {

using namespace tradingtest;

// Product P; materials M1 (10 in stock) and M2 (6 in stock, a quote in its name).
void Arrange(KvTestSession& s) {
  AddItem(s, "P", "成品", "W1");
  AddItem(s, "M1", "原料一", "W2");
  AddItem(s, "M2", "原料'二", "W2");
  s.exec("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('R1', 'SI', 'R1', current_date - 10, 'O')");
  s.exec("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, UNITPRICE, SOURCENO, STATUS) "
         "values ('R1', 1, 'M1', '原料一', 10, 2, 'LOT1', 'O')");
  s.exec("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, UNITPRICE, SOURCENO, STATUS) "
         "values ('R1', 2, 'M2', '原料''二', 6, 3, 'LOT2', 'O')");
}

double Whh(KvTestSession& s, const QString& item) {
  return s.scalar("select coalesce(sum(QTY), 0) from whh where ITEMNO='" + item + "'").toDouble();
}

QString NameOf(const QString& item) { return item == "M1" ? "原料一" : item == "M2" ? "原料'二" : "成品"; }

// A material line of the production window's rules; throws as confirm does.
void AddMaterial(TProdinRules& r, const QString& item, double qty, const QString& remark = QString()) {
  r.NewLine();
  r.ChooseMaterial(item, NameOf(item), "W2", 99);
  r.Lines()->SetFieldValue("QTY", qty);
  if (!remark.isEmpty()) r.Lines()->SetFieldValue("REMARK", remark);
  r.ConfirmLine();
}

void AddIssued(TIssueRules& r, const QString& item, double qty) {
  r.NewLine();
  r.ChooseMaterial(item, NameOf(item), "W2", 99);
  r.Lines()->SetFieldValue("QTY", qty);
  r.ConfirmLine();
}

// A saved issue of the given lines; returns the SOURCENO of each line.
QStringList SaveIssue(KvTestSession& s, const QList<QPair<QString, double>>& lines) {
  TIssueRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  for (const auto& l : lines) AddIssued(r, l.first, l.second);
  r.Save();
  const QString key = r.KeyNo();
  r.Close();
  QStringList sources;
  for (int i = 1; i <= lines.size(); ++i)
    sources << s.scalar("select SOURCENO from issuel where KEYNO='" + key + "' and ISEQ=" + QString::number(i))
                   .toString();
  return sources;
}

// A saved production of `qty` P from `material`; returns its KEYNO.
QString SaveProduction(double qty, const QString& material, double used) {
  TProdinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  r.ChooseProduct("P", "成品", "W1");
  r.Header()->SetFieldValue("QTY", qty);
  r.Header()->SetFieldValue("UNITPRICE", 1.5);
  AddMaterial(r, material, used);
  r.Save();
  const QString key = r.KeyNo();
  r.Close();
  return key;
}

// Opens the saved document in view mode, shows the deduction detail of its
// first line and returns its row count; Esc goes back to the list page.
template <class Window>
int DeductedLots(const QString& key) {
  QPointer<Window> w = new Window;
  w->EntryMode = 2;
  w->EntryKeyNo = key;
  w->SetupScreen();
  w->show();
  EXPECT_TRUE(w->Page_deduction->btn_deduct->isEnabled());
  w->Page_deduction->btn_deduct->click();
  EXPECT_TRUE(w->Page_deduction->Showing());
  const int rows = w->Page_deduction->Grid_deduction->Model()->rowCount();
  Press(w->Page_deduction->Grid_deduction, Qt::Key_Escape);
  EXPECT_TRUE(w->OnListPage());
  w->close();
  delete w.data();
  return rows;
}

}  // namespace

// The product is chosen first and stays once a line exists; material lines
// are refused in order (no material, the product itself, below zero, beyond
// stock counted with the earlier new lines of the item), and a deleted new
// line gives its quantity back to the item's running total.
TEST(ProdinRules, ProductAndMaterialLines) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TProdinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& h = *r.Header();
  TdbOClientDataset& l = *r.Lines();
  EXPECT_EQ(h.AsString("PREFIXID"), "PR");
  EXPECT_EQ(ErrorOf([&] { r.NewLine(); }), "错误:生产的物品不能为空,请先输入生产物品 !");
  EXPECT_FALSE(r.DetailOpen());
  EXPECT_EQ(r.LastLineNo(), 0);

  EXPECT_TRUE(r.ProductEditable());
  r.ChooseProduct("P", "成品", "W1");
  EXPECT_EQ(h.AsString("WHVNO"), "W1");

  struct Case {
    const char* item;
    double qty;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, "错误:物品不能为空 !"},
      {"P", 1, "错误:原料物品不能和生产物品相同 !"},
      {"M1", -0.01, "错误:用料数量不能小于 0 !"},
      {"M1", 10.01, "错误:物品编号[ M1 ]用料数量不能大于库存数量10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    r.NewLine();
    if (*c.item) r.ChooseMaterial(c.item, NameOf(c.item), "W2", 10);
    l.SetFieldValue("QTY", c.qty);
    EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(r.DetailOpen());
    EXPECT_EQ(l.State(), TDataSetState::dsInsert);
    r.CancelLine();
  }
  EXPECT_EQ(r.Running().Count(), 0);

  // Picking proposes the quantity in stock.
  r.NewLine();
  r.ChooseMaterial("M1", "原料一", "W2", 10);
  EXPECT_DOUBLE_EQ(l.AsFloat("QTY"), 10);
  l.SetFieldValue("QTY", 4.0);
  r.ConfirmLine();
  EXPECT_FALSE(l.AsString("SOURCENO").isEmpty());
  EXPECT_FALSE(r.ProductEditable());
  r.ChooseProduct("M2", "原料'二", "W2");
  EXPECT_EQ(h.AsString("ITEMNO"), "P");

  // The second line of M1 is measured with the first: 4 + 7 > 10.
  EXPECT_EQ(ErrorOf([&] { AddMaterial(r, "M1", 7); }), "错误:物品编号[ M1 ]用料数量不能大于库存数量10");
  r.CancelLine();
  AddMaterial(r, "M1", 6);
  EXPECT_DOUBLE_EQ(r.Running().Total("M1"), 10);
  ASSERT_TRUE(r.DeleteLine());  // the 6
  EXPECT_DOUBLE_EQ(r.Running().Total("M1"), 4);
  l.First();
  ASSERT_TRUE(r.DeleteLine());  // the 4: M1 leaves the list
  EXPECT_FALSE(r.Running().Contains("M1"));

  // Editing a line keeps material and quantity.
  AddMaterial(r, "M2", 2);
  r.EditLine();
  EXPECT_FALSE(r.MaterialEditable());
  r.ChooseMaterial("M1", "原料一", "W2", 10);
  EXPECT_EQ(l.AsString("ITEMNO"), "M2");
  r.CancelLine();

  ui.shown.clear();
  r.ShowAvailable();
  EXPECT_EQ(ui.shown, QStringList{"库存总数=6 !"});
  r.Close();
}

// The save's refusals come in their order, each with nothing written; a
// line the server refuses keeps the header out too and the window keeps its
// rows; the saved production opens a lot of the product and draws the
// materials from stock.
TEST(ProdinRules, SaveRefusalsInOrderThenStockEffects) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TProdinRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& h = *r.Header();
  TdbOClientDataset& l = *r.Lines();
  const QDate today = QDate::currentDate();
  h.SetFieldValue("BOOKDATE", QDateTime(today.addDays(-8001), QTime()));
  h.SetFieldValue("UNITPRICE", -0.01);
  h.SetFieldValue("QTY", -1.0);

  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请输入正确的生产日期 !");
  h.SetFieldValue("BOOKDATE", QDateTime(today.addDays(-8000), QTime()));
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:生产单价不能小于 0 !");
  h.SetFieldValue("UNITPRICE", 2.345);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:生产的物品不能为空 !");
  r.ChooseProduct("P", "成品", "W1");
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:生产数量不能小于 0 !");
  h.SetFieldValue("QTY", 3.0);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:生产物料不能为空,下面的表格中至少要有一条数据 !");
  r.NewLine();
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请先 确定 或 取消 明细操作 !");
  r.CancelLine();
  AddMaterial(r, "M1", 10);
  AddMaterial(r, "M2", 1);
  // Another user takes one M1 after the line was confirmed.
  Sell(s, "S1", "M1", 1);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:物品编号[ M1 ]用料数量不能大于库存数量9");
  EXPECT_EQ(s.scalar("select count(*) from prodh").toInt(), 0);

  // Down to 9, with a remark longer than its column: the server refuses
  // the line and so keeps the header out.
  l.First();
  ASSERT_TRUE(r.DeleteLine());
  AddMaterial(r, "M1", 9, QString(200, QChar(u'长')));
  EXPECT_THROW(r.Save(), zsub::Abort);
  EXPECT_EQ(s.scalar("select count(*) from prodh").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from prodl").toInt(), 0);
  EXPECT_DOUBLE_EQ(Whh(s, "M1"), 9);
  EXPECT_EQ(l.RecordCount(), 2);
  const QString vtxno = h.AsString("VTXNO");
  EXPECT_TRUE(vtxno.contains("PR")) << vtxno.toStdString();

  l.Last();
  r.EditLine();
  l.SetFieldValue("REMARK", "备注'引号");
  r.ConfirmLine();
  ui.shown.clear();
  r.Save();
  EXPECT_EQ(ui.shown, QStringList{"保存成功,生产编号是 [ " + vtxno + " ] !"});
  const QString key = r.KeyNo();
  r.Close();

  EXPECT_DOUBLE_EQ(s.scalar("select AMOUNT from prodh where KEYNO='" + key + "'").toDouble(), 7.04);  // 3 x 2.345
  EXPECT_DOUBLE_EQ(Whh(s, "P"), 3);
  EXPECT_DOUBLE_EQ(Whh(s, "M1"), 0);
  EXPECT_DOUBLE_EQ(Whh(s, "M2"), 5);
  EXPECT_DOUBLE_EQ(s.scalar("select INQTY from whm where SOURCENO='" + key + "'").toDouble(), 3);
  EXPECT_DOUBLE_EQ(s.scalar("select sum(QTY) from prodm where KEYNO='" + key + "'").toDouble(), 10);
  EXPECT_EQ(s.scalar("select REMARK from prodl where ITEMNO='M1'").toString(), "备注'引号");
}

// A production whose product was partly drawn from: date, remark, price and
// quantity still change, the quantity not below what was drawn, the product
// stays, and no material line can be added or deleted.
TEST(ProdinRules, PartlyDrawnProduct) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  const QString key = SaveProduction(10, "M1", 2);
  Sell(s, "S1", "P", 4);
  ASSERT_DOUBLE_EQ(s.scalar("select USEQTY from prodh where KEYNO='" + key + "'").toDouble(), 4);

  TProdinRules r(KvContext::Framework());
  OpenWithAllRights(r, TDocRules::ModeEdit, key);
  TdbOClientDataset& h = *r.Header();
  EXPECT_TRUE(r.ProductUsed());
  EXPECT_FALSE(r.ProductEditable());
  r.ChooseProduct("M2", "原料'二", "W2");
  EXPECT_EQ(h.AsString("ITEMNO"), "P");
  EXPECT_EQ(ErrorOf([&] { r.NewLine(); }), "错误:生产物品的已用数量大于0,不能新增用料了!");
  EXPECT_EQ(ErrorOf([&] { r.DeleteLine(); }), "错误:生产物品的已用数量大于0,不能删除用料信息!");
  EXPECT_EQ(r.Lines()->RecordCount(), 1);
  r.EditLine();  // the remark of a line still changes
  r.Lines()->SetFieldValue("REMARK", "改");
  r.ConfirmLine();

  h.SetFieldValue("QTY", 3.99);
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:生产数量不能小于已用数量 !");
  h.SetFieldValue("QTY", 6.0);
  h.SetFieldValue("UNITPRICE", 2.0);
  h.SetFieldValue("REMARK", "改过");
  h.SetFieldValue("BOOKDATE", QDateTime(QDate::currentDate().addDays(-1), QTime()));
  r.Save();
  r.Close();
  EXPECT_DOUBLE_EQ(s.scalar("select AMOUNT from prodh where KEYNO='" + key + "'").toDouble(), 12);
  EXPECT_DOUBLE_EQ(Whh(s, "P"), 2);
  EXPECT_EQ(s.scalar("select REMARK from prodl where KEYNO='" + key + "'").toString(), "改");
}

// Material issue: line refusals in order, used lines kept, an issue without
// lines saved, the saved lines drawn from stock into issuem.
TEST(IssueRules, LinesSaveAndStock) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TIssueRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  TdbOClientDataset& l = *r.Lines();
  EXPECT_EQ(r.Header()->AsString("PREFIXID"), "IS");
  struct Case {
    const char* item;
    double qty, used;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, 2, "错误:领料数量不能小于已用数量 !"},
      {"", 1, 0, "错误:物品不能为空 !"},
      // Below zero is below the used part as well, and that check comes first.
      {"M1", -0.01, 0, "错误:领料数量不能小于已用数量 !"},
      {"M1", -0.01, -0.02, "错误:领料数量不能小于 0 !"},
      {"M1", 10.5, 0, "错误:物品编号[ M1 ]领料数量不能大于库存数量10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    r.NewLine();
    if (*c.item) r.ChooseMaterial(c.item, NameOf(c.item), "W2", 10);
    l.SetFieldValue("QTY", c.qty);
    l.SetFieldValue("USEQTY", c.used);
    EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(r.DetailOpen());
    r.CancelLine();
  }
  AddIssued(r, "M1", 6);
  EXPECT_EQ(ErrorOf([&] { AddIssued(r, "M1", 5); }), "错误:物品编号[ M1 ]领料数量不能大于库存数量10");
  r.CancelLine();
  AddIssued(r, "M1", 4);
  ui.shown.clear();
  r.Save();
  const QString key = r.KeyNo();
  const QString vtxno = s.scalar("select VTXNO from issueh where KEYNO='" + key + "'").toString();
  EXPECT_TRUE(vtxno.contains("IS"));
  EXPECT_EQ(ui.shown, QStringList{"保存成功,领料编号是 [ " + vtxno + " ] !"});
  r.Close();
  EXPECT_DOUBLE_EQ(Whh(s, "M1"), 0);
  EXPECT_DOUBLE_EQ(s.scalar("select sum(QTY) from issuem where KEYNO='" + key + "'").toDouble(), 10);

  // An issue without lines is saved.
  r.Open(TDocRules::ModeNew, QString());
  r.Save();
  r.Close();
  EXPECT_EQ(s.scalar("select count(*) from issueh").toInt(), 2);

  // Production uses 2 of the first line: it cannot be deleted, nor go below 2.
  s.exec("insert into IssueProdH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, ITEMCNAME, QTY, STATUS) "
         "values ('IPX', 'IP', 'IPX', current_date, 'P', '成品', 1, 'O')");
  s.exec("insert into IssueProdL (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, ISSUESOURCENO, STATUS) select 'IPX', 1, "
         "ITEMNO, ITEMCNAME, 2, SOURCENO, 'O' from issuel where KEYNO='" + key + "' and ISEQ=1");
  r.Open(TDocRules::ModeEdit, key);
  ASSERT_DOUBLE_EQ(l.AsFloat("USEQTY"), 2);
  EXPECT_EQ(ErrorOf([&] { r.DeleteLine(); }), "错误:领料物品的已用数量大于0,不能删除领料信息!");
  r.EditLine();
  EXPECT_FALSE(r.MaterialEditable());
  l.SetFieldValue("QTY", 1.0);  // as if typed past the lock
  EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), "错误:领料数量不能小于已用数量 !");
  r.CancelLine();
  r.CancelPending();
  r.Close();
}

// Production from issued material: the picker offers open issue lines of
// open issues only; lines of one issue line are measured together, the same
// material from two issue lines separately; the saved lines raise the issue
// lines' USEQTY; numbers come from the production sequence with prefix IP.
TEST(IssueProdRules, OpenIssueLinesAndSharedNumbers) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  const QStringList open = SaveIssue(s, {{"M1", 5}, {"M1", 3}});
  const QStringList cancelled = SaveIssue(s, {{"M2", 4}});
  s.exec("update issueh set STATUS='X' where KEYNO=(select KEYNO from issuel where SOURCENO='" + cancelled[0] + "')");

  TIssueProdRules r(KvContext::Framework());
  OpenWithAllRights(r);
  TdbOClientDataset& l = *r.Lines();
  EXPECT_EQ(r.Header()->AsString("PREFIXID"), "IP");
  QStringList offered;
  for (const QVariantList& row : r.MaterialRows()) offered << row.value(4).toString() + "=" + row.value(2).toString();
  offered.sort();
  QStringList expected{open[0] + "=5", open[1] + "=3"};
  expected.sort();
  EXPECT_EQ(offered, expected);
  EXPECT_DOUBLE_EQ(r.OpenQuantity(cancelled[0]), 0);

  r.ChooseProduct("P", "成品", "W1");
  r.Header()->SetFieldValue("QTY", 2.0);
  auto add = [&](const QString& source, double qty) {
    r.NewLine();
    r.ChooseIssueLine("M1", "原料一", "W2", 99, source);
    l.SetFieldValue("QTY", qty);
    r.ConfirmLine();
  };
  add(open[0], 3);
  ui.shown.clear();
  r.ShowAvailable();
  EXPECT_EQ(ui.shown, QStringList{"领料总数=5 !"});
  EXPECT_EQ(ErrorOf([&] { add(open[0], 2.5); }), "错误:物品用料数量不能大于领料数量 5");
  r.CancelLine();
  add(open[1], 3);  // the same material from the other issue line
  add(open[0], 2);
  EXPECT_EQ(ErrorOf([&] { add(cancelled[0], 1); }), "错误:物品用料数量不能大于领料数量 0");
  r.CancelLine();
  r.Save();
  const QString ip = r.Header()->AsString("VTXNO");
  r.Close();

  auto used = [&](const QString& source) {
    return s.scalar("select USEQTY from issuel where SOURCENO='" + source + "'").toDouble();
  };
  EXPECT_DOUBLE_EQ(used(open[0]), 5);
  EXPECT_DOUBLE_EQ(used(open[1]), 3);
  EXPECT_DOUBLE_EQ(Whh(s, "P"), 2);
  EXPECT_EQ(s.scalar("select count(*) from issueprodl").toInt(), 3);

  // Production and production from issued material: both numbered by the
  // document PRODIN, each under its own prefix (and so its own counter).
  const QString key = SaveProduction(1, "M2", 1);
  const QString pr = s.scalar("select VTXNO from prodh where KEYNO='" + key + "'").toString();
  ASSERT_TRUE(ip.contains("IP")) << ip.toStdString();
  EXPECT_EQ(pr, QString(ip).replace("IP", "PR"));
  EXPECT_EQ(s.scalar("select VTXNO from prodh where KEYNO='" + SaveProduction(1, "M2", 1) + "'").toString(),
            pr.left(pr.size() - 3) + "002");
}

// The production window as the user drives it: the product first, F2 opens
// a line, the picker fills it, Ctrl+Enter confirms; the product picker locks
// after the first line; Ctrl+Enter on the list page saves. Without the
// price right the price panel is hidden. "扣" shows the lots a saved line drew.
TEST(ProdinWindow, NewProductionByKeys) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  QPointer<Tfrm_prodin> w = OpenNewDocument<Tfrm_prodin>(s, "YYYYYYYYYYYN");
  EXPECT_TRUE(w->Panel_price->isHidden());
  EXPECT_TRUE(w->cb_product->isEnabled());
  Press(w->Grid_lines, Qt::Key_F2);
  EXPECT_TRUE(w->OnListPage());
  EXPECT_EQ(ui.shown.value(0), "错误:生产的物品不能为空,请先输入生产物品 !");

  ASSERT_TRUE(w->cb_product->ChooseKey("P"));
  EXPECT_EQ(w->edt_itemcname->text(), "成品");
  Type(w->edt_qty, "4");
  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->OnDetailPage());
  EXPECT_EQ(w->cb_material->RowCount(), 2);
  ASSERT_TRUE(w->cb_material->ChooseKey("M2"));
  EXPECT_EQ(w->edt_lqty->text(), "6");
  w->edt_lqty->clear();
  Type(w->edt_lqty, "2.5");
  Press(w->edt_lqty, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
  EXPECT_FALSE(w->cb_product->isEnabled());
  EXPECT_EQ(w->Grid_lines->Model()->rowCount(), 1);

  ui.shown.clear();
  Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(s.scalar("select count(*) from prodh").toInt(), 1) << ui.shown.join("|").toStdString();
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from prodh").toDouble(), 4);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from prodl where ITEMNO='M2'").toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(Whh(s, "M2"), 3.5);
  QApplication::processEvents();
  EXPECT_TRUE(!w || !w->isVisible());
  delete w.data();

  // "扣": the line was served from the one receipt lot of M2.
  EXPECT_EQ(DeductedLots<Tfrm_prodin>(s.scalar("select KEYNO from prodh").toString()), 1);
}

// The issue window: a line picked, confirmed and saved by keys; "扣数" shows
// the lot it drew.
TEST(IssueWindow, NewIssueByKeys) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  QPointer<Tfrm_issue> w = OpenNewDocument<Tfrm_issue>(s, "YYYYYYYYYYYY");
  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->OnDetailPage());
  ASSERT_TRUE(w->cb_material->ChooseKey("M1"));
  w->edt_qty->clear();
  Type(w->edt_qty, "3");
  Press(w->edt_qty, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
  Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(s.scalar("select QTY from issuel where ITEMNO='M1'").toDouble(), 3);
  EXPECT_DOUBLE_EQ(Whh(s, "M1"), 7);
  QApplication::processEvents();
  delete w.data();
  EXPECT_EQ(DeductedLots<Tfrm_issue>(s.scalar("select KEYNO from issueh").toString()), 1);
}

// The production-from-issue window: its picker lists the open issue line
// with its source number; the saved line names it.
TEST(IssueProdWindow, NewProductionFromIssueByKeys) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  const QStringList sources = SaveIssue(s, {{"M1", 5}});
  QPointer<Tfrm_issueprod> w = OpenNewDocument<Tfrm_issueprod>(s, "YYYYYYYYYYYY");
  EXPECT_FALSE(w->Panel_price->isHidden());
  ASSERT_EQ(w->cb_material->RowCount(), 1);
  EXPECT_EQ(w->cb_material->Row(0).value(4).toString(), sources[0]);
  ASSERT_TRUE(w->cb_product->ChooseKey("P"));
  Type(w->edt_qty, "1");
  Press(w->Grid_lines, Qt::Key_F2);
  ASSERT_TRUE(w->cb_material->ChooseKey("M1"));
  Press(w->edt_lqty, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
  Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(s.scalar("select ISSUESOURCENO from issueprodl").toString(), sources[0]);
  EXPECT_DOUBLE_EQ(s.scalar("select USEQTY from issuel").toDouble(), 5);
  QApplication::processEvents();
  delete w.data();
}

// PRODIN, ISSUE and ISSUEPROD run as document lists over their headers with
// the lines as detail, each opening its own window.
TEST(ProductionPrograms, ListsOpenTheirWindows) {
  KvTestSession s;
  Arrange(s);
  kvforms::RegisterAllWindows();
  s.exec("insert into prodH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, ITEMCNAME, QTY, STATUS) "
         "values ('H1', 'PR', 'PR0001', current_date, 'P', '成品', 1, 'O')");
  s.exec("insert into prodl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY) values ('H1', 1, 'M1', 'x', 1)");
  s.exec("insert into IssueH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('H2', 'IS', 'IS0001', current_date, 'O')");
  s.exec("insert into IssueL (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY) values ('H2', 1, 'M1', 'x', 2)");
  s.exec("insert into IssueProdH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, ITEMCNAME, QTY, STATUS) "
         "values ('H3', 'IP', 'IP0001', current_date, 'P', '成品', 1, 'O')");
  s.exec("insert into IssueProdL (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, ISSUESOURCENO) "
         "select 'H3', 1, ITEMNO, ITEMCNAME, 1, SOURCENO from IssueL where KEYNO='H2'");
  struct Case {
    const char* program;
    const char* window;
  };
  for (const Case c : {Case{"PRODIN", "tfrm_prodin"}, Case{"ISSUE", "tfrm_issue"}, Case{"ISSUEPROD", "tfrm_issueprod"}}) {
    SCOPED_TRACE(c.program);
    const TLaunchPlan plan = PlanLaunch(c.program);
    EXPECT_EQ(plan.kind, TLaunchKind::SecondList);
    EXPECT_EQ(plan.rights, "YYYYYYYYYYYY");
    Tfrm_zlst_n list;
    list.PgmID = c.program;
    list.SetupList();
    list.Rules().QuickSearch("0001", kvlist::TMatchMode::Anywhere);
    ASSERT_EQ(list.Rules().Master()->RecordCount(), 1);
    EXPECT_EQ(list.Rules().Detail()->RecordCount(), 1);
    EXPECT_EQ(list.Rules().ChildWindowClass().toLower(), c.window);
    std::unique_ptr<QDialog> child(kvforms::TWindowRegistry::Instance().Create(list.Rules().ChildWindowClass()));
    EXPECT_NE(qobject_cast<TKvDocForm*>(child.get()), nullptr);
  }
}
