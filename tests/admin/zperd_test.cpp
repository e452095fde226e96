/*
 * Tests fiscal periods: TPerdCtlRules creates and removes a fiscal year of twelve ML_PERIOD rows,
 * TPerdDtlRules edits one month's trading and account day boxes, and TPerdEndRules closes a month
 * or a year; Tfrm_zperdctl, Tfrm_zperddtl and Tfrm_perdend are the windows over them. Each month
 * row has two 32-letter status strings, one letter per day for days 1 to 31 and a last letter for
 * the month end, with C for closed and O for open. Rules that depend on today's date are given a
 * fixed day, and questions are answered through a recording UI.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_perdend.h"
#include "admin/frm_zperdctl.h"
#include "admin/frm_zperddtl.h"
#include "admin/perdend_rules.h"
#include "admin/zperdctl_rules.h"
#include "admin/zperddtl_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/zlstcomp.h"
#include "shell/zlauncher.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Records what is shown and what is asked, answering questions with `answer`.
struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return answer;
    };
  }
  int answer = QMessageBox::Yes;
  QStringList asked, shown;
};

// Like a plain refusal check, but a zsub::Abort becomes "<abort>", so a silent abort can be told
// apart from success, which gives an empty string.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  } catch (const zsub::Abort&) {
    return QStringLiteral("<abort>");
  }
  return QString();
}

// A fully closed month: every day and the month end closed.
const QString kClosed(32, QLatin1Char('C'));
// A fixed today, so the year checks do not depend on the clock.
const QDate kToday(2012, 6, 1);

QString Repeat(char c, int n) { return QString(n, QLatin1Char(c)); }

// The period detail is keyed on TRANYEAR, which holds the month key as year and month digits.
TDtlHandOver EntryHandOver(Tdostatus status, const QVariant& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZPERDMAS";
  h.DocID = "ZPERDDTL";
  h.Status = status;
  h.KeyFieldName = "TRANYEAR";
  h.KeyValue = key;
  h.Caption = "Period Control";
  return h;
}

}  // namespace

TEST(FiscalYear, CreatesTwelveClosedPeriodsFromTheStartMonth) {
  KvTestSession s;
  Ui ui;
  // A start month of 4 makes the fiscal year begin in April.
  s.exec("update SETUP set PERIODMONTH=4");
  TPerdCtlRules r(KvContext::Framework());
  // The year text is trimmed, so the padded entry is accepted.
  EXPECT_EQ(r.CreateYear(" 2008 ", kToday), "Create Fiscal Year: 2008 is completed.");
  EXPECT_EQ(ui.asked, QStringList{"Are you sure to create a New Fiscal Year?"});
  const auto rows = s.rows("select TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS, "
                           "FIRSTSTAFF from ML_PERIOD order by TRANYEAR");
  ASSERT_EQ(rows.size(), 12);
  QStringList months;
  // TRANYEAR runs from April of the year to March of the next, while ACCOUNTPERIOD counts 1 to 12
  // from the start month.
  for (int i = 0; i < 12; ++i) {
    months << rows[i][0].toString();
    EXPECT_EQ(rows[i][1].toInt(), 2008);
    EXPECT_EQ(rows[i][2].toInt(), i + 1);
    EXPECT_EQ(rows[i][3].toString(), kClosed);
    EXPECT_EQ(rows[i][4].toString(), kClosed);
    EXPECT_EQ(rows[i][5].toString(), "SUPERVISOR");
  }
  EXPECT_EQ(months, QStringList({"200804", "200805", "200806", "200807", "200808", "200809", "200810", "200811",
                                 "200812", "200901", "200902", "200903"}));
  // A new year is closed until someone opens days; a month without a row is closed too.
  EXPECT_FALSE(zsub::IsPeriodOpen("T", QDate(2008, 4, 15)));
  // Opening every trading day of April opens that month for T but not for A, and April of the next
  // year has no row at all.
  s.exec("update ML_PERIOD set TRADINGMONTHSTATUS='" + Repeat('O', 32) + "' where TRANYEAR='200804'");
  EXPECT_TRUE(zsub::IsPeriodOpen("T", QDate(2008, 4, 15)));
  EXPECT_FALSE(zsub::IsPeriodOpen("A", QDate(2008, 4, 15)));
  EXPECT_FALSE(zsub::IsPeriodOpen("T", QDate(2009, 4, 15)));

  // The same year cannot be created twice.
  EXPECT_EQ(ErrorOf([&] { r.CreateYear("2008", kToday); }), "Fiscal Year already exists, no CREATE!");
}

TEST(FiscalYear, RefusalsAndDeclineChangeNothing) {
  KvTestSession s;
  Ui ui;
  TPerdCtlRules r(KvContext::Framework());
  // The default new year is the one after today's; the default year to remove is the first four
  // digits of the month key.
  EXPECT_EQ(TPerdCtlRules::DefaultNewYear(kToday), "2013");
  EXPECT_EQ(TPerdCtlRules::DefaultRemoveYear("200804"), "2008");
  const struct {
    const char* year;
    const char* refusal;
  } creates[] = {
      {"20x8", "Fiscal Year input error!"},
      {"", "Fiscal Year input error!"},
      {"-2012", "Fiscal Year input error!"},
      {"2001", "Fiscal Year cannot back dated too long!"},
  };
  // With today's year 2012, 2002 is ten years back and allowed, while 2001 is eleven back and
  // refused.
  for (const auto& c : creates) EXPECT_EQ(ErrorOf([&] { r.CreateYear(c.year, kToday); }), c.refusal) << c.year;
  EXPECT_EQ(r.CreateYear("2002", kToday), "Create Fiscal Year: 2002 is completed.");  // ten back is allowed
  // A No answer returns an empty string and writes nothing, so only the twelve rows of 2002
  // remain.
  ui.answer = QMessageBox::No;
  EXPECT_EQ(r.CreateYear("2013", kToday), "");
  EXPECT_EQ(r.RemoveYear("2002"), "");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 12);

  ui.answer = QMessageBox::Yes;
  // A start month of 0 is outside 1 to 12 and is refused before anything is written.
  s.exec("update SETUP set PERIODMONTH=0");
  EXPECT_EQ(ErrorOf([&] { r.CreateYear("2013", kToday); }), "系统设置的财政年度起始月份必须是 1 至 12!");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 12);
}

// The twelve periods go in together: a month that is taken part-way leaves no
// half-made year behind.
TEST(FiscalYear, AClashPartWayWritesNoPeriod) {
  KvTestSession s;
  Ui ui;
  s.exec("update SETUP set PERIODMONTH=4");
  // With an April start, 200902 is the eleventh month of 2008, so the insert fails part-way; the
  // Abort leaves only this seeded row, proving the twelve inserts go in together or not at all.
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD) values ('200902', null, null)");
  TPerdCtlRules r(KvContext::Framework());
  EXPECT_EQ(ErrorOf([&] { r.CreateYear("2008", kToday); }), "<abort>");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 1);
}

TEST(FiscalYear, RemoveDeletesOnlyThatYear) {
  KvTestSession s;
  Ui ui;
  TPerdCtlRules r(KvContext::Framework());
  r.CreateYear("2008", kToday);
  r.CreateYear("2009", kToday);
  EXPECT_EQ(ErrorOf([&] { r.RemoveYear("2010"); }), "Fiscal Year not exists, no REMOVE!");
  EXPECT_EQ(ErrorOf([&] { r.RemoveYear("20o9"); }), "Fiscal Year input error!");
  EXPECT_EQ(r.RemoveYear("2009"), "Remove Fiscal Year: 2009 is completed.");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD where ACCOUNTYEAR=2008").toInt(), 12);
  // After the removal only the twelve rows of 2008 are left.
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 12);
  EXPECT_EQ(ui.asked.last(), "Are you sure to remove the Fiscal Year?");
}

TEST(PeriodBoxes, StatusStringFromTheBoxes) {
  using B = TPerdDtlRules::DayBoxes;
  // DayBoxes index 0 to 30 are days 1 to 31 and index 31 is the month-end box; a ticked box is a
  // closed day. AllClose ticks every day but leaves the month-end box clear.
  B allClosedEnd{};
  TPerdDtlRules::AllClose(allClosedEnd);
  EXPECT_FALSE(allClosedEnd[31]);
  allClosedEnd[31] = true;
  B oneOpenEnd = allClosedEnd;
  oneOpenEnd[14] = false;
  B allClosedNoEnd{};
  TPerdDtlRules::AllClose(allClosedNoEnd);
  B open = allClosedEnd;
  TPerdDtlRules::AllOpen(open);
  const struct {
    const char* name;
    B boxes;
    QString status;
  } cases[] = {
      {"all closed, month end ticked", allClosedEnd, kClosed},
      {"day 15 open, month end ticked", oneOpenEnd, Repeat('C', 14) + "O" + Repeat('C', 16) + "O"},
      {"all closed, month end clear", allClosedNoEnd, Repeat('C', 31) + "O"},
      {"all open", open, Repeat('O', 32)},
  };
  for (const auto& c : cases) EXPECT_EQ(TPerdDtlRules::StatusOf(c.boxes), c.status) << c.name;

  // Box d is day d; a short or missing status leaves the rest clear.
  const B read = TPerdDtlRules::BoxesOf("COC");
  EXPECT_TRUE(read[0]);
  EXPECT_FALSE(read[1]);
  EXPECT_TRUE(read[2]);
  EXPECT_FALSE(read[3]);
  EXPECT_FALSE(read[31]);
  // A closed string read into boxes and written back comes out the same.
  EXPECT_EQ(TPerdDtlRules::StatusOf(TPerdDtlRules::BoxesOf(kClosed)), kClosed);
}

TEST(PeriodEntryRules, NewMonthMustBeNewAndEditWritesTheBoxes) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) "
         "values ('200804', 2008, 1, '" + kClosed + "', '" + kClosed + "')");
  TDtlHandOver h;
  h.PgmID = "ZPERDMAS";
  h.DocID = "ZPERDDTL";
  h.KeyFieldName = "TRANYEAR";
  {
    TPerdDtlRules r(KvContext::Framework());
    h.Status = Tdostatus::doInsert;
    r.Prepare(h);
    // LoadBoxes fills the Trading and account boxes from the master row; for a new month the boxes
    // stay inactive.
    r.LoadBoxes();
    EXPECT_FALSE(r.BoxesActive());
    r.Master()->SetFieldValue("TRANYEAR", "200804");
    // Save refuses a TRANYEAR that already has a row.
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Input Field: 'TranYear' value already exists, try again!");
  }
  {
    TPerdDtlRules r(KvContext::Framework());
    h.Status = Tdostatus::doEdit;
    h.KeyValue = "200804";
    r.Prepare(h);
    r.LoadBoxes();
    EXPECT_TRUE(r.BoxesActive());
    // On edit the month key is locked.
    EXPECT_EQ(r.MasterReadOnlyFields(), QStringList{"TRANYEAR"});
    EXPECT_TRUE(r.Trading[31]);
    r.Trading[0] = false;  // day 1 opened: the month end cannot stand
    r.Save();
  }
  const auto row = s.rows("select TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS, LASTSTAFF from ML_PERIOD "
                          "where TRANYEAR='200804'");
  ASSERT_EQ(row.size(), 1);
  // Day 1 is open and days 2 to 31 closed; the month end reads O although its box is still ticked.
  EXPECT_EQ(row[0][0].toString(), "O" + Repeat('C', 30) + "O");
  // The account string was not changed, so it is written back closed.
  EXPECT_EQ(row[0][1].toString(), kClosed);
  EXPECT_EQ(row[0][2].toString(), "SUPERVISOR");
}

TEST(MonthEnd, InputChecks) {
  KvTestSession s;
  const struct {
    const char* text;
    const char* refusal;  // null: accepted
    int year, month;
  } cases[] = {
      {"200804", nullptr, 2008, 4},  {"250012", nullptr, 2500, 12},
      {"200813", "Input Month Error"}, {"200800", "Input Month Error"},
      {"199912", "Input Month Error"}, {"250101", "Input Month Error"},
      {"20084", "Input Month Error"},  {"2008ab", "Input Error"},
      {"", "Input Error"},             {"2008-4", "Input Error"},
  };
  for (const auto& c : cases) {
    TPerdEndRules::Month m;
    // An empty string means the text was accepted.
    EXPECT_EQ(ErrorOf([&] { m = TPerdEndRules::ParseMonth(c.text); }), c.refusal ? c.refusal : "") << c.text;
    if (!c.refusal) {
      EXPECT_EQ(m.year, c.year);
      EXPECT_EQ(m.month, c.month);
    }
  }
}

TEST(MonthEnd, ClosesBothKindsOrReportsTheMissingPeriod) {
  KvTestSession s;
  Ui ui;
  const QString open = Repeat('O', 32);
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) "
         "values ('200804', 2008, 4, '" + open + "', '" + open + "')");
  TPerdEndRules r(KvContext::Framework());
  // No leaves both strings open and returns an empty string; the same question is asked again
  // before the Yes run.
  ui.answer = QMessageBox::No;
  EXPECT_EQ(r.MonthEnd("200804", kToday), "");
  EXPECT_EQ(s.scalar("select ACCOUNTMONTHSTATUS from ML_PERIOD").toString(), open);
  ui.answer = QMessageBox::Yes;
  EXPECT_EQ(r.MonthEnd("200804", kToday), "Year: 2008/4 is Processed successfully");
  EXPECT_EQ(ui.asked, QStringList({"Process Year 2008 Month:4 ?", "Process Year 2008 Month:4 ?"}));
  const auto row = s.rows("select TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS from ML_PERIOD");
  EXPECT_EQ(row[0][0].toString(), kClosed);
  EXPECT_EQ(row[0][1].toString(), kClosed);
  // A month with no row reports the missing period.
  EXPECT_EQ(ErrorOf([&] { r.MonthEnd("200805", kToday); }), "Error: Period 200805 not found");
}

// A month not over yet: the question names the days still to come, and No
// leaves every day open.
TEST(MonthEnd, AMonthNotOverIsAskedAboutWithItsDaysToCome) {
  // DaysToCome lists the days after today up to the month's last day, as a range, a single day, or
  // nothing once today is the last day or the month is past; a month wholly in the future lists
  // every day. For example, the 14th of a 31-day month gives 15-31, and the 1st gives 2-31.
  const struct {
    QDate today;
    const char* days;
  } cases[] = {
      {QDate(2026, 12, 14), "15-31"}, {QDate(2026, 12, 30), "31"}, {QDate(2026, 12, 31), ""},
      {QDate(2026, 11, 20), "1-31"},  {QDate(2027, 1, 1), ""},     {QDate(2026, 12, 1), "2-31"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPerdEndRules::DaysToCome({2026, 12}, c.today), c.days) << c.today.toString().toStdString();
  // The last day follows the calendar: 29 in a leap-year February, 28 otherwise.
  EXPECT_EQ(TPerdEndRules::DaysToCome({2024, 2}, QDate(2024, 2, 14)), "15-29");
  EXPECT_EQ(TPerdEndRules::DaysToCome({2026, 2}, QDate(2026, 2, 14)), "15-28");

  KvTestSession s;
  s.m1().SessionLanguage = "E";
  Ui ui;
  const QString open = Repeat('O', 32);
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) "
         "values ('202612', 2026, 12, '" + open + "', '" + open + "')");
  TPerdEndRules r(KvContext::Framework());
  ui.answer = QMessageBox::No;
  EXPECT_EQ(r.MonthEnd("202612", QDate(2026, 12, 14)), "");
  ASSERT_EQ(ui.asked.size(), 1);
  // The English question puts the warning about the days to come in front of the usual question.
  EXPECT_EQ(ui.asked[0],
            "Month 12/2026 is not over: days 15-31 are still to come and the month end closes them too. "
            "Process Year 2026 Month:12 ?");
  const auto untouched = s.rows("select TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS from ML_PERIOD");
  EXPECT_EQ(untouched[0][0].toString(), open);
  EXPECT_EQ(untouched[0][1].toString(), open);

  // In the C session language only the day range is checked inside the question text.
  s.m1().SessionLanguage = "C";
  ui.answer = QMessageBox::Yes;
  EXPECT_EQ(r.MonthEnd("202612", QDate(2026, 12, 14)), "Year: 2026/12 is Processed successfully");
  EXPECT_TRUE(ui.asked[1].contains("15-31日还未到")) << ui.asked[1].toStdString();
  EXPECT_EQ(s.scalar("select ACCOUNTMONTHSTATUS from ML_PERIOD").toString(), kClosed);
}

TEST(YearEnd, ClosesTheYearAndStopsAtAFailingMonthEnd) {
  KvTestSession s;
  Ui ui;
  s.exec("update SETUP set PERIODMONTH=4");
  // A temporary rules object creates the year; every month is then opened for both kinds.
  TPerdCtlRules(KvContext::Framework()).CreateYear("2008", kToday);
  const QString open = Repeat('O', 32);
  s.exec("update ML_PERIOD set TRADINGMONTHSTATUS='" + open + "', ACCOUNTMONTHSTATUS='" + open + "'");
  TPerdEndRules r(KvContext::Framework());
  EXPECT_EQ(TPerdEndRules::DefaultYear("200804"), "2008");
  EXPECT_EQ(ErrorOf([&] { r.YearEnd("2oo8", true); }), "Input Year Error");
  EXPECT_EQ(ErrorOf([&] { r.YearEnd("2010", false); }), "Error: Fiscal Year 2010 has no periods");

  // September is missing: April to August are closed by their month ends,
  // the year end itself never runs (March 2009 stays open).
  s.exec("delete from ML_PERIOD where TRANYEAR='200809'");
  // The year end runs the month ends in order from April and stops at the missing September: April
  // to August, five months, are closed, and March 2009 stays open.
  EXPECT_EQ(ErrorOf([&] { r.YearEnd("2008", true); }), "Error: Period 200809 not found");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD where ACCOUNTMONTHSTATUS='" + kClosed + "'").toInt(), 5);
  EXPECT_EQ(s.scalar("select ACCOUNTMONTHSTATUS from ML_PERIOD where TRANYEAR='200903'").toString(), open);

  // With false the call succeeds although September is still missing, and all eleven remaining
  // rows end fully closed for both kinds.
  EXPECT_EQ(r.YearEnd("2008", false), "Year End for 2008 is Processed successfully");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD where ACCOUNTMONTHSTATUS='" + kClosed +
                     "' and TRADINGMONTHSTATUS='" + kClosed + "'").toInt(), 11);
  EXPECT_EQ(ui.asked.last(), "Are you sure to do the Year End?");
}

// Edit: the boxes show the strings, All Close and the month-end box give a
// closed month, one day left open keeps the month end off.
TEST(PeriodEntryWindow, BoxesShowAndRebuildTheStatusStrings) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) "
         "values ('200804', 2008, 1, 'CCC" + Repeat('O', 29) + "', '" + kClosed + "')");
  Tfrm_zdtl host;
  host.Prepare(EntryHandOver(Tdostatus::doEdit, "200804"));
  auto* w = qobject_cast<Tfrm_zperddtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->grp_trading.days.size(), 32);
  EXPECT_TRUE(w->grp_trading.days[2]->isChecked());
  EXPECT_FALSE(w->grp_trading.days[3]->isChecked());
  EXPECT_FALSE(w->grp_trading.days[31]->isChecked());
  EXPECT_TRUE(w->grp_account.days[31]->isChecked());
  // The zero-delay timer runs once Execute has entered its loop; the 20-second timer closes the
  // host with 3, so a hang fails the test instead of blocking it.
  QTimer::singleShot(0, &host, [&] {
    // The host is made active so the key press below reaches the focused field.
    QApplication::setActiveWindow(&host);
    EXPECT_TRUE(w->grp_trading.box->isEnabled());
    EXPECT_TRUE(w->grp_trading.days[0]->isEnabled());
    // All Close ticks days 1 to 31; clicking the month-end box then gives a fully closed trading
    // string.
    w->grp_trading.btn_allclose->click();
    EXPECT_TRUE(w->grp_trading.days[30]->isChecked());
    w->grp_trading.days[31]->click();  // month end
    // Opening day 5 makes the account string CCCC, O, twenty-six C and an O for the month end.
    w->grp_account.days[4]->click();   // day 5 opened
    // Ctrl+Return saves the row and closes the host with 1.
    Press(w->edt_accountyear, Qt::Key_Return, Qt::ControlModifier);
  });
  QTimer::singleShot(20000, &host, [&host] { host.done(3); });
  EXPECT_EQ(host.Execute(), 1);
  const auto row = s.rows("select TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS from ML_PERIOD where TRANYEAR='200804'");
  EXPECT_EQ(row[0][0].toString(), kClosed);
  EXPECT_EQ(row[0][1].toString(), Repeat('C', 4) + "O" + Repeat('C', 26) + "O");

  // The groups are for existing periods only.
  for (Tdostatus st : {Tdostatus::doInsert, Tdostatus::doView}) {
    Tfrm_zdtl other;
    other.Prepare(EntryHandOver(st, "200804"));
    auto* v = qobject_cast<Tfrm_zperddtl*>(other.EntryWindow());
    EXPECT_FALSE(v->grp_trading.box->isEnabled());
    EXPECT_FALSE(v->grp_account.btn_allopen->isEnabled());
  }
}

TEST(FiscalYearWindow, DefaultsAndButtonsWithoutSave) {
  KvTestSession s;
  Ui ui;
  // A QPointer for a window that is deleted explicitly at the end of the test.
  QPointer<Tfrm_zperdctl> w = new Tfrm_zperdctl;
  // ProcessKey is the month key of the list's current row; SetupForm takes the default year to
  // remove from it.
  w->ProcessKey = "200804";
  w->SetupForm();
  // The window has no OK button, and RefreshList Y marks the list to be read again after it
  // closes.
  EXPECT_FALSE(w->EnableOKBtn());
  EXPECT_EQ(w->RefreshList, "Y");
  EXPECT_EQ(w->edt_newyear->text(), QString::number(QDate::currentDate().year() + 1));
  EXPECT_EQ(w->edt_removeyear->text(), "2008");
  w->edt_newyear->setText("x");
  w->btn_create->click();
  // The bad year is shown as a message; the successes below appear only in the status bar, so the
  // message list is unchanged at the end.
  EXPECT_EQ(ui.shown, QStringList{"Fiscal Year input error!"});
  const QString year = QString::number(QDate::currentDate().year());
  w->edt_newyear->setText(year);
  w->btn_create->click();
  EXPECT_EQ(w->StatusText(0), "Create Fiscal Year: " + year + " is completed.");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 12);
  w->edt_removeyear->setText(year);
  w->btn_remove->click();
  EXPECT_EQ(w->StatusText(0), "Remove Fiscal Year: " + year + " is completed.");
  EXPECT_EQ(s.scalar("select count(*) from ML_PERIOD").toInt(), 0);
  EXPECT_EQ(ui.shown, QStringList{"Fiscal Year input error!"});
  delete w.data();
}

TEST(PeriodEndWindow, MonthEndFromTheWindow) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) "
         "values ('200804', 2008, 1, '" + Repeat('O', 32) + "', '" + Repeat('O', 32) + "')");
  QPointer<Tfrm_perdend> w = new Tfrm_perdend;
  w->ProcessKey = "200804";
  w->SetupForm();
  EXPECT_FALSE(w->EnableOKBtn());
  EXPECT_EQ(w->edt_month->text(), "200804");
  EXPECT_EQ(w->edt_year->text(), "2008");
  bool busyWhileAsked = true;
  // While a question is open, the busy animation's visibility is recorded; it must be hidden then
  // and after the month end finishes.
  ui.onMessage = [&](const QString& text, int kind) {
    if (kind == 2) busyWhileAsked = !w->ani_busy->isHidden();
    else ui.shown << text;
    return int(QMessageBox::Yes);
  };
  w->edt_month->setText("200813");
  w->btn_month->click();
  EXPECT_EQ(ui.shown, QStringList{"Input Month Error"});
  w->edt_month->setText("200804");
  w->btn_month->click();
  EXPECT_EQ(w->StatusText(0), "Year: 2008/4 is Processed successfully");
  EXPECT_FALSE(busyWhileAsked);
  EXPECT_TRUE(w->ani_busy->isHidden());
  EXPECT_EQ(s.scalar("select TRADINGMONTHSTATUS from ML_PERIOD").toString(), kClosed);
  delete w.data();
}

// From the menu: the period list offers both process windows; a year made on
// F9 is in the list once the window is closed.
TEST(PeriodList, FiscalYearOnF9AndTheListReadAgain) {
  KvTestSession s;
  Ui ui;
  bool opened = false;
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    Tfrm_zlst w(comp);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.btn_F9->text(), "财政年度");
    EXPECT_EQ(w.btn_F10->text(), "期末结算");
    EXPECT_TRUE(w.btn_F9->isEnabled());
    TdbOClientDataset* m = comp->MasterData->DataSet;
    // No periods exist yet, so the list starts empty.
    EXPECT_EQ(m->RecordCount(), 0);
    QString newYear;
    // F9 opens the fiscal year window modally and the click blocks, so a timer polls for the
    // active modal window, creates the default year and exits; a 20-second fallback closes any
    // modal dialog left open.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
      auto* ctl = qobject_cast<Tfrm_zperdctl*>(QApplication::activeModalWidget());
      if (!ctl || !ctl->isVisible()) return;
      poll.stop();
      QApplication::setActiveWindow(ctl);
      newYear = ctl->edt_newyear->text();
      ctl->btn_create->click();
      ctl->btn_exit->click();
    });
    QTimer::singleShot(20000, &w, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(3);
    });
    poll.start();
    w.btn_F9->click();
    EXPECT_EQ(newYear, QString::number(QDate::currentDate().year() + 1));
    // After the window closes, the list has been read again and holds the twelve new months.
    EXPECT_EQ(m->RecordCount(), 12);
    w.hide();
    return 0;
  });
  LaunchProgram("ZPERDMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
}
