/*
 * Tests the parameter setup for one program. TPgmParmSetupRules proposes values, validates them
 * and saves a program's key/value rows in ML_PARAMETER; it also lists tables and their fields and
 * offers string helpers for the field chooser. Tfrm_zpgmdtl2 loads those rows into its controls,
 * opens Tfrm_zpgmdtl3 to pick fields, and saves through the rules. Rows reads a program's stored
 * rows back and Refusal turns a UserError into its text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zpgmdtl2.h"
#include "admin/frm_zpgmdtl3.h"
#include "admin/zpgmdtl2_rules.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {
struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind != 2) shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

using Values = TPgmParmSetupRules::Values;

// The map has a key only where a row exists, so keys that were not written are absent rather than
// empty.
QMap<QString, QString> Rows(KvTestSession& s, const QString& program) {
  QMap<QString, QString> m;
  for (const auto& r : s.rows("select KEY2ID, PVALUE from ML_PARAMETER where KEY1ID='" + program + "'"))
    m.insert(r[0].toString(), r[1].toString());
  return m;
}

// Returns an empty string when f completes; exceptions other than UserError pass through.
QString Refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return {};
}
}  // namespace

TEST(ProgramParameterRules, ProposalsForAProgramWithoutRows) {
  const struct {
    const char* id;
    const char* child;
    const char* report;
  } cases[] = {
      {"ZUSRMAS", "ZUSRDTL", "ZUSRMAS1"},
      {"VOHDR", "VODTL", "VOHDR1"},
      {"KVITEM", "DTL", "KVITEM1"},
  };
  // In each case the report form is the id followed by 1, the passed text becomes FORMCAPTION, and
  // the sort flags are Y, N, N.
  for (const auto& c : cases) {
    const Values v = TPgmParmSetupRules::Proposals(c.id, "Items");
    EXPECT_EQ(v.value("CHILDFORM"), c.child) << c.id;
    EXPECT_EQ(v.value("REPORTFORM"), c.report) << c.id;
    EXPECT_EQ(v.value("FORMCAPTION"), "Items");
    EXPECT_EQ(v.value("MASTERSORT"), "Y");
    EXPECT_EQ(v.value("DETAILSORT"), "N");
    EXPECT_EQ(v.value("DETAILINVISIBLE"), "N");
  }
}

TEST(ProgramParameterRules, SaveReplacesTheProgramsRowsInOneRequest) {
  KvTestSession s;
  Ui ui;
  TPgmParmSetupRules r(KvContext::Framework());
  // OLDKEY is absent from the expected map after the save, which shows that Save replaces all of
  // the program's rows instead of merging.
  s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('ZTEST', 'OLDKEY', 'x')");
  s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('ZTEST', 'FORMCAPTION', 'Before')");
  // DETAILTABLE is empty and LINKFIELD is only spaces; neither appears among the stored rows
  // below. The caption, table, select list and F9FORM are stored upper-cased, while MASTERGRIDCOL
  // and F9CAPTION are stored as typed. The Chinese text passes through unchanged.
  Values v{{"FORMCAPTION", "items 物品 list"}, {"MASTERTABLE", "kvitem"},  {"MASTERSELECTCOL", "itemno,desc"},
           {"MASTERGRIDCOL", "Item No,描述"},   {"F9CAPTION", "Rates f9"}, {"F9FORM", "zcurrate"},
           {"MASTERSORT", "Y"},                 {"DETAILTABLE", ""},        {"DETAILSORT", "N"},
           {"DETAILINVISIBLE", "Y"},            {"LINKFIELD", "  "}};

  // Blank checks, in order; nothing is written.
  const struct {
    const char* key;
    const char* value;
    const char* message;
  } blanks[] = {
      {"FORMCAPTION", " ", "Form Caption cannot be Blank!"},
      {"MASTERTABLE", "", "Master Table Name cannot be Blank!"},
  };
  // Each case breaks one field and leaves the rest valid; a caption of only spaces also counts as
  // blank.
  for (const auto& b : blanks) {
    Values bad = v;
    bad[b.key] = b.value;
    EXPECT_EQ(Refusal([&] { r.Save("ZTEST", bad); }), b.message);
  }
  // The old caption survives both refusals, so validation runs before anything is written.
  EXPECT_EQ(Rows(s, "ZTEST").value("FORMCAPTION"), "Before");

  r.Save("ZTEST", v);
  const QMap<QString, QString> expected{
      {"FORMCAPTION", "ITEMS 物品 LIST"}, {"MASTERTABLE", "KVITEM"}, {"MASTERSELECTCOL", "ITEMNO,DESC"},
      {"MASTERGRIDCOL", "Item No,描述"},  {"F9CAPTION", "Rates f9"}, {"F9FORM", "ZCURRATE"},
      {"MASTERSORT", "Y"},                {"DETAILSORT", "N"},       {"DETAILINVISIBLE", "Y"}};
  EXPECT_EQ(Rows(s, "ZTEST"), expected);

  // A value the table refuses (over 200 characters) undoes the whole save.
  Values tooLong = v;
  // 201 characters is one more than the column holds.
  tooLong["MASTERFILTER"] = QString(201, 'a');
  // This throws Abort, not UserError. The server's message goes through ui, and the rows still
  // match expected, so the delete and the inserts are undone together.
  EXPECT_THROW(r.Save("ZTEST", tooLong), zsub::Abort);
  EXPECT_EQ(ui.shown.size(), 1);  // the server's message
  EXPECT_EQ(Rows(s, "ZTEST"), expected);
}

TEST(ProgramParameterRules, TablesAndFieldChooser) {
  KvTestSession s;
  Ui ui;
  TPgmParmSetupRules r(KvContext::Framework());
  const QStringList tables = r.Tables();
  EXPECT_TRUE(tables.contains("ML_PGM"));
  EXPECT_TRUE(tables.contains("ML_CUR"));

  EXPECT_EQ(Refusal([&] { r.FieldLines(" "); }), "Table Name cannot be Blank!");
  const QStringList lines = r.FieldLines("ML_CUR");
  ASSERT_FALSE(lines.isEmpty());
  // A field line is name;type;size, for example "CURRENCYID;ftString;3", hence the two semicolons.
  EXPECT_TRUE(lines[0].startsWith("CURRENCYID;")) << lines[0].toStdString();
  EXPECT_EQ(lines[0].count(';'), 2);

  // Ticked by whole column name, in a select list or a column list.
  EXPECT_TRUE(TPgmParmSetupRules::IsChosen("CURRENCYID;ftString;3", "DESCRIPTION,currencyid"));
  EXPECT_TRUE(TPgmParmSetupRules::IsChosen("CURRENCYID;ftString;3", "CURRENCYID:80,DESCRIPTION:240"));
  EXPECT_FALSE(TPgmParmSetupRules::IsChosen("ID;ftString;3", "CURRENCYID,DESCRIPTION"));
  // Joins the names of the lines whose flag is true, in their order.
  EXPECT_EQ(TPgmParmSetupRules::ChosenFields({"A;x;1", "B;x;1", "C;x;1"}, {true, false, true}), "A,C");
  // A first column is returned only when there are at least two items; a single item gives an
  // empty result.
  EXPECT_EQ(TPgmParmSetupRules::FirstColumn("A,C"), "A");
  EXPECT_EQ(TPgmParmSetupRules::FirstColumn("A"), "");

  // The four audit captions are appended unless one is already there, so "Code,First Update" comes
  // back unchanged.
  EXPECT_EQ(TPgmParmSetupRules::AddAuditCaptions("Code,Name"), "Code,Name,First Update,First Staff,Last Update,Last Staff");
  EXPECT_EQ(TPgmParmSetupRules::AddAuditCaptions("Code,First Update"), "Code,First Update");
  // Only a to z are upper-cased; the Chinese characters and é are left as they are.
  EXPECT_EQ(TPgmParmSetupRules::UpperAscii("abc 中文 é"), "ABC 中文 é");
}

TEST(ProgramParameterWindow, LoadsProposesChoosesFieldsAndSaves) {
  KvTestSession s;
  Ui ui;
  {
    // Stored rows fill the controls.
    QPointer<Tfrm_zpgmdtl2> w = new Tfrm_zpgmdtl2;
    w->ProcessKey = "ZCURMAS";
    w->SetupForm();
    EXPECT_EQ(w->ShowRequested, "Y");
    EXPECT_EQ(w->edt_description->text(), "Currency Maintenance");
    EXPECT_EQ(w->master.table->currentText(), "ML_CUR");
    EXPECT_EQ(w->detail.table->currentText(), "ML_RATE");
    EXPECT_TRUE(w->master.sort->isChecked());
    EXPECT_FALSE(w->detail.sort->isChecked());
    // edt_fcaption[0] holds F9CAPTION, as the save further down confirms.
    EXPECT_EQ(w->edt_fcaption[0]->text(), "汇率");
    EXPECT_EQ(w->detail.linkfield->text(), "CURRENCYID");
    delete w.data();
  }
  // ZTSTMAS has a row in ML_PGM but no parameter rows, so SetupForm falls back to the proposals,
  // captioned with DESCRIPTION rather than DESCRIPTION_C.
  s.exec("insert into ML_PGM (PROGRAMID, DESCRIPTION, DESCRIPTION_C) values ('ZTSTMAS', 'Test list', '测试')");
  QPointer<Tfrm_zpgmdtl2> w = new Tfrm_zpgmdtl2;
  w->ProcessKey = "ZTSTMAS";
  w->SetupForm();
  EXPECT_EQ(w->edt_formcaption->text(), "Test list");
  EXPECT_EQ(w->edt_childform->text(), "ZTSTDTL");
  EXPECT_EQ(w->edt_reportform->text(), "ZTSTMAS1");
  EXPECT_TRUE(w->master.sort->isChecked());
  EXPECT_EQ(w->master.table->currentText(), "");

  // "..." without a table.
  w->detail.selectFields->click();
  EXPECT_EQ(ui.shown, QStringList{"Table Name cannot be Blank!"});
  ui.shown.clear();

  // The chooser: one field for the master select list leaves Order by empty.
  w->master.table->setCurrentIndex(w->master.table->findText("ML_CUR"));
  // OLD is put in Order by so that the check below shows the chooser clears it.
  w->master.orderby->setText("OLD");
  QStringList offered;
  // The chooser opens after the column request, which runs the event loop.
  std::function<void()> pick = [&] {
    auto* c = qobject_cast<Tfrm_zpgmdtl3*>(QApplication::activeModalWidget());
    if (!c) {
      QTimer::singleShot(20, w, pick);
      return;
    }
    for (int i = 0; i < c->list_fields->count(); ++i) {
      offered << c->list_fields->item(i)->text().section(';', 0, 0);
      c->list_fields->item(i)->setCheckState(offered.last() == "DESCRIPTION" ? Qt::Checked : Qt::Unchecked);
    }
    c->btn_save->click();
  };
  QTimer::singleShot(0, w, pick);
  w->master.selectFields->click();
  EXPECT_TRUE(offered.contains("CURRENCYID"));
  EXPECT_EQ(w->master.selectcol->text(), "DESCRIPTION");
  // Only one field was chosen, so FirstColumn gives nothing and Order by is cleared.
  EXPECT_EQ(w->master.orderby->text(), "");

  // Typing a select list fills the blank column list and keeps following it.
  w->master.selectcol->clear();
  w->master.viewcol->clear();
  // While the column list is blank it follows the select list. Once it is set to CUR:80, further
  // typing in the select list leaves it alone.
  Type(w->master.selectcol, "cur");
  EXPECT_EQ(w->master.viewcol->text(), "cur");
  w->master.viewcol->setText("CUR:80");
  Type(w->master.selectcol, ",x");
  EXPECT_EQ(w->master.selectcol->text(), "cur,x");
  EXPECT_EQ(w->master.viewcol->text(), "CUR:80");

  // Starting from an empty caption list, two clicks still leave the audit captions in it only
  // once.
  w->master.audit->click();
  w->master.audit->click();
  EXPECT_EQ(w->master.gridcol->text(), "First Update,First Staff,Last Update,Last Staff");

  w->edt_fcaption[0]->setText("Rate f9");
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
  EXPECT_EQ(w->RefreshList, "Y");
  const auto rows = Rows(s, "ZTSTMAS");
  // The caption is upper-cased, the column list is kept as typed, the blank detail table is not
  // written, and DETAILSORT is still stored as N.
  EXPECT_EQ(rows.value("FORMCAPTION"), "TEST LIST");
  EXPECT_EQ(rows.value("MASTERTABLE"), "ML_CUR");
  EXPECT_EQ(rows.value("MASTERVIEWCOL"), "CUR:80");
  EXPECT_EQ(rows.value("F9CAPTION"), "Rate f9");
  EXPECT_FALSE(rows.contains("DETAILTABLE"));
  EXPECT_EQ(rows.value("DETAILSORT"), "N");
  delete w.data();
}
