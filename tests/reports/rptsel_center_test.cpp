/*
 * Drives the report center window `Tfrm_rptsel` from end to end. A report run makes an archive
 * file and a job row. The job page lists jobs by owner, day and status, and its function keys
 * view, print, delete, purge, copy, open other archives and mail. Tests swap the preview, print
 * and open-file hooks for recorders, and each hook is restored afterwards. A `RecordingUi` scripts
 * the answers to questions and keeps what was asked and shown. Helpers write archives and insert
 * `ML_RPTJOB` rows straight into the table, so the job page can be tested without running reports.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zusrmas1.h"
#include "data/kvsql.h"
#include "kvsession.h"
#include "smtplistener.h"
#include "reports/frm_kvpreview.h"
#include "reports/frm_rptsel.h"
#include "reports/kvarchive.h"

TEST(ReportCenter, ReportFileRunMakesAJobTheJobPageListsAndViews) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  QTemporaryDir tmp;
  // The `out` folder is not created here, so the run has to make it before it can write the
  // archive this test later finds on disk.
  s.global().setRptOutputPath(tmp.filePath("out"));
  kvui::RecordingUi ui;
  int previews = 0;
  // The previous hook is kept so that it can be put back at the end. This hook only counts calls
  // and checks that each preview has pages.
  const auto before = Tfrm_kvpreview::SetShowHook([&](const kvreport::KvReportPages& p, const QString&) {
    EXPECT_GT(p.PageCount(), 0);
    ++previews;
    return 0;
  });

  Tfrm_rptsel w;
  EXPECT_EQ(w.ComboOutput->count(), 4);
  EXPECT_EQ(w.ComboOutput->currentIndex(), 0);
  ASSERT_TRUE(w.SelectReport("zusrmas1"));
  ASSERT_NE(qobject_cast<Tfrm_zusrmas1*>(w.Report()), nullptr);
  w.show();
  EXPECT_EQ(w.PageControl->currentWidget(), w.tabReport);
  EXPECT_EQ(w.StatusText(w.LastPanel()), "zusrmas1");

  // Output choice 3 is the one that leaves an archive and a job row, as the checks below assert.
  w.ComboOutput->setCurrentIndex(3);
  w.btn_processClick();
  EXPECT_TRUE(w.StatusText(0).startsWith("Report Finished, Time used = ")) << w.StatusText(0).toStdString();
  const QString path = w.Report()->LastArchivePath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  // Exactly one job row must carry the new archive path.
  EXPECT_EQ(s.scalar("select count(*) from ML_RPTJOB where OUTPUTPATH = '" + path + "'").toInt(), 1);

  // Jobs are read when the job tab is shown, not when the window opens.
  w.PageControl->setCurrentWidget(w.tabJob);  // the user turns to the jobs: they are read then
  EXPECT_EQ(w.comboOwner->currentText(), "SUPERVISOR");
  EXPECT_EQ(w.ListedJobs(), QStringList{path});
  EXPECT_EQ(w.grid_job->rowCount(), 1);
  // With one job listed, every key from F1 to F8 is enabled.
  for (int f = 1; f <= 8; ++f) EXPECT_TRUE(w.btn_job[f]->isEnabled()) << f;
  // F2 views the job's file.
  w.JobButtonClick(2);
  EXPECT_EQ(previews, 1);
  // Printed jobs only: none yet.
  w.comboJobstatus->setCurrentIndex(2);
  // An empty list disables F2, which needs a job, while F7, which opens other files, stays
  // enabled.
  EXPECT_TRUE(w.ListedJobs().isEmpty());
  EXPECT_FALSE(w.btn_job[2]->isEnabled());
  EXPECT_TRUE(w.btn_job[7]->isEnabled());
  // gtest evaluates the streamed text only when the check fails, so `messages[0]` is read only
  // when a message exists.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
  w.hide();
  Tfrm_kvpreview::SetShowHook(before);
}

TEST(ReportCenter, WithoutAReportWindowOnlyTheJobPageShows) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  // RPTSEL itself, or a report program without a window.
  for (const QString program : {"RPTSEL", "NOSUCHREPORT"}) {
    Tfrm_rptsel w;
    EXPECT_FALSE(w.SelectReport(program));
    w.show();
    EXPECT_EQ(w.PageControl->currentWidget(), w.tabJob);
    EXPECT_FALSE(w.PageControl->isTabVisible(w.PageControl->indexOf(w.tabReport)));
    EXPECT_EQ(w.comboJobdate->itemText(0), "All Date");
    // No jobs: only help, outdated jobs and other reports.
    for (int f = 1; f <= 8; ++f) EXPECT_EQ(w.btn_job[f]->isEnabled(), f == 1 || f == 5 || f == 7) << f;
    w.hide();
  }
  EXPECT_TRUE(ui.messages.empty());
}

namespace {

// An archive of `pages` pages, so that a printed or viewed job is known by
// its page count.
void WriteJobArchive(const QString& path, int pages) {
  // Each page draws its own number, so a viewed or printed job can be told apart by `PageCount()`.
  kvreport::KvReportPages p;
  p.pageSizePt = QSizeF(595, 842);
  for (int i = 0; i < pages; ++i) {
    QPicture page;
    QPainter painter(&page);
    painter.drawText(QPointF(40, 40), QStringLiteral("page %1").arg(i + 1));
    painter.end();
    p.pages << page;
  }
  QString error;
  // An ASSERT in a void helper returns only from the helper. The calling test still records the
  // failure.
  ASSERT_TRUE(kvreport::WriteArchive(path, p, &error)) << error.toStdString();
}

void Truncate(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Cutting the file to half its size leaves an archive that starts well but ends early, which is
  // the "incomplete" case.
  ASSERT_TRUE(f.resize(f.size() / 2));
}

// A job's row as the center writes it.
void AddJob(KvTestSession& s, const QString& path, const QDateTime& when, const QString& printed = "N",
            const QString& reportId = "ZUSRMAS1") {
  // The date is written as MM/dd/yyyy hh:mm:ss. `TOTALPAGE` is always 1, the owner is SUPERVISOR
  // and `KEEPING` is N, so only path, date, status and report vary.
  s.exec(QStringLiteral("insert into ML_RPTJOB (OUTPUTPATH, JOBDATE, REPORTID, DESCRIPTION, TOTALPAGE, PRINTFLAG, "
                        "OWNER, KEEPING) values (%1, '%2', %3, 'List', 1, %4, 'SUPERVISOR', 'N')")
             .arg(kvsql::Quote(path), when.toString("MM/dd/yyyy hh:mm:ss"), kvsql::Quote(reportId),
                  kvsql::Quote(printed)));
}

QString PrintFlag(KvTestSession& s, const QString& path) {
  return s.scalar("select PRINTFLAG from ML_RPTJOB where OUTPUTPATH = " + kvsql::Quote(path)).toString();
}

QStringList Texts(const std::vector<kvui::RecordingUi::Message>& messages) {
  QStringList out;
  for (const auto& m : messages) out << m.text;
  return out;
}

// A logged-in session with an output folder, a recorder answering Yes, and
// previews and printing caught.
struct CenterFixture {
  // Session, temporary folder and recorder live as long as the fixture. `out` is made and set as
  // the report output path in the constructor.
  KvTestSession s;
  QTemporaryDir tmp;
  QString out;
  kvui::RecordingUi ui;
  // One entry per preview, holding its page count.
  QList<int> previews;  // page counts viewed
  struct Printed {
    int pages;
    bool withDialog;
  };
  QList<Printed> printed;
  // What the print hook returns. False stands for a cancelled print dialog: nothing is recorded,
  // and the error text stays empty.
  bool printerAnswer = true;
  Tfrm_kvpreview::ShowHook previousPreview;
  Tfrm_rptsel::PrintHook previousPrint;

  CenterFixture() {
    s.m1().SessionLanguage = "E";
    out = tmp.filePath("out");
    QDir().mkpath(out);
    s.global().setRptOutputPath(out);
    // Every yes/no question and every message box is answered yes, unless a test replaces these.
    ui.onAsk = [](const QString&) { return true; };
    ui.onMessage = [](const QString&, int) { return KvUi::Yes; };
    previousPreview = Tfrm_kvpreview::SetShowHook([this](const kvreport::KvReportPages& p, const QString&) {
      previews << p.PageCount();
      return 0;
    });
    // The hook records a print only when it succeeds. It clears `error` so that a false return
    // reads as a cancel rather than as a failure with text.
    previousPrint = Tfrm_rptsel::SetPrintHook(
        [this](const kvreport::KvReportPages& p, const QString&, bool withDialog, QString* error) {
          if (printerAnswer) printed << Printed{p.PageCount(), withDialog};
          error->clear();  // false: the dialog was cancelled
          return printerAnswer;
        });
  }
  // Hooks are global, so they are restored in the destructor, or later tests would still record
  // into a dead fixture.
  ~CenterFixture() {
    Tfrm_kvpreview::SetShowHook(previousPreview);
    Tfrm_rptsel::SetPrintHook(previousPrint);
  }
  // A job dated `when` whose archive has `pages` pages (0: no file).
  QString Job(const QString& name, int pages, const QDateTime& when, const QString& printedFlag = "N") {
    const QString path = out + "/" + name;
    if (pages > 0) WriteJobArchive(path, pages);
    AddJob(s, path, when, printedFlag);
    return path;
  }
};

// Gives -1 when the path is not listed. The deletion tests rely on this.
int RowOf(const Tfrm_rptsel& w, const QString& path) { return int(w.ListedJobs().indexOf(path)); }

}  // namespace

TEST(ReportCenter, PrintQuestionYesAbortAndAll) {
  CenterFixture f;
  const QDateTime now = QDateTime::currentDateTime();
  const QString one = f.Job("one.raf", 1, now.addSecs(-30));
  const QString two = f.Job("two.raf", 2, now.addSecs(-20), "Y");
  const QString three = f.Job("three.raf", 3, now.addSecs(-10));
  QStringList buttons;
  int answer = 1;
  // The choice returns a button index: 0 Yes, 1 Abort, 2 All, and -1 when the question is closed.
  f.ui.onChoose = [&](const QString&, const QStringList& b) {
    buttons = b;
    return answer;
  };
  Tfrm_rptsel w;
  w.show();
  // Listed newest first: three at -10 s, two at -20 s, one at -30 s.
  ASSERT_EQ(w.ListedJobs(), (QStringList{three, two, one}));

  // Abort, or the question closed: nothing printed.
  for (int a : {1, -1}) {
    answer = a;
    w.JobButtonClick(3);
    EXPECT_TRUE(f.printed.isEmpty()) << a;
  }
  EXPECT_EQ(f.ui.questions.back(), "Send Jobs to Printer");
  EXPECT_EQ(buttons, (QStringList{"Yes", "Abort", "All"}));

  // Yes prints the current job with the dialog; cancelling the dialog leaves it unprinted.
  answer = 0;
  w.GoToJob(RowOf(w, one));
  // The dialog is cancelled, so the job must stay N.
  f.printerAnswer = false;
  w.JobButtonClick(3);
  EXPECT_EQ(PrintFlag(f.s, one), "N");
  f.printerAnswer = true;
  w.JobButtonClick(3);
  ASSERT_EQ(f.printed.size(), 1);
  EXPECT_EQ(f.printed[0].pages, 1);
  EXPECT_TRUE(f.printed[0].withDialog);
  EXPECT_EQ(PrintFlag(f.s, one), "Y");
  EXPECT_EQ(PrintFlag(f.s, three), "N");
  // After printing, the list is reloaded, and the same job stays current.
  EXPECT_EQ(w.CurrentJob(), one);  // the list is read again on the same row

  // All prints only the listed jobs not printed yet, without the dialog.
  f.printed.clear();
  answer = 2;
  // All skips one (printed just before) and two (already Y), so only three prints: one print of 3
  // pages, with no dialog.
  w.JobButtonClick(3);
  ASSERT_EQ(f.printed.size(), 1);
  EXPECT_EQ(f.printed[0].pages, 3);
  EXPECT_FALSE(f.printed[0].withDialog);
  for (const QString& p : {one, two, three}) EXPECT_EQ(PrintFlag(f.s, p), "Y") << p.toStdString();
  const int flagCol = 3;  // JOBDATE,REPORTID,DESCRIPTION,PRINTFLAG,...
  for (int r = 0; r < w.grid_job->rowCount(); ++r) EXPECT_EQ(w.grid_job->item(r, flagCol)->text(), "Y");
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages[0].text.toStdString();
  w.hide();
}

TEST(ReportCenter, PrintingFailuresLeaveJobsUnprinted) {
  CenterFixture f;
  const QDateTime now = QDateTime::currentDateTime();
  // Listed newest first: the missing file comes after a good one.
  const QString good = f.Job("good.raf", 1, now.addSecs(-10));
  const QString missing = f.Job("missing.raf", 0, now.addSecs(-20));
  const QString later = f.Job("later.raf", 2, now.addSecs(-30));
  // Every print question answers All.
  f.ui.onChoose = [](const QString&, const QStringList&) { return 2; };
  Tfrm_rptsel w;
  w.show();
  // All goes newest first: good prints, missing fails with "not find", and printing stops there,
  // so later stays N.
  w.JobButtonClick(3);
  EXPECT_EQ(Texts(f.ui.messages), QStringList{"Report Job not find!"});
  // What printed before the failure is marked and shown so.
  EXPECT_EQ(PrintFlag(f.s, good), "Y");
  EXPECT_EQ(PrintFlag(f.s, missing), "N");
  EXPECT_EQ(PrintFlag(f.s, later), "N");
  EXPECT_EQ(w.grid_job->item(RowOf(w, good), 3)->text(), "Y");

  // No such printer: the printer's message, nothing marked.
  Tfrm_rptsel::SetPrintHook(nullptr);
  f.ui.messages.clear();
  // Removing the missing job leaves later as the only unprinted job, so the printer error is the
  // one message.
  f.s.exec("delete from ML_RPTJOB where OUTPUTPATH = " + kvsql::Quote(missing));
  w.PrinterName = "NO SUCH PRINTER";
  w.ReloadJobs();
  w.JobButtonClick(3);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].kind, 1);
  // The wording depends on whether the machine has any printer at all, so either text is accepted.
  EXPECT_TRUE(f.ui.messages[0].text == "No printer is available." ||
              f.ui.messages[0].text == "The printer NO SUCH PRINTER cannot be found.")
      << f.ui.messages[0].text.toStdString();
  EXPECT_EQ(PrintFlag(f.s, later), "N");
  w.hide();
}

TEST(ReportCenter, ViewingJobAndOtherArchives) {
  CenterFixture f;
  const QString good = f.tmp.filePath("good.raf");
  WriteJobArchive(good, 2);
  const QString cut = f.tmp.filePath("cut.raf");
  WriteJobArchive(cut, 3);
  Truncate(cut);
  const QString plain = f.tmp.filePath("plain.raf");
  {
    QFile p(plain);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("just some text, no report");
  }
  QString chosen;
  // The chooser returns `chosen`. An empty string stands for a cancelled file dialog.
  const auto before = Tfrm_rptsel::SetOpenPathChooser([&] { return chosen; });

  struct Case {
    const char* name;
    int fkey;
    QString job;  // F2: the job row's path; F7: the file chosen
    int previewPages;  // 0: no preview
    QString message;   // the start of the error shown, empty for none
  } cases[] = {
      {"F2 missing file", 2, f.out + "/gone.raf", 0, "Report Job not find!"},
      {"F2 truncated", 2, cut, 0, "The report file " + cut + " is incomplete"},
      {"F7 archive", 7, good, 2, ""},
      {"F7 truncated", 7, cut, 0, "The report file " + cut + " is incomplete"},
      {"F7 not an archive", 7, plain, 0, plain + " is not a report archive."},
      {"F7 cancelled", 7, "", 0, ""},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty job table and a new window, so only its own row can be
    // current.
    f.s.exec("delete from ML_RPTJOB");
    // F2 needs a job row to act on. F7 works without one.
    if (c.fkey == 2) AddJob(f.s, c.job, QDateTime::currentDateTime());
    chosen = c.job;
    f.previews.clear();
    f.ui.messages.clear();
    Tfrm_rptsel w;
    w.show();
    w.JobButtonClick(c.fkey);
    EXPECT_EQ(f.previews, c.previewPages ? QList<int>{c.previewPages} : QList<int>{}) << c.name;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(f.ui.messages.empty()) << c.name;
    } else {
      ASSERT_EQ(f.ui.messages.size(), 1u) << c.name;
      // Only the start of the text is compared, because the message may add detail after it.
      EXPECT_TRUE(f.ui.messages[0].text.startsWith(c.message)) << c.name << ": " << f.ui.messages[0].text.toStdString();
      EXPECT_EQ(f.ui.messages[0].kind, 1) << c.name;
    }
    w.hide();
  }
  Tfrm_rptsel::SetOpenPathChooser(before);
}

TEST(ReportCenter, DeleteJobOutdatedJobsAndCopy) {
  CenterFixture f;
  const QDateTime now = QDateTime::currentDateTime();
  const QString other = f.tmp.filePath("other");
  QDir().mkpath(other);
  const QString outside = other + "/outside.raf";
  WriteJobArchive(outside, 1);
  // Added directly rather than through `Job`, so this job's file sits outside the output folder.
  AddJob(f.s, outside, now.addSecs(-5));
  const QString inside = f.Job("inside.raf", 1, now.addSecs(-10));
  const QString old = f.Job("old.raf", 1, now.addDays(-31));
  const QString recent = f.Job("recent.raf", 1, now.addDays(-29));
  // Keep 30 days. old at -31 days and recent at -29 days lie on either side of the cut-off, today
  // - 30.
  f.s.exec("update SETUP set KEEPJOBDAY = 30");
  Tfrm_rptsel w;
  w.show();
  w.comboJobdate->setCurrentIndex(0);  // every day
  // Newest first: outside at -5 s, inside at -10 s, recent at -29 days, old at -31 days.
  ASSERT_EQ(w.ListedJobs(), (QStringList{outside, inside, recent, old}));

  // F4: declined keeps the job; OK removes the row, and the file only inside the output folder.
  f.ui.onAsk = [](const QString&) { return false; };
  w.GoToJob(RowOf(w, inside));
  w.JobButtonClick(4);
  EXPECT_EQ(f.ui.questions.back(), "Delete the Selected Job?");
  EXPECT_EQ(w.ListedJobs().size(), 4);
  f.ui.onAsk = [](const QString&) { return true; };
  // Both rows go, but only inside's file is removed. outside's file stays, because it is not in
  // the output folder.
  for (const QString& job : {inside, outside}) {
    w.GoToJob(RowOf(w, job));
    w.JobButtonClick(4);
    EXPECT_EQ(RowOf(w, job), -1) << job.toStdString();
  }
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_TRUE(QFile::exists(outside));

  // F5: jobs up to 30 days ago go with their files; newer ones stay.
  w.JobButtonClick(5);
  EXPECT_EQ(f.ui.questions.back(),
            "Delete Outdated Jobs <= '" + QDate::currentDate().addDays(-30).toString("MM/dd/yyyy") + "'");
  EXPECT_EQ(w.ListedJobs(), QStringList{recent});
  EXPECT_FALSE(QFile::exists(old));
  EXPECT_TRUE(QFile::exists(recent));

  // F6: the folder asked for, the copy confirmed, then done.
  const QString dest = f.tmp.filePath("dest");
  QDir().mkpath(dest);
  // The folder prompt returns `dest`. The yes/no confirmation is still answered yes by the
  // fixture.
  f.ui.onAskText = [&] { return std::optional<QString>(dest); };
  f.ui.questions.clear();
  f.ui.messages.clear();
  w.JobButtonClick(6);
  // Two questions in order: the folder prompt, then the copy confirmation naming source and
  // target.
  EXPECT_EQ(f.ui.questions, (std::vector<QString>{"Copy Report Job File", "System will copy " + recent + " to " + dest}));
  EXPECT_EQ(Texts(f.ui.messages), QStringList{"Copy completed."});
  EXPECT_TRUE(QFile::exists(dest + "/recent.raf"));
  w.hide();
}

TEST(ReportCenter, JobDatesAreReadWhenTheBoxDropsDownAndTheNavigatorMoves) {
  CenterFixture f;
  f.s.global().setRptDateFormat("dd-mm-yyyy");
  const QDate today = QDate::currentDate();
  // One second past midnight still counts as today.
  const QString a = f.Job("a.raf", 1, QDateTime(today, QTime(0, 0, 1)));
  const QString b = f.Job("b.raf", 1, QDateTime(today.addDays(-3), QTime(10, 0)));
  Tfrm_rptsel w;
  w.show();
  auto items = [&] {
    QStringList out;
    for (int i = 0; i < w.comboJobdate->count(); ++i) out << w.comboJobdate->itemText(i);
    return out;
  };
  auto day = [](const QDate& d) { return d.toString("dd-MM-yyyy"); };
  EXPECT_EQ(items(), (QStringList{"All Date", day(today), day(today.addDays(-3))}));
  // Today is selected on load and the list is filtered to it, so the older job b is hidden.
  EXPECT_EQ(w.comboJobdate->currentText(), day(today));
  EXPECT_EQ(w.ListedJobs(), QStringList{a});

  // A job made since the page was loaded shows once the box drops down; the
  // refill selects today again and the list follows.
  w.comboJobdate->setCurrentIndex(2);
  EXPECT_EQ(w.ListedJobs(), QStringList{b});
  // Two jobs on one new day, added after the list was read. The day must appear once when the box
  // is refilled.
  const QString c = f.Job("c.raf", 1, QDateTime(today.addDays(-1), QTime(9, 0)));
  f.Job("c2.raf", 1, QDateTime(today.addDays(-1), QTime(18, 0)));
  // Opening the drop-down makes the box read the dates again. Closing it right away keeps the test
  // from waiting on user input.
  w.comboJobdate->showPopup();
  w.comboJobdate->hidePopup();
  EXPECT_EQ(items(), (QStringList{"All Date", day(today), day(today.addDays(-1)), day(today.addDays(-3))}));
  EXPECT_EQ(w.comboJobdate->currentText(), day(today));
  EXPECT_EQ(w.ListedJobs(), QStringList{a});

  // Every filter reloads: all days, then the status.
  w.comboJobdate->setCurrentIndex(0);
  // All days, newest first: a (today 00:00:01), c2 (yesterday 18:00), c (yesterday 09:00), b
  // (three days ago).
  ASSERT_EQ(w.ListedJobs(), (QStringList{a, f.out + "/c2.raf", c, b}));
  // No job has been printed, so the printed filter lists nothing. Back to all statuses for the
  // navigator.
  w.comboJobstatus->setCurrentIndex(2);
  EXPECT_TRUE(w.ListedJobs().isEmpty());
  w.comboJobstatus->setCurrentIndex(0);

  // The navigator: first, prior, next, last, each enabled only where it moves.
  auto navState = [&] {
    // Each bool is formatted as 1 or 0 in the order first, prior, next, last. "0011" means only
    // next and last can move.
    return QString("%1%2%3%4")
        .arg(w.nav_first->isEnabled())
        .arg(w.nav_prior->isEnabled())
        .arg(w.nav_next->isEnabled())
        .arg(w.nav_last->isEnabled());
  };
  EXPECT_EQ(w.CurrentJob(), a);
  EXPECT_EQ(navState(), "0011");
  w.nav_last->click();
  EXPECT_EQ(w.CurrentJob(), b);
  EXPECT_EQ(navState(), "1100");
  // From the last row, b, prior goes up one row to c.
  w.nav_prior->click();
  EXPECT_EQ(w.CurrentJob(), c);
  EXPECT_EQ(navState(), "1111");
  w.nav_first->click();
  // First, then next, lands on the second row, c2.
  w.nav_next->click();
  EXPECT_EQ(w.CurrentJob(), f.out + "/c2.raf");
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages[0].text.toStdString();
  w.hide();
}


TEST(ReportCenter, MailSendsTheJobFile) {
  CenterFixture f;
  f.Job("mailed.raf", 1, QDateTime::currentDateTime());
  f.s.global().setCompName("North Wind Trading");
  // A local listener takes the SMTP session, and `SETUP` is pointed at its port.
  SmtpListener smtp;
  f.s.exec(QStringLiteral("update SETUP set SMTPSERVER = '127.0.0.1', SMTPPORT = %1, USERACCOUNT = 'reports', "
                          "USEREMAILADDRESS = 'reports@example.com'")
               .arg(smtp.port()));
  // The address prompt returns the recipient. Confirmations are answered yes by the fixture.
  f.ui.onAskText = [] { return std::optional<QString>("boss@example.com"); };
  Tfrm_rptsel w;
  w.show();
  w.JobButtonClick(8);
  // `finish()` ends the session and returns what the client sent, checked for subject, body line
  // and attachment name.
  const QString data = QString::fromUtf8(smtp.finish().data);
  EXPECT_EQ(Texts(f.ui.messages), QStringList{"Email is sent with success."});
  EXPECT_TRUE(data.contains("\r\nSubject: Report Attachment\r\n")) << data.toStdString();
  EXPECT_TRUE(data.contains("North Wind Trading had sent a report file to you."));
  EXPECT_TRUE(data.contains("filename=\"mailed.raf\""));
  w.hide();
}
