/*
 * Tests the support log: the checks and numbering TSysLogRules applies to a new log, the copy of a
 * log with its remarks duplicated, and how the Tfrm_zsyslog window is set up for insert and edit.
 * One rules object is prepared again for each case, and its master dataset is reused between
 * preparations. Messages of kind 2 are not recorded, so shown holds notices such as the new log
 * numbers.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>
#include <QToolButton>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zsyslog.h"
#include "admin/zsyslog_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/qveditors.h"
#include "kvsession.h"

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

TDtlHandOver HandOver(Tdostatus status, const QVariant& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZSYSLOG";
  h.DocID = "ZSYSLOG";
  h.Status = status;
  h.KeyFieldName = "KEYNO";
  h.KeyValue = key;
  h.Caption = "System Support Log";
  return h;
}

// Writes into the record that Prepare left current; it does not append or post.
void SetFields(TdbOClientDataset& d, const QMap<QString, QVariant>& values) {
  for (auto it = values.begin(); it != values.end(); ++it) d.SetFieldValue(it.key(), it.value());
}

}  // namespace

// The new-row rules in their order; a filled row takes the next "Z" number of
// its issue date whatever prefix it holds.
TEST(SupportLogRules, NewLogChecksInOrderThenTakesItsNumber) {
  KvTestSession s;
  Ui ui;
  struct Case {
    QMap<QString, QVariant> values;
    QString message;
  };
  // The checks run in a fixed order: project, program, issue by, follow by. The last case sets
  // follow by but not program, and program is still reported first.
  const Case cases[] = {
      {{}, "Error: Project ID cannot be blank!"},
      {{{"PROJECTID", "KV"}}, "Error: Program ID cannot be blank!"},
      {{{"PROJECTID", "KV"}, {"PROGRAMID", "SALE"}}, "Error: Isssue by cannot be blank!"},
      {{{"PROJECTID", "KV"}, {"PROGRAMID", "SALE"}, {"ISSUEBY", "ADMIN"}}, "Error: Follow by cannot be blank!"},
      {{{"PROJECTID", "KV"}, {"FOLLOWBY", "ADMIN"}, {"ISSUEBY", "ADMIN"}}, "Error: Program ID cannot be blank!"},
  };
  TSysLogRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert));
  TdbOClientDataset& log = *r.Master();
  // A new log starts with today's issue date and status O.
  EXPECT_EQ(log.AsDateTime("ISSUEDATE"), QDate::currentDate().startOfDay());
  EXPECT_EQ(log.AsString("STATUS"), "O");
  for (const Case& c : cases) {
    // Preparing again clears the previous case's values.
    r.Prepare(HandOver(Tdostatus::doInsert));
    SetFields(log, c.values);
    try {
      r.Save();
      ADD_FAILURE() << "saved: " << c.message.toStdString();
    } catch (const zsub::UserError& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
  // Refusals are thrown, not shown, and none of them writes a row.
  EXPECT_EQ(s.scalar("select count(*) from ML_SYSLOG").toInt(), 0);
  EXPECT_TRUE(ui.shown.isEmpty());

  // Both numbers carry 26 and 03 from the typed issue date's year and month, then a sequence that
  // rises by one per save. They start with Z although the row holds prefix Q.
  for (const QString expected : {"Z2603001", "Z2603002"}) {
    r.Prepare(HandOver(Tdostatus::doInsert));
    SetFields(log, {{"PROJECTID", "KV"}, {"PROGRAMID", "SALE"}, {"ISSUEBY", "ADMIN"}, {"FOLLOWBY", "SUPERVISOR"},
                    {"PREFIXID", "Q"}, {"ISSUEDATE", QDateTime(QDate(2026, 3, 15), QTime(0, 0))}});
    r.Save();
    EXPECT_EQ(r.SavedKeyValue.toString(), expected);
  }
  // Each new number is announced in a message.
  EXPECT_EQ(ui.shown, (QStringList{"New Log No.: Z2603001", "New Log No.: Z2603002"}));
  EXPECT_EQ(s.scalar("select FIRSTSTAFF from ML_SYSLOG where KEYNO='Z2603002'").toString(), "SUPERVISOR");

  // A typed number that exists is refused.
  r.Prepare(HandOver(Tdostatus::doInsert));
  // A typed number that already exists is refused.
  SetFields(log, {{"KEYNO", "Z2603001"}, {"PROJECTID", "KV"}, {"PROGRAMID", "SALE"}, {"ISSUEBY", "A"}, {"FOLLOWBY", "B"}});
  EXPECT_THROW(r.Save(), zsub::UserError);

  // Editing checks nothing but stamps the row.
  s.exec("update ML_SYSLOG set LASTSTAFF='NOBODY' where KEYNO='Z2603001'");
  r.Prepare(HandOver(Tdostatus::doEdit, "Z2603001"));
  // On edit, blanking required fields and setting another status are accepted.
  SetFields(log, {{"PROJECTID", QVariant()}, {"FOLLOWBY", QVariant()}, {"STATUS", "X"}});
  r.Save();
  const auto rows = s.rows("select STATUS, PROJECTID, LASTSTAFF from ML_SYSLOG where KEYNO='Z2603001'");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), "X");
  EXPECT_EQ(rows[0][1].toString(), "");
  EXPECT_EQ(rows[0][2].toString(), "SUPERVISOR");
}

// A copy is a new open log with copies of the remarks (none when there were none).
TEST(SupportLogRules, CopyGetsFreshRemarks) {
  KvTestSession s;
  Ui ui;
  // Z1 has one remark in REMARKID and none in REMARKID2; Z2 has none at all.
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT) values ('R1', 'first line')");
  s.exec("insert into ML_SYSLOG (KEYNO, ISSUEDATE, PROJECTID, PROGRAMID, ISSUEBY, FOLLOWBY, STATUS, REMARKID, REMARKID2) "
         "values ('Z1', '2026-05-04', 'KV', 'SALE', 'A', 'B', 'X', 'R1', NULL)");
  s.exec("insert into ML_SYSLOG (KEYNO, PROJECTID, PROGRAMID, ISSUEBY, FOLLOWBY, STATUS) "
         "values ('Z2', 'KV', 'SALE', 'A', 'B', 'X')");
  TSysLogRules r(KvContext::Framework());

  // A copy starts with no key and status O, although the source is X.
  r.Prepare(HandOver(Tdostatus::doCopy, "Z1"));
  TdbOClientDataset& log = *r.Master();
  EXPECT_EQ(log.AsString("KEYNO"), "");
  EXPECT_EQ(log.AsString("STATUS"), "O");
  const QString copied = log.AsString("REMARKID");
  EXPECT_FALSE(copied.isEmpty());
  // The copied remark gets a new ID with the same content, so editing one does not change the
  // other.
  EXPECT_NE(copied, "R1");
  EXPECT_EQ(s.scalar("select REMARKCONTENT from ML_REMARK2 where REMARKID='" + copied + "'").toString(), "first line");
  EXPECT_EQ(log.AsString("REMARKID2"), "");
  r.Save();
  // The saved log holds the remark copy made during Prepare.
  EXPECT_EQ(s.scalar("select REMARKID from ML_SYSLOG where KEYNO='" + r.SavedKeyValue.toString() + "'").toString(),
            copied);

  r.Prepare(HandOver(Tdostatus::doCopy, "Z2"));
  // A log without remarks is copied without creating any; its other fields are still carried over.
  EXPECT_EQ(log.AsString("REMARKID"), "");
  EXPECT_EQ(log.AsString("REMARKID2"), "");
  EXPECT_EQ(log.AsString("PROGRAMID"), "SALE");
}

// The window: prefix list, system number read-only, remarks shown on opening.
TEST(SupportLogWindow, PreparedForNewAndEdit) {
  KvTestSession s;
  Ui ui;
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doInsert));
    auto* w = qobject_cast<Tfrm_zsyslog*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    // The prefix list offers only Z.
    EXPECT_EQ(w->cbo_prefix->count(), 1);
    EXPECT_EQ(w->cbo_prefix->currentText(), "Z");
    EXPECT_TRUE(w->edt_keyno->isReadOnly());
    EXPECT_EQ(w->dte_issuedate->Value(), QDate::currentDate());
    EXPECT_EQ(w->edt_status->text(), "O");
    EXPECT_EQ(w->btn_issueremark->text(), "&I");
    EXPECT_EQ(w->btn_followremark->toolTip(), "Follow Remark");
    EXPECT_EQ(w->FirstInsertControl.data(), static_cast<QWidget*>(w->edt_keyno));
  }
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT) values ('R2', 'follow up tomorrow')");
  s.exec("insert into ML_SYSLOG (KEYNO, PROJECTID, STATUS, REMARKID2) values ('Z9', 'KV', 'O', 'R2')");
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit, "Z9"));
  auto* w = qobject_cast<Tfrm_zsyslog*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->edt_keyno->text(), "Z9");
  EXPECT_TRUE(w->edt_keyno->isReadOnly());
  // The prefix choice is hidden once the log has a number.
  EXPECT_FALSE(w->cbo_prefix->isVisibleTo(w));
  // A null REMARKID shows as an empty issue remark.
  EXPECT_EQ(w->mem_issueremark->toPlainText(), "");
  EXPECT_EQ(w->mem_followremark->toPlainText(), "follow up tomorrow");
  EXPECT_EQ(w->FirstEditControl.data(), static_cast<QWidget*>(w->dte_issuedate));
}
