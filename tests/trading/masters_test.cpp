#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <memory>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading/customer_rules.h"
#include "trading/frm_customer.h"
#include "trading/frm_vendor.h"
#include "trading/vendor_rules.h"

namespace {

struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return QMessageBox::Yes;
    };
  }
  QStringList asked, shown;
};

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

TDtlHandOver PartnerHandOver(const QString& pgm, const QString& key, Tdostatus status, const QVariant& value = {}) {
  TDtlHandOver h;
  h.PgmID = pgm;
  h.DocID = pgm;
  h.Status = status;
  h.KeyFieldName = key;
  h.KeyValue = value;
  return h;
}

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
    auto rules = NewRules(c.pgm);
    rules->Prepare(PartnerHandOver(c.pgm, rules->KeyField(), Tdostatus::doInsert));
    rules->Master()->SetFieldValue(rules->KeyField(), QString::fromUtf8(c.number));
    rules->Master()->SetFieldValue("CNAME", QString::fromUtf8(c.name));
    EXPECT_EQ(ErrorOf([&] { rules->Save(); }), QString::fromUtf8(c.message));
    EXPECT_EQ(rules->Master()->State(), TDataSetState::dsInsert);
  }
  EXPECT_EQ(s.scalar("select count(*) from Vendor").toInt(), 1);
  EXPECT_EQ(s.scalar("select count(*) from customer").toInt(), 1);

  // Editing an existing partner keeps its number: no "already exists".
  TVendorDtlRules edit(KvContext::Framework());
  edit.Prepare(PartnerHandOver("VENDOR", "VENDORID", Tdostatus::doEdit, "V1"));
  EXPECT_TRUE(edit.MasterReadOnlyFields().contains("VENDORID"));
  edit.Master()->SetFieldValue("CNAME", QStringLiteral("新名"));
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
    const QString letter = QString(pgm).left(1);
    auto rules = NewRules(pgm);
    rules->Prepare(PartnerHandOver(pgm, rules->KeyField(), Tdostatus::doInsert));
    const QString first = rules->Master()->AsString(rules->KeyField());
    EXPECT_TRUE(QRegularExpression("^" + letter + "\\d{8,}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(rules->Master()->AsString("STATUS"), "O");
    rules->Master()->SetFieldValue("CNAME", QStringLiteral("名"));
    rules->Master()->SetFieldValue("STATUS", QStringLiteral("X"));
    rules->Save();
    const QString table = rules->Kind().table;
    EXPECT_EQ(s.scalar("select STATUS from " + table + " where " + rules->KeyField() + "='" + first + "'").toString(),
              "X");
    EXPECT_FALSE(s.scalar("select FIRSTSTAFF from " + table).toString().isEmpty());

    auto copy = NewRules(pgm);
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
  auto* w = qobject_cast<Tfrm_vendor*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "供应商信息");
  EXPECT_TRUE(w->edt_number->text().startsWith("V"));
  const int result = ExecuteWith(host, [&] {
    w->edt_number->selectAll();
    Type(w->edt_number, "v77");
    Type(w->edt_cname, "供应商甲");
    w->chk_status->setChecked(true);
    host.btn_ok->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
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
    stillOpen = edit.isVisible();
    edit.done(2);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ui.shown, QStringList{"客户编号必须以C开头!"});
}
