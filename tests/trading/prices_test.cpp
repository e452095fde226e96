#include <gtest/gtest.h>

#include <QDate>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/kvlookupcombo.h"
#include "forms/qvdbgrid.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading_fixture.h"
#include "shell/zmainmenu_rules.h"
#include "trading/frm_prices.h"
#include "trading/price_rules.h"

namespace {

using tradingtest::ErrorOf;

struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      shown << QString::number(kind) + ":" + text;
      return QMessageBox::Yes;
    };
  }
  QStringList shown;
};

QStringList Column(TdbOClientDataset* d, const char* field) {
  QStringList out;
  for (int i = 0; i < d->RecordCount(); ++i) out << d->Value(i, d->FieldIndex(field)).toString();
  return out;
}

void ArrangeItemsAndPartners(KvTestSession& s) {
  s.exec("insert into kvitem (ITEMNO, CNAME, ENAME, STATUS) values ('I1', '螺丝', 'Screw', 'O')");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS) values ('I2', '垫片', 'O')");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS) values ('I3', '螺母', 'X')");
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS) values ('I''4', '奥''布', 'O')");
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V1', '甲供应商', 'O')");
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V2', '乙供应商', 'O')");
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V9', '停用供应商', 'X')");
  s.exec("insert into customer (CUSTID, CNAME, STATUS) values ('C1', '丙客户', 'O')");
}

}  // namespace

// Empty boxes list every item not cancelled, sorted by Chinese name (not by
// number), with the first item's quotations; typed quotes and Chinese are
// searched as text; the boxes come back trimmed.
TEST(PriceRules, SearchTrimsQuotesAndSortsByName) {
  KvTestSession s;
  ArrangeItemsAndPartners(s);
  s.exec("insert into vendorprice (KEYNO, ITEMNO, VENDORID, CNAME, UNITPRICE) values ('P1', 'I2', 'V1', '甲供应商', 3)");
  s.exec("insert into vendorprice (KEYNO, ITEMNO, VENDORID, CNAME, UNITPRICE) values ('P2', 'I1', 'V1', '甲供应商', 4)");
  TPriceRules r(KvContext::Framework(), TPriceRules::Side::Vendor);
  r.Open();
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Initial);
  EXPECT_EQ(Column(r.Partners(), "VENDORCUSTID"), QStringList({"V2", "V1"}));  // by name, cancelled left out

  QString no = "  ", name = " ";
  EXPECT_EQ(r.Search(no, name), 3);
  EXPECT_EQ(no, "");
  EXPECT_EQ(name, "");
  EXPECT_EQ(Column(r.Items(), "itemno"), QStringList({"I2", "I'4", "I1"}));
  EXPECT_EQ(r.CountText(), "物品记录数=3");
  EXPECT_EQ(Column(r.Prices(), "KEYNO"), QStringList({"P1"}));
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Browsing);

  // Moving to another item shows its quotations.
  r.Items()->SetRecNo(2);
  r.ItemMoved();
  EXPECT_EQ(Column(r.Prices(), "KEYNO"), QStringList({"P2"}));

  struct Case {
    const char* no;
    const char* name;
    QStringList found;
  };
  const Case cases[] = {
      {"", "奥'", {"I'4"}},
      {" I'", "", {"I'4"}},
      {"", "螺", {"I1"}},
      {"I2 ", " 垫片 ", {"I2"}},
      {"%'; delete from kvitem; --", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.no) + "|" + c.name);
    QString n = QString::fromUtf8(c.no), m = QString::fromUtf8(c.name);
    r.Search(n, m);
    EXPECT_EQ(n, QString::fromUtf8(c.no).trimmed());
    EXPECT_EQ(m, QString::fromUtf8(c.name).trimmed());
    EXPECT_EQ(Column(r.Items(), "itemno"), c.found);
  }
  EXPECT_EQ(r.Prices()->RecordCount(), 0);  // no item, no quotations
  EXPECT_EQ(s.scalar("select count(*) from kvitem").toInt(), 4);
}

// A new quotation starts as the user sees it and is written at once, stamped;
// changing it may change the partner; cancel puts back what was shown.
TEST(PriceRules, AddSaveChangePartnerAndCancel) {
  KvTestSession s;
  Ui ui;
  ArrangeItemsAndPartners(s);
  TPriceRules r(KvContext::Framework(), TPriceRules::Side::Vendor);
  r.Open();
  QString no = "I1", name;
  r.Search(no, name);
  r.Add();
  TdbOClientDataset* p = r.Prices();
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Editing);
  EXPECT_EQ(p->AsString("ITEMNO"), "I1");
  EXPECT_EQ(p->AsDateTime("KVDATE"), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_EQ(p->AsString("YXFLAG"), "Y");
  EXPECT_EQ(p->AsFloat("KVQTY"), 0.0);
  const QString key = p->AsString("KEYNO");
  EXPECT_FALSE(key.isEmpty());
  r.PickPartner("V1");
  EXPECT_EQ(p->AsString("CNAME"), "甲供应商");
  p->SetFieldValue("UNITPRICE", 12.5);
  p->SetFieldValue("KVREN", QStringLiteral("O'Neil 王"));
  r.Save();
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Browsing);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
  EXPECT_EQ(s.rows("select ITEMNO, VENDORID, CNAME, UNITPRICE, KVQTY, KVREN, YXFLAG, FIRSTSTAFF, LASTSTAFF, "
                   "FIRSTUPDATE is not null from vendorprice where KEYNO='" + key + "'"),
            QList<QVariantList>({{"I1", "V1", "甲供应商", 12.5, 0.0, "O'Neil 王", "Y", "SUPERVISOR", "SUPERVISOR", true}}));

  // Change to another partner, marked not in force.
  ASSERT_TRUE(r.Change());
  r.PickPartner("V2");
  p->SetFieldValue("YXFLAG", QStringLiteral("N"));
  r.Save();
  EXPECT_EQ(s.rows("select VENDORID, CNAME, YXFLAG from vendorprice"), QList<QVariantList>({{"V2", "乙供应商", "N"}}));

  // Cancel: a change goes back, a new row goes away; nothing is written.
  ASSERT_TRUE(r.Change());
  p->SetFieldValue("UNITPRICE", 99.0);
  r.Cancel();
  EXPECT_EQ(p->AsFloat("UNITPRICE"), 12.5);
  r.Add();
  EXPECT_EQ(p->RecordCount(), 2);
  r.Cancel();
  EXPECT_EQ(p->RecordCount(), 1);
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Browsing);
  EXPECT_EQ(s.scalar("select count(*) from vendorprice").toInt(), 1);
  EXPECT_EQ(s.scalar("select UNITPRICE from vendorprice").toDouble(), 12.5);
}

// The three save refusals in order, with the tolerance edge: each keeps the
// row in insert and writes nothing; the last case passes.
TEST(PriceRules, SaveRefusals) {
  KvTestSession s;
  Ui ui;
  ArrangeItemsAndPartners(s);
  TPriceRules r(KvContext::Framework(), TPriceRules::Side::Vendor);
  r.Open();
  QString no = "I1", name;
  r.Search(no, name);
  struct Case {
    const char* partner;
    double price, qty;
    const char* message;
  };
  const Case cases[] = {
      {"", -1, -1, "错误:供应商不能为空 !"},
      {" ", 0, 0, "错误:供应商不能为空 !"},
      {"V1", -0.0001, -1, "错误:单价不能小于 0 !"},
      {"V1", -0.0000999, -0.0001, "错误:定额数量不能小于 0 !"},
      {"V1", -0.0000999, -0.0000999, ""},
  };
  r.Add();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.partner) + " " + std::to_string(c.price) + " " + std::to_string(c.qty));
    r.Prices()->SetFieldValue("VENDORID", QString::fromUtf8(c.partner));
    r.Prices()->SetFieldValue("UNITPRICE", c.price);
    r.Prices()->SetFieldValue("KVQTY", c.qty);
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), QString::fromUtf8(c.message));
    if (*c.message) {
      EXPECT_EQ(r.Prices()->State(), TDataSetState::dsInsert);
      EXPECT_EQ(r.CurrentState(), TPriceRules::State::Editing);
      EXPECT_EQ(s.scalar("select count(*) from vendorprice").toInt(), 0);
    }
  }
  EXPECT_EQ(s.scalar("select count(*) from vendorprice").toInt(), 1);
  EXPECT_TRUE(ui.shown.isEmpty());
}

// "新增" with no item found and "修改" with no quotation; a post the server
// refuses shows "保存数据失败!", leaves browsing and lists what is stored.
TEST(PriceRules, NothingToAddOrChangeAndRefusedPost) {
  KvTestSession s;
  Ui ui;
  ArrangeItemsAndPartners(s);
  s.exec("insert into vendorprice (KEYNO, ITEMNO, VENDORID, CNAME) values ('P1', 'I2', 'V1', '甲供应商')");
  TPriceRules r(KvContext::Framework(), TPriceRules::Side::Vendor);
  r.Open();
  EXPECT_EQ(ErrorOf([&] { r.Add(); }), "请先按上面的 查询 按钮找出你想输入价格的物品信息!");
  QString no = "I1", name;
  r.Search(no, name);
  EXPECT_FALSE(r.Change());
  EXPECT_EQ(ui.shown, QStringList{"1:没有记录可以修改!"});
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Browsing);
  ui.shown.clear();

  r.Add();
  r.Prices()->SetFieldValue("KEYNO", QStringLiteral("P1"));  // taken: the insert is refused
  r.PickPartner("V2");
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), QString());
  ASSERT_FALSE(ui.shown.isEmpty());
  EXPECT_EQ(ui.shown.last(), "1:保存数据失败!");
  EXPECT_EQ(r.CurrentState(), TPriceRules::State::Browsing);
  EXPECT_EQ(r.Prices()->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(r.Prices()->RecordCount(), 0);
  EXPECT_EQ(s.scalar("select count(*) from vendorprice").toInt(), 1);
}

// The customer side differs only by table, partner column, partner list and
// texts.
TEST(PriceRules, CustomerSideUsesItsOwnTableAndTexts) {
  KvTestSession s;
  Ui ui;
  ArrangeItemsAndPartners(s);
  TPriceRules r(KvContext::Framework(), TPriceRules::Side::Customer);
  r.Open();
  EXPECT_EQ(Column(r.Partners(), "VENDORCUSTID"), QStringList({"C1"}));
  EXPECT_EQ(r.Text("caption"), "客户报价单");
  EXPECT_TRUE(r.PriceGridTitles().startsWith("客户编号,客户名称,报价日期"));
  QString no = "I1", name;
  r.Search(no, name);
  r.Add();
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "错误:客户不能为空 !");
  r.PickPartner("C1");
  r.Save();
  EXPECT_EQ(s.rows("select ITEMNO, CUSTID, CNAME, YXFLAG from custprice"),
            QList<QVariantList>({{"I1", "C1", "丙客户", "Y"}}));
  EXPECT_EQ(s.scalar("select count(*) from vendorprice").toInt(), 0);

  // A customer added meanwhile is offered after the list is reloaded.
  s.exec("insert into customer (CUSTID, CNAME, STATUS) values ('C2', '丁客户', 'O')");
  EXPECT_EQ(r.Partners()->RecordCount(), 1);
  r.LoadPartners();
  EXPECT_EQ(Column(r.Partners(), "VENDORCUSTID"), QStringList({"C2", "C1"}));  // by name
}

// The window: the toolbar's save hidden, buttons by state, the search boxes
// trimmed, a partner picked fills the name, the choice "无效" and the typed
// fields reach the saved row; an empty partner keeps the editing state; the
// caption click offers a vendor added meanwhile. The programs open it.
TEST(PriceWindow, SearchAddPickSaveAndStates) {
  KvTestSession s;
  Ui ui;
  ArrangeItemsAndPartners(s);
  kvforms::RegisterAllWindows();
  EXPECT_EQ(PlanLaunch("VENDPRICE").kind, TLaunchKind::Window);
  EXPECT_EQ(PlanLaunch("CUSTPRICE").kind, TLaunchKind::Window);
  std::unique_ptr<QDialog> opened(kvforms::CreateProgramWindow("CUSTPRICE"));
  ASSERT_NE(qobject_cast<Tfrm_custprice*>(opened.get()), nullptr);
  EXPECT_EQ(static_cast<Tfrm_custprice*>(opened.get())->btn_partner->text(), "客户");
  opened.reset();

  // The window frees itself when it closes.
  QPointer<Tfrm_vendprice> owned = new Tfrm_vendprice;
  Tfrm_vendprice& w = *owned;
  EXPECT_EQ(w.DesignCaption(), "供应商报价单");
  EXPECT_EQ(w.lbl_title->text(), "供应商报价单");
  EXPECT_TRUE(w.btn_ok->isHidden());
  EXPECT_TRUE(w.btn_delete->isHidden());
  for (QPushButton* b : {w.btn_add, w.btn_change, w.btn_save, w.btn_cancel}) EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(w.cb_partner->RowCount(), 2);

  w.edt_itemname->setText(" 螺丝 ");
  w.btn_search->click();
  EXPECT_EQ(w.edt_itemname->text(), "螺丝");
  EXPECT_EQ(w.grid_items->Model()->rowCount(), 1);
  EXPECT_EQ(w.StatusText(0), "物品记录数=1");
  EXPECT_TRUE(w.btn_add->isEnabled());
  EXPECT_FALSE(w.btn_save->isEnabled());
  EXPECT_FALSE(w.edt_kvren->isEnabled());

  w.btn_add->click();
  EXPECT_TRUE(w.btn_save->isEnabled());
  EXPECT_FALSE(w.btn_add->isEnabled());
  EXPECT_FALSE(w.btn_search->isEnabled());
  EXPECT_FALSE(w.grid_items->isEnabled());
  EXPECT_TRUE(w.edt_kvren->isEnabled());
  EXPECT_TRUE(w.rb_valid->isChecked());
  w.btn_save->click();
  EXPECT_EQ(ui.shown, QStringList{"1:错误:供应商不能为空 !"});
  EXPECT_TRUE(w.btn_save->isEnabled());

  ASSERT_TRUE(w.cb_partner->ChooseKey("V2"));
  EXPECT_EQ(w.edt_cname->text(), "乙供应商");
  w.edt_unitprice->setValue(8.5);
  // An emptied quantity box reads as 0 once left.
  w.show();
  QApplication::setActiveWindow(&w);
  w.edt_kvqty->setValue(3);
  w.edt_kvqty->setFocus();
  w.edt_kvqty->clear();
  Type(w.edt_kvren, "张三");
  w.rb_invalid->click();
  w.btn_save->click();
  EXPECT_EQ(s.rows("select ITEMNO, VENDORID, CNAME, UNITPRICE, KVQTY, KVREN, YXFLAG from vendorprice"),
            QList<QVariantList>({{"I1", "V2", "乙供应商", 8.5, 0.0, "张三", "N"}}));
  EXPECT_TRUE(w.btn_add->isEnabled());
  EXPECT_FALSE(w.btn_save->isEnabled());
  EXPECT_FALSE(w.edt_kvren->isEnabled());
  EXPECT_EQ(w.grid_prices->Model()->rowCount(), 1);

  Press(w.edt_itemno, Qt::Key_Return, Qt::ControlModifier);  // no toolbar save, no question
  EXPECT_EQ(ui.shown.size(), 1);
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V3', '丙供应商', 'O')");
  w.btn_partner->click();
  EXPECT_EQ(w.cb_partner->RowCount(), 3);
  EXPECT_EQ(ui.shown.size(), 1);
  w.done(0);
  EXPECT_FALSE(w.Rules().Prices()->Active());
  delete owned.data();
}
