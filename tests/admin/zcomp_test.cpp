/*
 * Tests company maintenance of the one ML_RCO row. TCompDtlRules::BeforePost refuses a blank name,
 * address, phone or fax in that order and stamps LASTSTAFF once all pass. The Tfrm_zcompdtl entry
 * window is tested hosted in Tfrm_zdtl in edit and view modes. Opening ZCOMPMAS from the menu
 * shows a list that allows only editing. HandOver builds the record handed to the rules and host
 * for the row named "My Company".
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zcompdtl.h"
#include "admin/zcompdtl_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/zlstcomp.h"
#include "shell/zlauncher.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {
// Records messages by kind, with kind 2 as a question, and answers every one with Yes.
struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList asked, shown;
};

TDtlHandOver HandOver(Tdostatus status) {
  TDtlHandOver h;
  h.PgmID = "ZCOMPMAS";
  h.DocID = "ZCOMPDTL";
  h.Status = status;
  h.KeyFieldName = "NAME";
  // NAME is the key, so this names the row to edit or view.
  h.KeyValue = "My Company";
  h.Caption = "Company Maintenance - Edit";
  return h;
}
}  // namespace

TEST(CompanyRules, SaveRulesInOrderThenStamp) {
  KvTestSession s;
  Ui ui;
  TCompDtlRules rules(KvContext::Framework());
  rules.Prepare(HandOver(Tdostatus::doEdit));
  TdbOClientDataset* company = rules.Master();
  ASSERT_EQ(company->State(), TDataSetState::dsEdit);
  const struct {
    const char *name, *address, *phone, *fax;
    const char* refusal;
  } cases[] = {
      {"", "", "", "", "Error: Name cannot be blank!"},
      {"My Company", "", "", "", "Error: Address cannot be blank!"},
      {"My Company", " ", "1", "2", "Error: Address cannot be blank!"},
      {"My Company", "1 Road", "", "", "Error: Phone No. cannot be blank!"},
      {"My Company", "1 Road", "123", "", "Error: Fax No. cannot be blank!"},
      {"My Company", "1 Road", "123", "456", nullptr},
  };
  for (const auto& c : cases) {
    company->SetFieldValue("NAME", c.name);
    company->SetFieldValue("ADDRESS1", c.address);
    company->SetFieldValue("PHONE", c.phone);
    company->SetFieldValue("FAX", c.fax);
    // LASTSTAFF is cleared before each case, so the check below sees only this case's stamp.
    company->SetFieldValue("LASTSTAFF", QVariant());
    QString refusal;
    try {
      TCompDtlRules::BeforePost(*company, "E");
    } catch (const zsub::UserError& e) {
      refusal = e.text();
    }
    EXPECT_EQ(refusal, c.refusal ? QString(c.refusal) : QString()) << c.name << "|" << c.address;
    // The stamp is set only when every rule passes.
    EXPECT_EQ(company->AsString("LASTSTAFF"), c.refusal ? QString() : QString("SUPERVISOR"));
  }
}

TEST(CompanyEntryWindow, EditsTheRowWithTheNameFixed) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit));
  auto* w = qobject_cast<Tfrm_zcompdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->lbl_name->text(), "公司名称");
  EXPECT_EQ(w->lbl_remarks->text(), "备注");
  EXPECT_EQ(w->edt_name->text(), "My Company");
  // In edit mode the name is the key and cannot be changed, while the other fields stay enabled.
  EXPECT_FALSE(w->edt_name->isEnabled());
  EXPECT_TRUE(w->edt_ownby->isEnabled());
  QWidget* focused = nullptr;
  QStringList refusals;
  const int result = ExecuteWith(host, [&] {
    QApplication::processEvents();  // the host's activation step
    focused = QApplication::focusWidget();
    Type(w->edt_ownby, "Kelvora Ltd");
    Type(w->edt_phone, "12345678");
    // Address and fax are both empty, but only the address is reported because the rules stop at
    // the first failure.
    host.btn_ok->click();  // address and fax still empty
    refusals = ui.shown;
    Type(w->edt_address1, "1 Main Road");
    Type(w->edt_fax, "87654321");
    w->edt_remarks->setPlainText("两行\n备注");
    host.btn_ok->click();
  });
  EXPECT_EQ(focused, w->edt_ownby);
  EXPECT_EQ(refusals, QStringList{"Error: Address cannot be blank!"});
  // The second OK posts the row and the dialog ends with 1.
  EXPECT_EQ(result, 1);
  const auto row = s.rows("select NAME, OWNBY, ADDRESS1, PHONE, FAX, REMARKS, LASTSTAFF from ML_RCO");
  ASSERT_EQ(row.size(), 1);
  // Multi-line remarks are stored with their line break.
  EXPECT_EQ(row[0], QVariantList({"My Company", "Kelvora Ltd", "1 Main Road", "12345678", "87654321", "两行\n备注",
                                  "SUPERVISOR"}));
}

TEST(CompanyEntryWindow, EnglishLabelsAndViewIsGrey) {
  KvTestSession s;
  Ui ui;
  s.m1().SessionLanguage = "E";
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doView));
  auto* w = qobject_cast<Tfrm_zcompdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  const QStringList labels = {w->lbl_name->text(),  w->lbl_nameline2->text(), w->lbl_ownby->text(),
                              w->lbl_address->text(), w->lbl_phone->text(),   w->lbl_fax->text(),
                              w->lbl_email->text(),   w->lbl_remarks->text()};
  EXPECT_EQ(labels, QStringList({"Name", "Name Line2", "Owned By", "Address", "Phone No.", "Fax No.",
                                 "Email Address", "Remark"}));
  for (QWidget* e : std::initializer_list<QWidget*>{w->edt_ownby, w->edt_address1, w->edt_remarks}) {
    EXPECT_FALSE(e->isEnabled());
    // View mode disables the editors and paints their background in the button colour.
    EXPECT_EQ(e->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
  }
  EXPECT_EQ(w->edt_nameline2->text(), "我的公司");
}

// From the menu: the company list shows the one row; it may be edited, not
// added to or deleted.
TEST(CompanyList, OpensFromTheLauncherForEditOnly) {
  KvTestSession s("ADMIN");
  Ui ui;
  bool opened = false;
  // The hook receives the list instead of it being shown. The previous hook is restored
  // afterwards.
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    Tfrm_zlst w(comp);
    EXPECT_EQ(comp->MasterData->DataSet->RecordCount(), 1);
    EXPECT_TRUE(w.btn_edit->isEnabled());
    EXPECT_FALSE(w.btn_new->isEnabled());
    EXPECT_FALSE(w.btn_del->isEnabled());
    return 0;
  });
  LaunchProgram("ZCOMPMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
}
