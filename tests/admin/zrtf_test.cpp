/*
 * Tests the letter template entry, both through the Tfrm_zrtfdtl window hosted by Tfrm_zdtl and
 * through TRtfDtlRules directly against ML_RTF. The window test saves with ExecuteWith, which runs
 * the steps while the host is open and returns its result. It then reopens the row for edit to
 * check that text and formatting come back. The rules test checks that a taken ID is refused
 * without changes, and that RTFID is writable on insert but read-only on edit.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zrtfdtl.h"
#include "admin/zrtfdtl_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Opens ZRTFDTL under ZRTFMAS keyed on RTFID; an empty key is for insert.
TDtlHandOver HandOver(Tdostatus status, const QString& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZRTFMAS";
  h.DocID = "ZRTFDTL";
  h.Status = status;
  h.KeyFieldName = "RTFID";
  h.KeyValue = key;
  h.Caption = "Letter Template Maintenance";
  return h;
}

}  // namespace

// A template typed in the window comes back as it was written, Chinese
// included; its ID is fixed once saved.
TEST(LetterTemplateWindow, SavedTemplateReloadsWithItsText) {
  KvTestSession s;
  kvui::RecordingUi ui;
  // Every question is answered Yes, so a confirmation cannot stop the save.
  ui.onMessage = [](const QString&, int) { return int(QMessageBox::Yes); };
  const QString body = "尊敬的债权人:\n兹通知 <Creditor> 第一次会议。";
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doInsert));
    auto* w = qobject_cast<Tfrm_zrtfdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->edt_rtfid->isReadOnly());
    const int result = ExecuteWith(host, [&] {
      Type(w->edt_rtfid, "let1");
      Type(w->edt_description, "第一次会议通知");
      w->mem_content->setPlainText(body);
      // Bolding the first line means the stored content must carry formatting, not only the plain
      // text.
      QTextCursor c(w->mem_content->document());
      c.select(QTextCursor::LineUnderCursor);
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      c.mergeCharFormat(bold);
      // Ctrl+Return saves and closes the host with result 1.
      Press(w->edt_description, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(result, 1);
  }
  // The typed let1 is stored as LET1.
  EXPECT_EQ(s.scalar("select RTFID || '|' || DESCRIPTION || '|' || LASTSTAFF from ML_RTF").toString(),
            "LET1|第一次会议通知|SUPERVISOR");
  const QString stored = s.scalar("select RTFCONTENT from ML_RTF").toString();
  EXPECT_TRUE(stored.contains("尊敬的债权人")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("font-weight")) << stored.toStdString();  // the look is kept, not just the text

  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit, "LET1"));
  auto* w = qobject_cast<Tfrm_zrtfdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->mem_content->toPlainText(), body);
  EXPECT_EQ(w->edt_description->text(), "第一次会议通知");
  // The ID box must be disabled or read-only.
  EXPECT_FALSE(w->edt_rtfid->isEnabled() && !w->edt_rtfid->isReadOnly());
  EXPECT_EQ(w->FirstEditControl, w->edt_description);
}

// A second template with an existing ID is refused; nothing changes.
TEST(LetterTemplateRules, ExistingIdIsRefused) {
  KvTestSession s;
  kvui::RecordingUi ui;
  s.exec("insert into ML_RTF (RTFID, DESCRIPTION, RTFCONTENT) values ('LET1', 'Old', '<p>old</p>')");
  TRtfDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert));
  EXPECT_FALSE(r.Master()->IsReadOnlyField("RTFID"));
  r.Master()->SetFieldValue("RTFID", "LET1");
  r.Master()->SetFieldValue("RTFCONTENT", "<p>new</p>");
  QString refusal;
  try {
    // The refusal is thrown as a UserError and caught here, so the stored row can be checked
    // afterwards.
    r.Save();
  } catch (const zsub::UserError& e) {
    refusal = e.text();
  }
  EXPECT_EQ(refusal, "Input Field: 'RTFID' value already exists, try again!");
  EXPECT_EQ(s.scalar("select RTFCONTENT from ML_RTF").toString(), "<p>old</p>");

  TRtfDtlRules e(KvContext::Framework());
  e.Prepare(HandOver(Tdostatus::doEdit, "LET1"));
  // On edit the dataset itself marks RTFID read-only.
  EXPECT_TRUE(e.Master()->IsReadOnlyField("RTFID"));
}
