/*
 * Tests `TRptSelRules` without the window, on the same job table and output folder. Covered are
 * making archive paths and recording job rows, the owner and date choices, and the job list with
 * its SQL. Also covered are deleting jobs (files only inside the output folder), purging outdated
 * jobs, copying job files and loading a letterhead. Each test builds a `Fixture` with an `out`
 * folder set as output path, a sibling `other` folder, and a recorder answering yes. Rows are
 * inserted straight into `ML_RPTJOB`, so each rule is tested without a report run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "kvsession.h"
#include "reports/rptsel_rules.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes = "RAF") {
  QFile f(path);
  // True only when the file opens and every byte is written. The default content "RAF" is enough
  // for tests that only need a file.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same format the center uses for `JOBDATE`, so rows can be matched by time.
QString Ts(const QDateTime& t) { return t.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")); }

// A job row as the center writes it, straight into the table.
void AddJob(KvTestSession& s, const QString& path, const QDateTime& when, const QString& owner = "SUPERVISOR",
            const QString& printed = "N", const QString& keeping = "N", const QString& reportId = "ZUSRMAS1") {
  // Owner, print flag, keep flag and report id are all parameters here, unlike the window test's
  // helper, because the list and purge rules filter on them.
  s.exec(QStringLiteral("insert into ML_RPTJOB (OUTPUTPATH, JOBDATE, REPORTID, DESCRIPTION, TOTALPAGE, PRINTFLAG, "
                        "OWNER, KEEPING) values (%1, '%2', %3, 'List', 1, %4, %5, %6)")
             .arg(kvsql::Quote(path), Ts(when), kvsql::Quote(reportId), kvsql::Quote(printed), kvsql::Quote(owner),
                  kvsql::Quote(keeping)));
}

int JobRows(KvTestSession& s, const QString& path) {
  return s.scalar("select count(*) from ML_RPTJOB where OUTPUTPATH = " + kvsql::Quote(path)).toInt();
}

QStringList Column(const TdbOClientDataset& ds, const QString& name) {
  QStringList out;
  // An inactive query gives an empty list, so a query that never ran compares equal to no jobs.
  if (!ds.Active()) return out;
  const int c = ds.FieldIndex(name);
  for (int r = 0; r < ds.RecordCount(); ++r) out << ds.Value(r, c).toString();
  return out;
}

struct Fixture {
  KvTestSession s;
  QTemporaryDir tmp;
  QString out;    // the report output folder
  QString other;  // a folder beside it that is not ours
  kvui::RecordingUi ui;
  // Built from the framework context, so it uses the session and the recorder created above it.
  TRptSelRules rules{KvContext::Framework()};
  Fixture() {
    out = tmp.filePath("out");
    other = tmp.filePath("other");
    QDir().mkpath(out);
    QDir().mkpath(other);
    s.global().setRptOutputPath(out);
    ui.onAsk = [](const QString&) { return true; };
    ui.onMessage = [](const QString&, int) { return KvUi::Yes; };
  }
};

}  // namespace

TEST(ReportJobs, TwoReportFileRunsMakeTwoFilesAndTwoUnprintedRows) {
  Fixture f;
  // The folder is created on the first run.
  const QString folder = f.tmp.filePath("not/yet/there");
  f.s.global().setRptOutputPath(folder);
  // A fixed completion time lets each row be found by path and exact `JOBDATE`.
  const QDateTime done(QDate(2024, 3, 5), QTime(14, 7, 9));

  QStringList paths;
  for (int run = 0; run < 2; ++run) {
    // A new path under the folder for each call. The test writes the file itself before recording
    // the job.
    const QString p = f.rules.NewArchivePath();
    EXPECT_TRUE(p.startsWith(folder + "/")) << p.toStdString();
    EXPECT_TRUE(p.endsWith(".raf"));
    ASSERT_TRUE(WriteFile(p));
    f.rules.RecordJob(p, done, "ZUSRMAS1", "User List", 3);
    paths << p;
  }
  ASSERT_NE(paths[0], paths[1]);
  for (const QString& p : paths) {
    EXPECT_TRUE(QFile::exists(p));
    const auto r = f.s.rows("select REPORTID, DESCRIPTION, TOTALPAGE, PRINTFLAG, OWNER, KEEPING from ML_RPTJOB "
                            "where OUTPUTPATH = " + kvsql::Quote(p) + " and JOBDATE = '" + Ts(done) + "'");
    ASSERT_EQ(r.size(), 1);
    // The owner is the session's user, and both the printed and keeping flags start as N.
    EXPECT_EQ(r[0], (QVariantList{"ZUSRMAS1", "User List", 3, "N", "SUPERVISOR", "N"}));
  }
}

TEST(ReportJobs, OutputFolderThatCannotBeUsedIsRefused) {
  Fixture f;
  const QString file = f.tmp.filePath("plain-file");
  ASSERT_TRUE(WriteFile(file));
  // Refused folders: unset, a plain file, and a path under a plain file. Only the empty one gets
  // the "not set" wording.
  for (const QString& folder : {QString(), file, file + "/sub"}) {
    f.s.global().setRptOutputPath(folder);
    try {
      f.rules.NewArchivePath();
      ADD_FAILURE() << "accepted " << folder.toStdString();
    } catch (const zsub::UserError& e) {
      EXPECT_TRUE(e.text().startsWith(folder.isEmpty() ? "Report output folder is not set"
                                                       : "Report output folder cannot be written"))
          << e.text().toStdString();
    }
  }
  // A refused folder must not leave any job row behind.
  EXPECT_EQ(f.s.scalar("select count(*) from ML_RPTJOB").toInt(), 0);
}

TEST(ReportJobs, RefusedInsertRemovesTheArchiveFile) {
  Fixture f;
  const QString p = f.rules.NewArchivePath();
  ASSERT_TRUE(WriteFile(p));
  // A description longer than the column makes the server refuse the row.
  EXPECT_ANY_THROW(f.rules.RecordJob(p, QDateTime::currentDateTime(), "ZUSRMAS1", QString(80, 'x'), 1));
  EXPECT_FALSE(QFile::exists(p));
  EXPECT_EQ(JobRows(f.s, p), 0);
}

TEST(ReportJobs, OwnerListByUserLevel) {
  Fixture f;
  f.s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 10, 'O')");
  f.s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('GONE', 'Gone', 10, 'X')");
  // At level 99 a user sees every listed user, sorted, with their own code selected, or index 0
  // when they are not in the list. At levels 10 and 90 a user sees only themselves. GONE has
  // status X and appears in no list, so its own list is empty and nothing is selected (-1).
  struct Case {
    const char* user;
    int level;
    QStringList items;
    int selected;
  } cases[] = {
      {"SUPERVISOR", 99, {"ADMIN", "CLERK", "SUPERVISOR"}, 2},
      {"CLERK", 99, {"ADMIN", "CLERK", "SUPERVISOR"}, 1},
      {"NOBODY", 99, {"ADMIN", "CLERK", "SUPERVISOR"}, 0},
      {"CLERK", 10, {"CLERK"}, 0},
      {"ADMIN", 90, {"ADMIN"}, 0},
      {"GONE", 10, {}, -1},
  };
  for (const Case& c : cases) {
    f.s.global().setUserCode(c.user);
    f.s.global().setUserLevel(c.level);
    const TRptSelRules::Choice owners = f.rules.OwnerList();
    EXPECT_EQ(owners.items, c.items) << c.user;
    EXPECT_EQ(owners.selected, c.selected) << c.user;
  }
}

TEST(ReportJobs, JobListFollowsOwnerDayAndStatus) {
  Fixture f;
  const QDate day(2024, 3, 5);
  // a is at the day's midnight, b at its last second, c at the next midnight and d on the day
  // before, to test the day's bounds.
  AddJob(f.s, "/j/a", QDateTime(day, QTime(0, 0)), "SUPERVISOR", "N", "N", "R1");
  AddJob(f.s, "/j/b", QDateTime(day, QTime(23, 59, 59)), "SUPERVISOR", "Y", "N", "R2");
  AddJob(f.s, "/j/c", QDateTime(day.addDays(1), QTime(0, 0)), "SUPERVISOR", "N", "N", "R3");
  AddJob(f.s, "/j/d", QDateTime(day.addDays(-1), QTime(12, 0)), "SUPERVISOR", "Y", "N", "R4");
  AddJob(f.s, "/j/e", QDateTime(day, QTime(9, 0)), "ADMIN", "N", "N", "R5");
  // A name that needs quoting.
  AddJob(f.s, "/j/f", QDateTime(day, QTime(9, 0)), "O'HARA", "N", "N", "R6");

  struct Case {
    QString owner;
    QDate day;
    int status;
    QStringList paths;
  } cases[] = {
      {"SUPERVISOR", {}, TRptSelRules::AllJobs, {"/j/c", "/j/b", "/j/a", "/j/d"}},
      {"SUPERVISOR", day, TRptSelRules::AllJobs, {"/j/b", "/j/a"}},
      {"SUPERVISOR", day, TRptSelRules::NotPrinted, {"/j/a"}},
      {"SUPERVISOR", {}, TRptSelRules::Printed, {"/j/b", "/j/d"}},
      {"ADMIN", {}, TRptSelRules::AllJobs, {"/j/e"}},
      {"O'HARA", day, TRptSelRules::NotPrinted, {"/j/f"}},
      {"CLERK", {}, TRptSelRules::AllJobs, {}},
  };
  for (const Case& c : cases) {
    const KvContext::Query q = f.rules.LoadJobs(c.owner, c.day, c.status);
    EXPECT_EQ(Column(*q, "OUTPUTPATH"), c.paths) << c.owner.toStdString() << " " << c.status;
  }

  // The owner is quoted into the SQL, the day becomes the half-open range in MM/dd/yyyy, and rows
  // are ordered by date descending, then by report id.
  EXPECT_EQ(TRptSelRules::JobListSql("SUPERVISOR", day, TRptSelRules::Printed),
            "select JOBDATE,REPORTID,DESCRIPTION,PRINTFLAG,TOTALPAGE,OWNER,KEEPING,OUTPUTPATH from ml_rptjob "
            "where (OWNER='SUPERVISOR') and JobDate>='03/05/2024' and JobDate<'03/06/2024' and (PRINTFLAG='Y') "
            "order by Jobdate desc, ReportID");

  // An empty owner list: nothing is asked and nothing is listed.
  const KvContext::Query none = f.rules.LoadJobs(QString(), day, TRptSelRules::AllJobs);
  EXPECT_FALSE(none->Active());
  EXPECT_EQ(none->RecordCount(), 0);

  // Printing "All" takes only the listed jobs not yet printed.
  const KvContext::Query mine = f.rules.LoadJobs("SUPERVISOR", {}, TRptSelRules::AllJobs);
  // Only the N rows are taken, in listed order: c then a.
  EXPECT_EQ(TRptSelRules::UnprintedJobs(*mine), (QStringList{"/j/c", "/j/a"}));
  for (const QString& p : TRptSelRules::UnprintedJobs(*mine)) f.rules.MarkPrinted(p);
  const KvContext::Query after = f.rules.LoadJobs("SUPERVISOR", {}, TRptSelRules::AllJobs);
  EXPECT_EQ(Column(*after, "PRINTFLAG"), (QStringList{"Y", "Y", "Y", "Y"}));
  EXPECT_TRUE(TRptSelRules::UnprintedJobs(*after).isEmpty());
  // Marking touches only the paths given, so ADMIN's job e stays N.
  EXPECT_EQ(f.s.scalar("select PRINTFLAG from ML_RPTJOB where OUTPUTPATH='/j/e'").toString(), "N");
}

TEST(ReportJobs, JobDateListHoldsEachDayOnceNewestFirst) {
  Fixture f;
  f.s.global().setRptDateFormat("dd-mm-yyyy");
  const QDate today(2024, 3, 5);
  AddJob(f.s, "/j/1", QDateTime(today, QTime(8, 0)));
  AddJob(f.s, "/j/2", QDateTime(today, QTime(17, 30)));
  AddJob(f.s, "/j/3", QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
  AddJob(f.s, "/j/4", QDateTime(QDate(2024, 3, 7), QTime(10, 0)));

  // Each day appears once, newest first, after "All Date", including a day later than `today`. The
  // given day is selected, at index 2 here.
  TRptSelRules::DateChoice c = f.rules.JobDateList(today);
  EXPECT_EQ(c.items, (QStringList{"All Date", "07-03-2024", "05-03-2024", "29-02-2024"}));
  EXPECT_EQ(c.dates, (QList<QDate>{QDate(), QDate(2024, 3, 7), today, QDate(2024, 2, 29)}));
  EXPECT_EQ(c.selected, 2);

  // A day with no jobs selects index 0, "All Date".
  c = f.rules.JobDateList(QDate(2024, 3, 6));
  EXPECT_EQ(c.selected, 0);
}

TEST(ReportJobs, DeletingAJobRemovesOnlyFilesInsideTheOutputFolder) {
  Fixture f;
  // A folder whose name begins like the output folder's is still outside it.
  const QString sibling = f.tmp.filePath("out2");
  QDir().mkpath(sibling);
  const QString outside = f.other + "/x.raf";
  const QString link = f.out + "/link.raf";
  ASSERT_TRUE(WriteFile(outside));
  // A link inside the output folder that points to a file outside it.
  ASSERT_TRUE(QFile::link(outside, link));

  struct Case {
    const char* name;
    QString rowPath;   // what the job row says
    QString filePath;  // the file behind it
    bool fileGoes;
  } cases[] = {
      {"inside", f.out + "/in.raf", f.out + "/in.raf", true},
      {"inside through ..", f.out + "/../out/in2.raf", f.out + "/in2.raf", true},
      {"elsewhere", outside, outside, false},
      {"out through ..", f.out + "/../other/x.raf", outside, false},
      {"link to elsewhere", link, outside, false},
      {"sibling folder", sibling + "/y.raf", sibling + "/y.raf", false},
      {"missing file", f.out + "/gone.raf", QString(), false},
  };
  for (const Case& c : cases) {
    // The file is written only if it is missing, because several cases share the outside file.
    if (!c.filePath.isEmpty() && !QFile::exists(c.filePath)) ASSERT_TRUE(WriteFile(c.filePath));
    AddJob(f.s, c.rowPath, QDateTime::currentDateTime());
    EXPECT_EQ(f.rules.IsInsideOutputFolder(c.rowPath), c.fileGoes) << c.name;
    // A confirmed delete returns true and always removes the row, even when the file stays or
    // never existed.
    ASSERT_TRUE(f.rules.DeleteJob(c.rowPath)) << c.name;
    EXPECT_EQ(JobRows(f.s, c.rowPath), 0) << c.name;
    if (!c.filePath.isEmpty()) EXPECT_EQ(QFile::exists(c.filePath), !c.fileGoes) << c.name;
  }
  // The link itself also stays, since its target is outside the folder.
  EXPECT_TRUE(QFileInfo(link).isSymLink());

  // Declined: row and file stay.
  const QString kept = f.out + "/kept.raf";
  ASSERT_TRUE(WriteFile(kept));
  AddJob(f.s, kept, QDateTime::currentDateTime());
  f.ui.onAsk = [](const QString&) { return false; };
  // Declining returns false and leaves both the row and the file in place.
  EXPECT_FALSE(f.rules.DeleteJob(kept));
  EXPECT_EQ(f.ui.questions.back(), "Delete the Selected Job?");
  EXPECT_EQ(JobRows(f.s, kept), 1);
  EXPECT_TRUE(QFile::exists(kept));
}

TEST(ReportJobs, OutdatedJobsGoWithTheirFilesUnlessKeptOrNewer) {
  Fixture f;
  f.s.exec("update SETUP set KEEPJOBDAY = 30");
  const QDate today = QDate::currentDate();
  const QDateTime old(today.addDays(-31), QTime(10, 0));
  const QDateTime recent(today.addDays(-29), QTime(10, 0));
  struct Job {
    QString path;
    QDateTime when;
    const char* keeping;
    bool goes;
  } jobs[] = {
      {f.out + "/old.raf", old, "N", true},
      {f.out + "/old-kept.raf", old, "Y", false},
      {f.out + "/recent.raf", recent, "N", false},
      {f.other + "/old-elsewhere.raf", old, "N", true},  // the row goes, the file stays
  };
  for (const Job& j : jobs) {
    ASSERT_TRUE(WriteFile(j.path));
    AddJob(f.s, j.path, j.when, "SUPERVISOR", "N", j.keeping);
  }

  const QString question = "Delete Outdated Jobs <= '" + today.addDays(-30).toString("MM/dd/yyyy") + "'";
  f.ui.onAsk = [](const QString&) { return false; };
  // Declining returns -1 and removes nothing.
  EXPECT_EQ(f.rules.DeleteOutdatedJobs(today), -1);
  EXPECT_EQ(f.ui.questions.back(), question);
  EXPECT_EQ(f.s.scalar("select count(*) from ML_RPTJOB").toInt(), 4);

  f.ui.onAsk = [](const QString&) { return true; };
  // Confirmed, it returns the number of rows removed: old and old-elsewhere, so 2. old-kept is
  // kept by its flag and recent is newer than the cut-off.
  EXPECT_EQ(f.rules.DeleteOutdatedJobs(today), 2);
  for (const Job& j : jobs) {
    EXPECT_EQ(JobRows(f.s, j.path), j.goes ? 0 : 1) << j.path.toStdString();
    // A file goes only when its row goes and it lies under `out`.
    const bool fileGoes = j.goes && j.path.startsWith(f.out);
    EXPECT_EQ(QFile::exists(j.path), !fileGoes) << j.path.toStdString();
  }

  // Without a number of days to keep, everything up to today counts.
  f.s.exec("update SETUP set KEEPJOBDAY = null");
  // A null keep-days value makes the cut-off today itself.
  EXPECT_EQ(f.rules.OutdatedCutOff(today), today);
}

TEST(ReportJobs, CopyingAJobFileNeverOverwrites) {
  Fixture f;
  const QString job = f.out + "/copy.raf";
  ASSERT_TRUE(WriteFile(job, "FIRST"));
  const QString dest = f.tmp.filePath("dest");
  QDir().mkpath(dest);
  f.ui.onAskText = [&] { return std::optional<QString>(dest); };

  ASSERT_TRUE(f.rules.CopyJobFile(job));
  EXPECT_EQ(f.ui.questions.back(), "System will copy " + job + " to " + dest);
  EXPECT_EQ(f.ui.messages.back().text, "Copy completed.");
  QFile copy(dest + "/copy.raf");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "FIRST");
  copy.close();

  // A second copy, or a copy onto the job itself, leaves the file as it was.
  ASSERT_TRUE(WriteFile(job, "SECOND"));
  // `dest` already holds a copy, and `f.out` is the job's own folder. Each is refused with a
  // `UserError` rather than overwritten.
  for (const QString& folder : {dest, f.out}) {
    f.ui.onAskText = [&] { return std::optional<QString>(folder); };
    EXPECT_THROW(f.rules.CopyJobFile(job), zsub::UserError);
  }
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "FIRST");

  // Cancelled or declined: nothing copied; a missing job file is named.
  const QString fresh = f.tmp.filePath("fresh");
  QDir().mkpath(fresh);
  // A cancelled folder prompt returns false without asking anything more.
  f.ui.onAskText = [] { return std::nullopt; };
  EXPECT_FALSE(f.rules.CopyJobFile(job));
  f.ui.onAskText = [&] { return std::optional<QString>(fresh); };
  // Declining the copy confirmation returns false, and no file is made in the new folder.
  f.ui.onAsk = [](const QString&) { return false; };
  EXPECT_FALSE(f.rules.CopyJobFile(job));
  EXPECT_FALSE(QFile::exists(fresh + "/copy.raf"));
  try {
    // A missing job file throws a `UserError` with the usual "not find" text rather than returning
    // false.
    f.rules.CopyJobFile(f.out + "/missing.raf");
    ADD_FAILURE();
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "Report Job not find!");
  }
}

TEST(ReportJobs, LetterProgramsReadTheLetterhead) {
  Fixture f;
  // The floor row joined through the user's FLOOR field supplies the letterhead's phone and fax
  // numbers.
  f.s.exec("insert into FLOORINFO (ISEQ, FLOOR, TEL, FAX) values (1, '12F', '2345 6789', '2345 0000')");
  f.s.exec("update ML_USR set FLOOR = '12F' where USERID = 'SUPERVISOR'");
  f.s.exec("update ML_RCO set ADDRESS1 = '1 Main Road', PHONE = '2111 1111', EMAIL = 'office@example.com'");
  // Both of these program ids load the letterhead. The ids in the next loop do not.
  for (const char* id : {"LETTER_MI", "let_sp"}) {
    const TRptSelRules::Letterhead l = f.rules.LoadLetterhead(id);
    EXPECT_TRUE(l.loaded) << id;
    EXPECT_EQ(l.userName, "Supervisor");
    EXPECT_EQ(l.floorTel, "2345 6789");
    EXPECT_EQ(l.floorFax, "2345 0000");
    EXPECT_EQ(l.companyName, "My Company");
    EXPECT_EQ(l.address1, "1 Main Road");
    EXPECT_EQ(l.phone, "2111 1111");
    EXPECT_EQ(l.email, "office@example.com");
  }
  for (const char* id : {"ZUSRMAS1", "LETTERS", "XLET_A"}) {
    EXPECT_FALSE(f.rules.LoadLetterhead(id).loaded) << id;
  }
}
