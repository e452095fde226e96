/*
 * Tests the vendor, customer and item entry rules and their windows against a test database
 * session. Each test builds either a rules object or a Tfrm_zdtl host from a TDtlHandOver, which
 * carries the program, key field, status and key value. It then sets fields or drives widgets and
 * compares the raised messages and the stored rows. Vendor and customer cases share one
 * TPartnerDtlRules pointer, so each common check runs for both sides. Item tests first rearrange
 * the kvtypel lists so that defaults, empty lists and cancelled values can be observed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>
#include <memory>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/zregistry.h"
#include "shell/zmainmenu_rules.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading_fixture.h"
#include "trading/customer_rules.h"
#include "trading/frm_customer.h"
#include "trading/frm_kvitem.h"
#include "trading/kvitem_rules.h"
#include "trading/frm_vendor.h"
#include "trading/vendor_rules.h"

namespace {

using namespace tradingtest;

// PgmID and DocID both get the program name. The key value stays empty for inserts and names the
// existing row for edit, copy, view and delete.
TDtlHandOver PartnerHandOver(const QString& pgm, const QString& key, Tdostatus status, const QVariant& value = {}) {
  TDtlHandOver h;
  h.PgmID = pgm;
  h.DocID = pgm;
  h.Status = status;
  h.KeyFieldName = key;
  h.KeyValue = value;
  return h;
}

// Any program name other than "VENDOR" yields customer rules, so the case tables must spell
// "VENDOR" exactly.
std::unique_ptr<TPartnerDtlRules> NewRules(const QString& pgm) {
  if (pgm == "VENDOR") return std::make_unique<TVendorDtlRules>(KvContext::Framework());
  return std::make_unique<TCustomerDtlRules>(KvContext::Framework());
}

}  // namespace

// Every refusal of a partner save, in the order the checks run: a row with
// several faults shows the first one. Nothing is written by a refused save.
TEST(PartnerRules, SaveRefusals) {
  KvTestSession s;
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V1', '老供应商', 'O')");
  s.exec("insert into customer (CUSTID, CNAME, STATUS) values ('C1', '老客户', 'O')");
  struct Case {
    const char* pgm;
    const char* number;
    const char* name;
    const char* message;
  };
  // The rows pin down the check order. For example, "X9" with an empty name gets the name message
  // rather than the V-prefix message, so the name is checked before the prefix, and "V1" reaches
  // the duplicate check only after both pass.
  const Case cases[] = {
      {"VENDOR", "", "甲", "供应商编号不能为空!"},
      {"VENDOR", "  ", "", "供应商编号不能为空!"},
      {"VENDOR", "V9", " ", "中文名称不能为空!"},
      {"VENDOR", "X9", "", "中文名称不能为空!"},
      {"VENDOR", "X9", "甲", "供应商编号必须以V开头!"},
      {"VENDOR", "C9", "甲", "供应商编号必须以V开头!"},
      {"VENDOR", "V1", "甲", "供应商编号已经存在,不能重复!"},
      {"CUSTOMER", "", "乙", "客户编号不能为空!"},
      {"CUSTOMER", "C9", "", "中文名称不能为空!"},
      {"CUSTOMER", "V9", "乙", "客户编号必须以C开头!"},
      {"CUSTOMER", "C1", "乙", "客户编号已经存在,不能重复!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pgm) + " [" + c.number + "] [" + c.name + "]");
    // Fresh rules for each case keep one refusal from leaving state that affects the next case.
    auto rules = NewRules(c.pgm);
    rules->Prepare(PartnerHandOver(c.pgm, rules->KeyField(), Tdostatus::doInsert));
    rules->Master()->SetFieldValue(rules->KeyField(), QString::fromUtf8(c.number));
    rules->Master()->SetFieldValue("CNAME", QString::fromUtf8(c.name));
    EXPECT_EQ(ErrorOf([&] { rules->Save(); }), QString::fromUtf8(c.message));
    // After a refused save the master is still in insert, so the user can correct the row and save
    // again.
    EXPECT_EQ(rules->Master()->State(), TDataSetState::dsInsert);
  }
  // Only the rows inserted at the start remain, so none of the eleven refused saves wrote
  // anything.
  EXPECT_EQ(s.scalar("select count(*) from Vendor").toInt(), 1);
  EXPECT_EQ(s.scalar("select count(*) from customer").toInt(), 1);

  // Editing an existing partner keeps its number: no "already exists".
  TVendorDtlRules edit(KvContext::Framework());
  // doEdit with "V1" loads the stored row, and its key field is offered read-only.
  edit.Prepare(PartnerHandOver("VENDOR", "VENDORID", Tdostatus::doEdit, "V1"));
  EXPECT_TRUE(edit.MasterReadOnlyFields().contains("VENDORID"));
  edit.Master()->SetFieldValue("CNAME", QStringLiteral("新名"));
  // ErrorOf gives an empty string when the save raises nothing.
  EXPECT_EQ(ErrorOf([&] { edit.Save(); }), QString());
  EXPECT_EQ(s.scalar("select CNAME from Vendor where VENDORID='V1'").toString(), "新名");
}

// New and copied partners draw "V"/"C" + a "no8" key and start open;
// partners are never deleted.
TEST(PartnerRules, NumbersCopiesAndNoDelete) {
  KvTestSession s;
  Ui ui;
  for (const char* pgm : {"VENDOR", "CUSTOMER"}) {
    SCOPED_TRACE(pgm);
    // The expected prefix is the program's first letter, "V" or "C".
    const QString letter = QString(pgm).left(1);
    auto rules = NewRules(pgm);
    rules->Prepare(PartnerHandOver(pgm, rules->KeyField(), Tdostatus::doInsert));
    const QString first = rules->Master()->AsString(rules->KeyField());
    // The drawn number must be the letter followed by at least eight digits, for example
    // "V00000012".
    EXPECT_TRUE(QRegularExpression("^" + letter + "\\d{8,}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(rules->Master()->AsString("STATUS"), "O");
    rules->Master()->SetFieldValue("CNAME", QStringLiteral("名"));
    // Saving with "X" shows that the status starts as "O" but is not forced back to "O" on save.
    rules->Master()->SetFieldValue("STATUS", QStringLiteral("X"));
    rules->Save();
    const QString table = rules->Kind().table;
    EXPECT_EQ(s.scalar("select STATUS from " + table + " where " + rules->KeyField() + "='" + first + "'").toString(),
              "X");
    EXPECT_FALSE(s.scalar("select FIRSTSTAFF from " + table).toString().isEmpty());

    auto copy = NewRules(pgm);
    // A copy of the just-saved partner keeps the name but draws a new number and starts open, even
    // though the source was saved as "X".
    copy->Prepare(PartnerHandOver(pgm, copy->KeyField(), Tdostatus::doCopy, first));
    const QString second = copy->Master()->AsString(copy->KeyField());
    EXPECT_TRUE(second.startsWith(letter));
    EXPECT_NE(second, first);
    EXPECT_EQ(copy->Master()->AsString("STATUS"), "O");
    EXPECT_EQ(copy->Master()->AsString("CNAME"), "名");
    copy->Save();
    EXPECT_EQ(s.scalar("select count(*) from " + table).toInt(), 2);

    auto del = NewRules(pgm);
    del->Prepare(PartnerHandOver(pgm, del->KeyField(), Tdostatus::doDel, first));
    // Delete is refused at Validate time, so the refusal comes before any write.
    EXPECT_EQ(ErrorOf([&] { del->Validate(); }), letter == "V" ? "供应商编号不能删除,可以按红色的X作废该物品!"
                                                                 : "客户编号不能删除,可以按红色的X作废该物品!");
  }
}

// Through the window: a number typed in lower case is upper-cased, so "v"
// passes the letter check; the status box writes "X"/"O".
TEST(PartnerWindow, TypedNumberIsUpperCasedAndStatusBoxCancels) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(PartnerHandOver("VENDOR", "VENDORID", Tdostatus::doInsert));
  // The host creates the entry window from the program name; the cast confirms it is the vendor
  // form.
  auto* w = qobject_cast<Tfrm_vendor*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "供应商信息");
  EXPECT_TRUE(w->edt_number->text().startsWith("V"));
  const int result = ExecuteWith(host, [&] {
    // The drawn number is selected so that the typed text replaces it instead of joining it.
    w->edt_number->selectAll();
    Type(w->edt_number, "v77");
    Type(w->edt_cname, "供应商甲");
    w->chk_status->setChecked(true);
    host.btn_ok->click();
  });
  // A result of 1 follows a save that passed.
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
  // "v77" was stored as "V77", which is why it passed the V-prefix check.
  EXPECT_EQ(s.scalar("select STATUS from Vendor where VENDORID='V77'").toString(), "X");

  Tfrm_zdtl edit;
  edit.Prepare(PartnerHandOver("CUSTOMER", "CUSTID", Tdostatus::doInsert));
  auto* c = qobject_cast<Tfrm_customer*>(edit.EntryWindow());
  ASSERT_NE(c, nullptr);
  bool stillOpen = false;
  ExecuteWith(edit, [&] {
    c->edt_number->selectAll();
    Type(c->edt_number, "x5");
    Type(c->edt_cname, "客户乙");
    edit.btn_ok->click();
    // Visibility is read right after the refused OK, and done(2) then ends the dialog so the test
    // can go on.
    stillOpen = edit.isVisible();
    edit.done(2);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ui.shown, QStringList{"客户编号必须以C开头!"});
}

namespace {

TDtlHandOver ItemHandOver(Tdostatus status, const QVariant& value = {}) {
  // Items reuse the partner hand-over with program KVITEM and key ITEMNO.
  return PartnerHandOver("KVITEM", "ITEMNO", status, value);
}

// Colours without "000", units empty, item types with "000" not first, a
// cancelled warehouse value and a list the item does not use.
void ArrangeTypeLists(KvTestSession& s) {
  // Colours get "020" before "010" and no "000", so "010" can only come first by sorting.
  s.exec("delete from kvtypel where KEYNO='KVTYPE01'");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE01', '020', '红', 'O')");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE01', '010', '白', 'O')");
  // The unit list (KVTYPE02) is emptied so that an item with no unit values can be checked.
  s.exec("delete from kvtypel where KEYNO='KVTYPE02'");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE05', 'W2', '二号仓', 'O')");
  // W9 is cancelled ("X") and must not be offered.
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE05', 'W9', '旧仓', 'X')");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE03', 'T1', '海运', 'O')");
  // Item type "00" sorts before the seeded "000", so "000" is present but not first.
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE04', '00', '旧类型', 'O')");
}

}  // namespace

// The four lists come from one sp_getkvtype call, each value to its own list;
// a new item starts on "000", else on the first value, else on nothing, and
// saves exactly what the pairs show.
TEST(ItemRules, TypeListsFillAndNewItemDefaults) {
  KvTestSession s;
  ArrangeTypeLists(s);
  TKvItemDtlRules rules(KvContext::Framework());
  rules.Prepare(ItemHandOver(Tdostatus::doInsert));
  rules.LoadTypeLists();
  using R = TKvItemDtlRules;
  // Codes are listed in order, with "00" ahead of "000".
  EXPECT_EQ(rules.TypeList(R::ItemType).codes, QStringList({"00", "000"}));
  EXPECT_EQ(rules.TypeList(R::Colour).codes, QStringList({"010", "020"}));
  EXPECT_EQ(rules.TypeList(R::Colour).names, QStringList({"白", "红"}));
  EXPECT_TRUE(rules.TypeList(R::Unit).codes.isEmpty());
  // W9 is missing because cancelled values are left out.
  EXPECT_EQ(rules.TypeList(R::Warehouse).codes, QStringList({"000", "W2"}));

  rules.ShowTypesOfRecord();
  const QString itemNo = rules.Master()->AsString("ITEMNO");
  EXPECT_TRUE(QRegularExpression("^\\d{8,}$").match(itemNo).hasMatch()) << itemNo.toStdString();
  EXPECT_EQ(rules.Master()->AsString("STATUS"), "O");
  // Index 1 of the warehouse list is "W2".
  rules.SelectType(R::Warehouse, 1);
  rules.Master()->SetFieldValue("CNAME", QStringLiteral("螺丝"));
  rules.Save();
  // Type defaults to "000" even though it is second; colour defaults to the first value, "010";
  // warehouse holds the explicit choice.
  EXPECT_EQ(s.rows("select TYPEVNO, TYPECNAME, COLORVNO, COLORCNAME, UNITVNO, UNITCNAME, WHVNO, WHCNAME "
                   "from kvitem where ITEMNO='" + itemNo + "'"),
            QList<QVariantList>({{"000", "一般", "010", "白", "", "", "W2", "二号仓"}}));

  // Reloading one list picks up a new value and keeps the shown code.
  TKvItemDtlRules edit(KvContext::Framework());
  edit.Prepare(ItemHandOver(Tdostatus::doEdit, itemNo));
  edit.LoadTypeLists();
  edit.ShowTypesOfRecord();
  EXPECT_EQ(edit.TypeList(R::Warehouse).shownName, "二号仓");
  s.exec("update kvtypel set CNAME='二号新仓' where VNO='W2'");
  s.exec("insert into kvtypel (KEYNO, VNO, CNAME, STATUS) values ('KVTYPE05', 'W1', '一号仓', 'O')");
  // Only the warehouse list is reloaded. It gains W1 and the new W2 name, keeps W2 shown, and
  // leaves colours as they were.
  edit.ReloadTypeList(R::Warehouse);
  EXPECT_EQ(edit.TypeList(R::Warehouse).codes, QStringList({"000", "W1", "W2"}));
  EXPECT_EQ(edit.TypeList(R::Warehouse).shownCode, "W2");
  EXPECT_EQ(edit.TypeList(R::Warehouse).shownName, "二号新仓");
  EXPECT_EQ(edit.TypeList(R::Colour).codes, QStringList({"010", "020"}));
}

// Item save refusals in order, the copy's new number, and no delete.
TEST(ItemRules, SaveRefusalsCopyAndNoDelete) {
  KvTestSession s;
  // I1 is cancelled yet still counts for the duplicate-number check.
  s.exec("insert into kvitem (ITEMNO, CNAME, STATUS) values ('I1', '旧物品', 'X')");
  struct Case {
    const char* number;
    const char* name;
    const char* message;
  };
  // The rows show the number checked before the name, and the duplicate check last.
  const Case cases[] = {
      {"", "", "物品编号不能为空!"},
      {" ", "甲", "物品编号不能为空!"},
      {"I2", " ", "中文名称不能为空!"},
      {"I1", "甲", "物品编号已经存在,不能重复!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.number + "] [" + c.name + "]");
    TKvItemDtlRules rules(KvContext::Framework());
    rules.Prepare(ItemHandOver(Tdostatus::doInsert));
    rules.Master()->SetFieldValue("ITEMNO", QString::fromUtf8(c.number));
    rules.Master()->SetFieldValue("CNAME", QString::fromUtf8(c.name));
    EXPECT_EQ(ErrorOf([&] { rules.Save(); }), QString::fromUtf8(c.message));
  }
  EXPECT_EQ(s.scalar("select count(*) from kvitem").toInt(), 1);

  TKvItemDtlRules copy(KvContext::Framework());
  // Copying the cancelled I1 starts the copy open; the original row stays "X", so one open row
  // with that name exists.
  copy.Prepare(ItemHandOver(Tdostatus::doCopy, "I1"));
  EXPECT_NE(copy.Master()->AsString("ITEMNO"), "I1");
  EXPECT_EQ(copy.Master()->AsString("STATUS"), "O");
  copy.Save();
  EXPECT_EQ(s.scalar("select count(*) from kvitem where CNAME='旧物品' and STATUS='O'").toInt(), 1);

  Ui ui;
  TKvItemDtlRules del(KvContext::Framework());
  del.Prepare(ItemHandOver(Tdostatus::doDel, "I1"));
  EXPECT_EQ(ErrorOf([&] { del.Validate(); }), "物品编号不能删除,可以按红色的X作废该物品!");
}

// Through the window: choosing a name moves the code with it; the picture
// button refuses outside insert and edit.
TEST(ItemWindow, NameChoiceMovesTheCodeAndViewRefusesThePicture) {
  KvTestSession s;
  Ui ui;
  ArrangeTypeLists(s);
  Tfrm_zdtl host;
  host.Prepare(ItemHandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_kvitem*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  const int colour = TKvItemDtlRules::Colour;
  EXPECT_EQ(w->cb_code[colour]->currentText(), "010");
  // The code box is disabled and the name box enabled, so the user chooses by name and the code
  // follows.
  EXPECT_FALSE(w->cb_code[colour]->isEnabled());
  EXPECT_TRUE(w->cb_name[colour]->isEnabled());
  // The emptied unit list leaves its name box with no entries.
  EXPECT_EQ(w->cb_name[TKvItemDtlRules::Unit]->count(), 0);
  const QString itemNo = w->edt_itemno->text();
  const int result = ExecuteWith(host, [&] {
    w->cb_name[colour]->setCurrentIndex(1);
    // setCurrentIndex does not emit activated in Qt, so the test emits it to stand in for a user's
    // choice.
    emit w->cb_name[colour]->activated(1);
    Type(w->edt_cname, "垫片");
    host.btn_ok->click();
  });
  EXPECT_EQ(result, 1);
  // "||" joins the code and the name in SQL, so one value checks both.
  EXPECT_EQ(s.scalar("select COLORVNO || '/' || COLORCNAME from kvitem where ITEMNO='" + itemNo + "'").toString(),
            "020/红");

  Tfrm_zdtl view;
  view.Prepare(ItemHandOver(Tdostatus::doView, itemNo));
  auto* v = qobject_cast<Tfrm_kvitem*>(view.EntryWindow());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->cb_name[colour]->currentText(), "红");
  // In view mode the name box is disabled.
  EXPECT_FALSE(v->cb_name[colour]->isEnabled());
  ExecuteWith(view, [&] {
    v->btn_picpath->click();
    view.done(2);
  });
  // The picture button refuses to act while the record is only being viewed.
  EXPECT_EQ(ui.shown, QStringList{"数据不在修改状态，不能修改"});
}

// Number boxes take only numbers, text boxes only what their column holds;
// a negative stock or weight is refused by the box's caption and nothing is
// saved until it is corrected. Amounts read back as the grid shows them.
TEST(ItemWindow, NumberAndTextBoxesKeepToTheirColumns) {
  KvTestSession s;
  Ui ui;
  ArrangeTypeLists(s);
  Tfrm_zdtl host;
  host.Prepare(ItemHandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_kvitem*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  const QString itemNo = w->edt_itemno->text();
  QString weightTyped, enameTyped, focusAfter;
  bool openAfterRefusal = false;
  const int result = ExecuteWith(host, [&] {
    Type(w->edt_cname, "垫片");
    Type(w->edt_weight, "abc");
    // "abc" is rejected by the number box, so its text stays empty.
    weightTyped = w->edt_weight->text();
    Type(w->edt_weight, "12.5");
    Type(w->edt_ename, QString(70, 'e'));
    // Seventy typed characters are cut to the sixty that ENAME holds.
    enameTyped = w->edt_ename->text();
    Type(w->edt_minwhqty, "-5");
    host.btn_ok->click();
    openAfterRefusal = host.isVisible();
    focusAfter = host.focusWidget() ? host.focusWidget()->objectName() : QString();
    // The box is cleared first so that the typed "5" does not join the "-5".
    w->edt_minwhqty->clear();
    Type(w->edt_minwhqty, "5");
    host.btn_ok->click();
  });
  EXPECT_EQ(weightTyped, "");
  EXPECT_EQ(enameTyped, QString(60, 'e'));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(focusAfter, "edt_minwhqty");
  EXPECT_EQ(ui.shown, QStringList{"最低库存 不能是负数!"});
  EXPECT_EQ(result, 1);
  const auto row = s.rows("select WEIGHT, MINWHQTY, ENAME from kvitem where ITEMNO='" + itemNo + "'");
  ASSERT_EQ(row.size(), 1);
  EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 12.5);
  EXPECT_DOUBLE_EQ(row[0][1].toDouble(), 5);

  Tfrm_zdtl view;
  view.Prepare(ItemHandOver(Tdostatus::doView, itemNo));
  auto* v = qobject_cast<Tfrm_kvitem*>(view.EntryWindow());
  ASSERT_NE(v, nullptr);
  // The view shows the weight with two decimals, "12.50" for 12.5.
  EXPECT_EQ(v->edt_weight->text(), "12.50");
  // Read-only boxes take the button colour as their base.
  EXPECT_EQ(v->edt_weight->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
}

// The menu's trading programs are lists whose child form is a registered
// entry window.
TEST(TradingPrograms, ListsOpenTheirEntryWindows) {
  KvTestSession s;
  kvforms::RegisterAllWindows();
  for (const char* pgm : {"KVITEM", "VENDOR", "CUSTOMER"}) {
    SCOPED_TRACE(pgm);
    EXPECT_EQ(PlanLaunch(pgm).kind, TLaunchKind::List);
    // The child form name is read from ML_PARAMETER under the CHILDFORM key for each program.
    const QString child =
        s.scalar(QString("select PVALUE from ML_PARAMETER where KEY1ID='%1' and KEY2ID='CHILDFORM'").arg(pgm)).toString();
    std::unique_ptr<QDialog> w(kvforms::CreateProgramWindow(child));
    ASSERT_NE(w, nullptr);
    // Each child form must be a Tfrm_zdtlmas entry window.
    EXPECT_NE(qobject_cast<Tfrm_zdtlmas*>(w.get()), nullptr);
  }
}
