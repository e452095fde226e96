#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/zlst_n_rules.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading_fixture.h"
#include "shell/zmainmenu_rules.h"
#include "trading/frm_kvtype.h"
#include "trading/kvtype_rules.h"

namespace {

using namespace tradingtest;

// A new value of the open list, confirmed.
void AddValue(TKvTypeRules& r, const QString& code, const QString& name = QStringLiteral("名")) {
  r.NewLine();
  r.Lines()->SetFieldValue("VNO", code);
  r.Lines()->SetFieldValue("CNAME", name);
  r.ConfirmLine();
}

bool MoveToCode(TKvTypeRules& r, const QString& code) {
  TdbOClientDataset* l = r.Lines();
  for (int i = 0; i < l->RecordCount(); ++i)
    if (l->Value(i, l->FieldIndex("VNO")).toString() == code) {
      l->SetRecNo(i);
      return true;
    }
  return false;
}

}  // namespace

// The names offered come from kvtype's 600000000003 rows in key order, else
// the built-in three.
TEST(KvTypeRules, ListNamesFromKvtypeOrBuiltIn) {
  KvTestSession s;
  TKvTypeRules r(KvContext::Framework());
  EXPECT_EQ(r.LoadTypeNames(), QStringList({"颜色", "单位", "运输方式", "物品类型", "仓库编号"}));
  s.exec("delete from kvtype");
  s.exec("insert into kvtype (KEYNO, CVTYPE) values ('600000000003200', '尺寸')");
  s.exec("insert into kvtype (KEYNO, CVTYPE) values ('600000000003100', '产地')");
  s.exec("insert into kvtype (KEYNO, CVTYPE) values ('700000000003000', '别的')");
  EXPECT_EQ(r.LoadTypeNames(), QStringList({"产地", "尺寸"}));
  s.exec("delete from kvtype");
  EXPECT_EQ(r.LoadTypeNames(), QStringList({"颜色", "单位", "运输方式"}));
}

// A new list: a name is needed before any value; codes are trimmed, required
// and unique in the grid (the detail stays open); header and values are
// written together on save.
TEST(KvTypeRules, NewListCodesAndSave) {
  KvTestSession s;
  Ui ui;
  TKvTypeRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  const QString key = r.KeyNo();
  EXPECT_FALSE(key.isEmpty());
  EXPECT_TRUE(r.ListNameChangeable());
  EXPECT_EQ(ErrorOf([&] { r.NewLine(); }), "错误:类型不能为空 !");
  EXPECT_EQ(r.Lines()->RecordCount(), 0);
  EXPECT_FALSE(r.DetailOpen());
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "类型不能为空!");

  r.SetListName("尺寸");
  AddValue(r, " S ");
  EXPECT_FALSE(r.ListNameChangeable());
  struct Case {
    const char* code;
    const char* message;
  };
  for (const Case& c : {Case{"  ", "错误:编号不能为空"}, Case{"S", "错误:该编号已经存在于表格中!"},
                        Case{" S", "错误:该编号已经存在于表格中!"}}) {
    SCOPED_TRACE(c.code);
    r.NewLine();
    r.Lines()->SetFieldValue("VNO", QString::fromUtf8(c.code));
    EXPECT_EQ(ErrorOf([&] { r.ConfirmLine(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(r.DetailOpen());
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "请先 确定 或 取消 明细操作 !");
    r.CancelLine();
  }
  AddValue(r, "M", "中号");
  // Editing keeps the code; another name is fine.
  ASSERT_TRUE(MoveToCode(r, "S"));
  r.EditLine();
  r.Lines()->SetFieldValue("CNAME", QStringLiteral("小号"));
  r.ConfirmLine();

  r.Save();
  EXPECT_EQ(s.rows("select VTYPE, STATUS, cast(BOOKDATE as date) = current_date, FIRSTSTAFF from kvtypeh where KEYNO='" +
                   key + "'"),
            QList<QVariantList>({{"尺寸", "O", true, "SUPERVISOR"}}));
  EXPECT_EQ(s.rows("select VNO, CNAME, STATUS, LASTSTAFF from kvtypel where KEYNO='" + key + "' order by VNO"),
            QList<QVariantList>({{"M", "中号", "O", "SUPERVISOR"}, {"S", "小号", "O", "SUPERVISOR"}}));
}

// A second list of an existing name is refused; the list name of an existing
// list cannot be changed.
TEST(KvTypeRules, DuplicateListNameAndFixedName) {
  KvTestSession s;
  Ui ui;
  TKvTypeRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  r.SetListName("颜色");
  AddValue(r, "01");
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "类型 [颜色] 已经存在,不能再新增!");
  EXPECT_EQ(s.scalar("select count(*) from kvtypeh where VTYPE='颜色'").toInt(), 1);
  r.Close();

  TKvTypeRules edit(KvContext::Framework());
  edit.Open(TDocRules::ModeEdit, "KVTYPE01");
  EXPECT_EQ(edit.ListName(), "颜色");
  EXPECT_FALSE(edit.ListNameChangeable());
  edit.SetListName("单位");
  EXPECT_EQ(edit.ListName(), "颜色");
  AddValue(edit, "01", "红");
  edit.Save();
  EXPECT_EQ(s.scalar("select VTYPE from kvtypeh where KEYNO='KVTYPE01'").toString(), "颜色");
  EXPECT_EQ(s.scalar("select count(*) from kvtypel where KEYNO='KVTYPE01'").toInt(), 2);
}

// "000" is refused before the question; a warehouse code an item uses is
// refused after it; the same code in the transport-mode list goes; a
// deleted code may be entered again.
TEST(KvTypeRules, DeletingValues) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE05', 'W1', '一号仓', 'O')");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE05', 'W2', '二号仓', 'O')");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE03', 'W1', '海运', 'O')");
  s.exec("insert into kvitem (ITEMNO, CNAME, WHVNO, STATUS) values ('I1', '螺丝', 'W1', 'O')");

  TKvTypeRules wh(KvContext::Framework());
  wh.Open(TDocRules::ModeEdit, "KVTYPE05");
  EXPECT_EQ(wh.Codes().size(), 3);
  ASSERT_TRUE(MoveToCode(wh, "000"));
  EXPECT_EQ(ErrorOf([&] { wh.DeleteLine(); }), "编号[ 000 ] 为系统预留编号,不能删除 !");
  EXPECT_TRUE(ui.asked.isEmpty());
  ASSERT_TRUE(MoveToCode(wh, "W1"));
  EXPECT_EQ(ErrorOf([&] { wh.DeleteLine(); }), "编号[ W1 ] 在表[ kvitem ]中已经使用,不能删除!");
  EXPECT_EQ(ui.asked, QStringList{"你确定要删除当前记录吗?"});
  ASSERT_TRUE(MoveToCode(wh, "W2"));
  EXPECT_TRUE(wh.DeleteLine());
  EXPECT_FALSE(wh.Codes().contains("W2"));
  AddValue(wh, "W2", "新二号仓");
  wh.Save();
  EXPECT_EQ(s.rows("select VNO, CNAME from kvtypel where KEYNO='KVTYPE05' order by VNO"),
            QList<QVariantList>({{"000", "总仓"}, {"W1", "一号仓"}, {"W2", "新二号仓"}}));
  wh.Close();

  TKvTypeRules transport(KvContext::Framework());
  transport.Open(TDocRules::ModeEdit, "KVTYPE03");
  ASSERT_TRUE(MoveToCode(transport, "W1"));
  EXPECT_TRUE(transport.DeleteLine());
  transport.Save();
  EXPECT_EQ(s.scalar("select count(*) from kvtypel where KEYNO='KVTYPE03'").toInt(), 1);
}

// Header and values go in one transaction: a value the server refuses leaves
// no header either, and the window's rows stay for a corrected save.
TEST(KvTypeRules, RefusedValueLeavesNothing) {
  KvTestSession s;
  Ui ui;
  TKvTypeRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  r.SetListName("尺寸");
  AddValue(r, "L", QString(61, QChar(u'长')));  // one character over the column
  EXPECT_THROW(r.Save(), zsub::Abort);
  EXPECT_EQ(s.scalar("select count(*) from kvtypeh where VTYPE='尺寸'").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from kvtypel where VNO='L'").toInt(), 0);
  EXPECT_EQ(r.Lines()->RecordCount(), 1);

  ASSERT_TRUE(MoveToCode(r, "L"));
  r.EditLine();
  r.Lines()->SetFieldValue("CNAME", QStringLiteral("大号"));
  r.ConfirmLine();
  r.Save();
  EXPECT_EQ(s.rows("select h.VTYPE, l.VNO, l.CNAME from kvtypeh h join kvtypel l on l.KEYNO=h.KEYNO "
                   "where h.VTYPE='尺寸'"),
            QList<QVariantList>({{"尺寸", "L", "大号"}}));
}

// The program: a document list whose delete is refused, opening Tfrm_kvtype.
// The window: the name box open only while a new list has no values and the
// list page shows; a value entered through the detail page; save closes.
TEST(KvTypeWindow, NewListThroughTheWindow) {
  KvTestSession s;
  Ui ui;
  kvforms::RegisterAllWindows();
  EXPECT_EQ(PlanLaunch("KVTYPE").kind, TLaunchKind::SecondList);
  {
    TZlstNRules list(KvContext::Framework());
    list.SetupList("KVTYPE");
    EXPECT_EQ(ErrorOf([&] { list.Delete(); }), "基本类型信息不能删除 !");
    std::unique_ptr<QDialog> child(kvforms::CreateProgramWindow("KVTYPE"));
    EXPECT_NE(qobject_cast<Tfrm_kvtype*>(child.get()), nullptr);
  }
  s.exec("delete from kvtypel where KEYNO='KVTYPE01'");
  s.exec("delete from kvtypeh where KEYNO='KVTYPE01'");

  // The window frees itself when it closes.
  QPointer<Tfrm_kvtype> owned = new Tfrm_kvtype;
  Tfrm_kvtype& w = *owned;
  w.EntryMode = Tfrm_zsimple::ModeNew;
  w.SetupScreen();
  EXPECT_TRUE(w.cb_vtype->isEnabled());
  EXPECT_EQ(w.cb_vtype->currentIndex(), -1);
  w.btn_new->click();
  EXPECT_EQ(ui.shown, QStringList{"错误:类型不能为空 !"});
  EXPECT_TRUE(w.OnListPage());

  const int index = w.cb_vtype->findText("颜色");
  ASSERT_GE(index, 0);
  w.cb_vtype->setCurrentIndex(index);
  emit w.cb_vtype->activated(index);
  w.btn_new->click();
  EXPECT_TRUE(w.OnDetailPage());
  EXPECT_FALSE(w.cb_vtype->isEnabled());
  EXPECT_TRUE(w.edt_vno->isEnabled());
  Type(w.edt_vno, "R1");
  Type(w.edt_cname, "红");
  w.btn_lineok->click();
  EXPECT_TRUE(w.OnListPage());
  EXPECT_FALSE(w.cb_vtype->isEnabled());
  w.btn_edit->click();
  EXPECT_FALSE(w.edt_vno->isEnabled());
  w.btn_linecancel->click();

  w.btn_ok->click();
  EXPECT_EQ(ui.shown.size(), 1) << ui.shown.join("|").toStdString();
  EXPECT_EQ(s.rows("select l.VNO, l.CNAME from kvtypeh h join kvtypel l on l.KEYNO=h.KEYNO where h.VTYPE='颜色'"),
            QList<QVariantList>({{"R1", "红"}}));
  delete owned.data();
}
