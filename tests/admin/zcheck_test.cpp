/*
 * Tests the data-check window Tfrm_check and its TCheckRules. Choosing a year and month, and
 * optionally repair, runs a checking procedure for that month, writes a check file with a header
 * and an error counter, fills a grid with the findings, and offers to open the file. The Ui
 * answers questions from a queue. CheckWindow swaps the window's OpenFile for a recorder, so
 * opening the file is only noted. PlantVoucherFault gives December 2030 a voucher whose header
 * totals disagree with its lines.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>

#include "CommonPgm/kvui.h"
#include "admin/frm_zcheck.h"
#include "data/client/dbclient.h"
#include "forms/qvdbgrid.h"
#include "kvsession.h"

namespace {

// Answers the questions in turn (Yes when none is left) and records them.
struct Ui : kvui::RecordingUi {
  // Messages of kind 2 are questions, answered from answers in order. Yes is the answer once the
  // queue is empty. Other messages are recorded and answered 0.
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind != 2) {
        shown << text;
        return 0;
      }
      asked << text;
      return answers.isEmpty() ? int(QMessageBox::Yes) : answers.takeFirst();
    };
  }
  QList<int> answers;
  QStringList asked, shown;
};

QString ReadFile(const QString& path) {
  QFile f(path);
  // "<missing>" makes a file that was never written fail the comparison visibly.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QStringLiteral("<missing>");
  return QString::fromUtf8(f.readAll());
}

// This is the expected start of the check file: today as yyyy/MM/dd, the user code, then a blank
// line.
QString Header(KvTestSession& s) {
  return "Check ERROR for data on " + QDate::currentDate().toString("yyyy/MM/dd") + " by user " +
         s.global().UserCode() + "\n\n";
}

// A voucher of 10 December 2030 whose header disagrees with its balanced lines.
void PlantVoucherFault(KvTestSession& s) {
  // The header's credit total is 90, while the lines balance at 100 each.
  s.exec("insert into VOUCHERH (KEYNO, VOUCHERNO, BOOKDATE, TOTALBASEDR, TOTALBASECR, STATUS) "
         "values ('CK1', 'V3012001', '2030-12-10', 100, 90, 'O')");
  s.exec("insert into VOUCHERL (KEYNO, SEQNO, BALANCESIDE, BASEAMOUNT) values ('CK1', 1, 'D', 100)");
  s.exec("insert into VOUCHERL (KEYNO, SEQNO, BALANCESIDE, BASEAMOUNT) values ('CK1', 2, 'C', 100)");
}

struct CheckWindow {
  explicit CheckWindow(KvTestSession&) {
    w = new Tfrm_check;
    // Returns true as if the file had opened, and records the path.
    w->OpenFile = [this](const QString& path) {
      opened << path;
      return true;
    };
  }
  ~CheckWindow() { delete w.data(); }
  void Choose(int year, int month, bool update) {
    w->spn_year->setValue(year);
    w->spn_month->setValue(month);
    w->chk_update->setChecked(update);
  }
  QPointer<Tfrm_check> w;
  QStringList opened;
};

}  // namespace

TEST(DataCheckMonth, LastDayAndProcedureCall) {
  struct Case {
    int year, month;
    QDate last;
  };
  // The cases cover a 31-day month, a leap February, a plain February and a 30-day month.
  for (const Case& c : {Case{2030, 12, QDate(2030, 12, 31)}, Case{2028, 2, QDate(2028, 2, 29)},
                        Case{2027, 2, QDate(2027, 2, 28)}, Case{2030, 4, QDate(2030, 4, 30)}})
    EXPECT_EQ(TCheckRules::LastDay(c.year, c.month), c.last) << c.year << "-" << c.month;

  KvTestSession s;
  s.global().setSessionID("S123");
  TCheckRules r(KvContext::Framework());
  r.Year = 2030;
  r.Month = 12;
  r.UpdateError = true;
  // The session id comes first, then the month's first and last day as MM/dd/yyyy, then 'Y'
  // because UpdateError is set.
  EXPECT_EQ(r.ProcedureSql(), "select ocounter from SP_CHECKLIST('S123','12/01/2030','12/31/2030','Y')");
}

// Opening defaults, the question, the file, the counter and the grid; the
// view question opens check.txt; "Y" repairs what the second run no longer finds.
TEST(DataCheckWindow, FindsAndRepairsAPlantedFault) {
  KvTestSession s;
  Ui ui;
  s.global().setSessionID("S1");
  PlantVoucherFault(s);
  // This row for the same session must be gone after the run, so earlier results are cleared.
  s.ownerExec("insert into Z_CHECKLIST (STAFF, SEQNO, DESCRIPTION) values ('S1', 77, 'old run')");
  CheckWindow cw(s);
  Tfrm_check* w = cw.w;
  EXPECT_EQ(w->DesignCaption(), "System Checking");
  EXPECT_EQ(w->spn_year->value(), QDate::currentDate().year());
  EXPECT_EQ(w->spn_month->value(), QDate::currentDate().month());
  EXPECT_EQ(w->chk_update->text(), "Update  Error");

  cw.Choose(2030, 12, false);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  const QString path = w->Rules().CheckFilePath();
  EXPECT_TRUE(path.startsWith(s.workFolder()));
  // the voucher's totals and its month without a period: two findings
  EXPECT_EQ(ui.asked, (QStringList{"你确定要保存并退出吗?",
                                   "System will validate the database Now, it may be several minutes?",
                                   "View the Error file Now?"}));
  // The counter is 2: the voucher's totals, and its month having no period.
  EXPECT_EQ(ReadFile(path), Header(s) + "*** ERROR COUNTER= 2 ***\n");
  EXPECT_EQ(w->StatusText(0), "Completed with Error=2");
  EXPECT_EQ(cw.opened, QStringList{path});
  ASSERT_NE(w->grid_check->Dataset(), nullptr);
  EXPECT_EQ(w->grid_check->Model()->rowCount(), 2);
  EXPECT_EQ(s.scalar("select count(*) from Z_CHECKLIST where STAFF='S1' and SEQNO=77").toInt(), 0);
  // Without "Update  Error" the voucher keeps its wrong total of 90.
  EXPECT_EQ(s.scalar("select TOTALBASECR from VOUCHERH where KEYNO='CK1'").toDouble(), 90.0);

  // "Update  Error": repaired, then found no more; Cancel at the view question opens nothing
  ui.asked.clear();
  cw.opened.clear();
  // Yes to the first two questions runs the repair. No to the view question leaves the file
  // unopened.
  ui.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
  cw.Choose(2030, 12, true);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_EQ(ui.asked.size(), 3);
  EXPECT_TRUE(cw.opened.isEmpty());
  EXPECT_EQ(s.scalar("select TOTALBASECR from VOUCHERH where KEYNO='CK1'").toDouble(), 100.0);
  EXPECT_TRUE(w->grid_check->Dataset()->AsString("DESCRIPTION").contains("repaired"));
  cw.Choose(2030, 12, false);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  // The repaired total no longer counts, so one finding, the missing period, remains.
  EXPECT_EQ(ReadFile(path), Header(s) + "*** ERROR COUNTER= 1 ***\n");
}

TEST(DataCheckWindow, CleanMonthAndCancelledQuestion) {
  KvTestSession s;
  Ui ui;
  s.global().setSessionID("S2");
  PlantVoucherFault(s);
  CheckWindow cw(s);
  Tfrm_check* w = cw.w;
  const QString path = w->Rules().CheckFilePath();

  // Cancel at the first question: no file, nothing run
  ui.answers = {QMessageBox::Yes, QMessageBox::No};
  cw.Choose(2030, 12, true);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(s.scalar("select TOTALBASECR from VOUCHERH where KEYNO='CK1'").toDouble(), 90.0);

  // November has nothing: no error line, no view question
  ui.asked.clear();
  cw.Choose(2030, 11, false);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_EQ(ReadFile(path), Header(s) + "*** NO ERROR ***\n");
  EXPECT_EQ(w->StatusText(0), "Completed without Error.");
  // With no errors, the view question is not asked, so only two questions appear.
  EXPECT_EQ(ui.asked.size(), 2);
  EXPECT_TRUE(cw.opened.isEmpty());
  EXPECT_EQ(w->grid_check->Model()->rowCount(), 0);

  w->btn_update->click();
  EXPECT_EQ(w->StatusText(0), "Modify Table Struture completed.");
}

// A failing check still ends the file and the busy cursor before the error is reported.
TEST(DataCheckWindow, FailedCheckStillClosesTheFile) {
  KvTestSession s;
  Ui ui;
  // A session id too long for its column makes the check fail.
  s.global().setSessionID("A-SESSION-ID-TOO-LONG-FOR-ITS-COLUMN");
  CheckWindow cw(s);
  Tfrm_check* w = cw.w;
  cw.Choose(2030, 12, false);
  // RunAction returns false and the failure is shown. The file still ends with its header and the
  // no-error line, and the busy cursor is gone.
  EXPECT_FALSE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_FALSE(ui.shown.isEmpty());
  EXPECT_EQ(ReadFile(w->Rules().CheckFilePath()), Header(s) + "*** NO ERROR ***\n");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
