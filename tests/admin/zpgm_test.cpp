/*
 * Checks the program entry rules and the entry window against a test database session. The rule
 * tests drive TPgmDtlRules directly: Prepare with a hand-over, set master fields, then Save or
 * LoadDefault, and read ML_PGM back through the session. The window tests open Tfrm_zdtl with the
 * same hand-over, take its entry window and inspect its controls. Edits are clicked from a
 * zero-delay timer so that they run inside the event loop that Execute starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zpgmdtl.h"
#include "admin/zpgmdtl_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "kvsession.h"

namespace {
struct YesUi : kvui::RecordingUi {
  YesUi() {
    onMessage = [this](const QString& text, int kind) {
      // Messages of kind 2 are not kept, so shown holds only the other kinds, and every prompt is
      // answered Yes.
      if (kind != 2) shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

// The key defaults to an empty QVariant, which is what the insert cases pass.
TDtlHandOver HandOver(Tdostatus status, const QVariant& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZPGMMAS";
  h.DocID = "ZPGMDTL";
  h.Status = status;
  h.KeyFieldName = "PROGRAMID";
  h.KeyValue = key;
  return h;
}
}  // namespace

TEST(ProgramEntryRules, NewProgramTakesTheOtherDescriptionAndMustBeNew) {
  KvTestSession s;
  YesUi ui;
  // When one description is null, both stored columns get the other one. For example, P2 has
  // English only, so it stores "English only" in both columns.
  const struct {
    const char* id;
    QVariant en, zh;
    const char* storedEn;
    const char* storedZh;
  } cases[] = {
      {"P1", QVariant(), "只有中文", "只有中文", "只有中文"},
      {"P2", "English only", QVariant(), "English only", "English only"},
      {"P3", "Both", "两者", "Both", "两者"},
  };
  for (const auto& c : cases) {
    TPgmDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doInsert));
    // A fresh insert proposes ISREPORT as N before any field is set.
    EXPECT_EQ(r.Master()->AsString("ISREPORT"), "N");
    r.Master()->SetFieldValue("PROGRAMID", c.id);
    r.Master()->SetFieldValue("DESCRIPTION", c.en);
    r.Master()->SetFieldValue("DESCRIPTION_C", c.zh);
    r.Save();
    const auto row = s.rows(QStringLiteral("select DESCRIPTION, DESCRIPTION_C, ISREPORT, FIRSTSTAFF from ML_PGM "
                                           "where PROGRAMID='%1'").arg(c.id));
    ASSERT_EQ(row.size(), 1) << c.id;
    EXPECT_EQ(row[0][0].toString(), c.storedEn);
    EXPECT_EQ(row[0][1].toString(), c.storedZh);
    EXPECT_EQ(row[0][2].toString(), "N");
    EXPECT_EQ(row[0][3].toString(), "SUPERVISOR");
  }
  // ZPASS already exists in the test data (the view test opens it), so inserting it again must
  // raise a UserError with this message.
  TPgmDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert));
  r.Master()->SetFieldValue("PROGRAMID", "ZPASS");
  try {
    r.Save();
    ADD_FAILURE() << "a second ZPASS was saved";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "Input Field: 'ProgramID' value already exists, try again!");
  }
}

TEST(ProgramEntryRules, LoadDefaultByLanguage) {
  KvTestSession s;
  YesUi ui;
  // KVABORT's slots 9 to 12 are filled first so that the cases show which slots LoadDefault
  // overwrites.
  s.exec("update ML_PGM set FUNCTION9='F9', FUNCTION10='F10', FUNCTION11='Keep', FUNCTION12='X' "
         "where PROGRAMID='KVABORT'");
  // For E and C, slots 9 and 10 are cleared, slot 11 keeps Keep and slot 12 is replaced. For any
  // other language, here X, only slots 1 to 8 change, taking the C captions, and slots 9 to 12
  // keep what is stored.
  const struct {
    const char* language;
    QStringList captions;  // slots 1..12
  } cases[] = {
      {"E", {"Help", "New", "Edit", "Delete", "Chg Status", "View", "Copy", "Print", "", "", "Keep", "Momey"}},
      {"C", {"帮助", "新增", "修改", "删除", "改变状态", "浏览", "复制", "打印", "", "", "Keep", "操作金额"}},
      {"X", {"帮助", "新增", "修改", "删除", "改变状态", "浏览", "复制", "打印", "F9", "F10", "Keep", "X"}},
  };
  for (const auto& c : cases) {
    TPgmDtlRules r(KvContext::Framework());
    // Each case uses a fresh rules object, because LoadDefault is never saved and the captions
    // from the previous case must not carry over.
    r.Prepare(HandOver(Tdostatus::doEdit, "KVABORT"));
    r.LoadDefault(c.language);
    QStringList got;
    for (int n = 1; n <= 12; ++n) got << r.Master()->AsString(QStringLiteral("FUNCTION%1").arg(n));
    EXPECT_EQ(got, c.captions) << c.language;
  }
}

TEST(ProgramEntryWindow, EditThroughTheHost) {
  KvTestSession s;
  YesUi ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit, "KVABORT"));
  auto* w = qobject_cast<Tfrm_zpgmdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->edt_programid->text(), "KVABORT");
  // The key counts as locked if it is either disabled or read-only.
  EXPECT_FALSE(w->edt_programid->isEnabled() && !w->edt_programid->isReadOnly());
  // Index 11 is slot 12, counting from zero.
  EXPECT_EQ(w->edt_function[11]->text(), "操作金额");
  EXPECT_EQ(w->cbo_typeid->currentText(), "S");
  EXPECT_TRUE(w->rg_printdoc->button(0)->isChecked());
  // The window is made active before the clicks. Clicking button 2 of rg_printdoc is what stores
  // PRINTDOCOPTION as P.
  QTimer::singleShot(0, &host, [&] {
    QApplication::setActiveWindow(&host);
    w->chk_isreport->click();
    w->rg_printdoc->button(2)->click();
    host.btn_ok->click();
  });
  // A fallback after 20 seconds ends the dialog with 3, so a stuck dialog fails the check below
  // instead of hanging the run.
  QTimer::singleShot(20000, &host, [&host] { host.done(3); });
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
  const auto row = s.rows("select ISREPORT, PRINTDOCOPTION from ML_PGM where PROGRAMID='KVABORT'");
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(row[0][0].toString(), "Y");
  EXPECT_EQ(row[0][1].toString(), "P");
}

TEST(ProgramEntryWindow, ViewLeavesNothingToChange) {
  KvTestSession s;
  YesUi ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doView, "ZPASS"));
  auto* w = qobject_cast<Tfrm_zpgmdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->edt_description->isReadOnly());
  EXPECT_FALSE(w->chk_isreport->isEnabled());
  EXPECT_FALSE(w->cbo_typeid->isEnabled());
  EXPECT_FALSE(w->btn_loaddefault->isEnabled());
  // isVisibleTo is checked against the host because the host itself is never shown.
  EXPECT_FALSE(host.btn_ok->isVisibleTo(&host));
}
