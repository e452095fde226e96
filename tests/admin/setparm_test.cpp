/*
 * Tests the system-parameter setup wizard. One part is the rules object that checks the job-case
 * and account pages. The other is the Tfrm_setparm window, which loads the single SETUP row, moves
 * through its pages with Next and Back, and on Finish posts the row and updates the session
 * globals. Each test opens a fresh KvTestSession and installs a Ui that records every message and
 * accepts every question. Page checks are tested directly through Outcome, which turns a thrown
 * zsub::UserError into its text and focus field, and also through the window, where a refusal
 * keeps the current page. Finish, Cancel and an empty SETUP table are judged by the stored row and
 * the session values afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_setparm.h"
#include "admin/setparm_rules.h"
#include "admin/zcurrate_rules.h"
#include "data/client/dbclient.h"
#include "forms/zregistry.h"
#include "forms/zsimple.h"
#include "shell/zlauncher.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {
// Sorts messages by kind: kind 2 goes to asked and every other kind goes to shown. Every call
// answers Yes, so any question the wizard asks is accepted.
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

// Sets KELVORA_DEVELOPER to "1" or "0" for its own lifetime and unsets it in the destructor. In
// the opening test the DBO port and version number fields become editable only while it is "1".
struct DeveloperMode {
  explicit DeveloperMode(bool on) { qputenv("KELVORA_DEVELOPER", on ? "1" : "0"); }
  ~DeveloperMode() { qunsetenv("KELVORA_DEVELOPER"); }
};

// Index n writes field n+1, so days[0] lands in DUEDAY1 and days[4] in DUEDAY5.
void SetDueDays(TdbOClientDataset* setup, const std::array<int, 5>& days) {
  for (int n = 0; n < 5; ++n) setup->SetFieldValue(QStringLiteral("DUEDAY%1").arg(n + 1), days[n]);
}

// The message and focus of a check, empty when it passes.
QPair<QString, QString> Outcome(const std::function<void()>& check) {
  // Only zsub::UserError is caught. Any other exception escapes and fails the test instead of
  // reading as a refusal.
  try {
    check();
  } catch (const zsub::UserError& e) {
    return {e.text(), e.field()};
  }
  return {};
}

// Each click must advance the page. A refused page fails ASSERT_GT, which returns from this helper
// rather than looping forever. The test itself then carries on with the failure recorded.
void ToPage(Tfrm_setparm* w, int page) {
  while (w->CurrentPage() < page) {
    const int before = w->CurrentPage();
    w->btn_next->click();
    ASSERT_GT(w->CurrentPage(), before);
  }
}
}  // namespace

// A label runs from one day to one less than the next day, and the last one runs to 9999. For
// example, days 5 and 10 give "5-9". The cases show that equal neighbours also fail, and that only
// the first failing pair is reported.
TEST(SetupWizardRules, DueDayLabelsAndRisingDays) {
  KvTestSession s;
  EXPECT_EQ(TSetParmRules::DueDayLabels({5, 10, 20, 30, 60}),
            QStringList({"5-9", "10-19", "20-29", "30-59", "60-9999"}));
  TSetParmRules rules(KvContext::Framework());
  // Open loads the setup row before Setup() is written to below.
  rules.Open();
  const struct {
    std::array<int, 5> days;
    const char* refusal;
  } cases[] = {
      {{5, 10, 20, 30, 60}, nullptr},
      {{10, 10, 20, 30, 60}, "Error: Due Day1 cannot <= Due Day2!"},
      {{5, 10, 10, 30, 60}, "Error: Due Day2 cannot <= Due Day3!"},
      {{5, 10, 20, 20, 60}, "Error: Due Day3 cannot <= Due Day4!"},
      {{5, 10, 20, 30, 30}, "Error: Due Day4 cannot <= Due Day5!"},
      {{5, 10, 20, 30, 25}, "Error: Due Day4 cannot <= Due Day5!"},
      {{60, 30, 20, 10, 5}, "Error: Due Day1 cannot <= Due Day2!"},  // the first pair that fails
  };
  // Every case rewrites all five days, so no value carries over from the case before.
  for (const auto& c : cases) {
    SetDueDays(rules.Setup(), c.days);
    // An empty expected string means the check passed. The streamed days name the failing case.
    EXPECT_EQ(Outcome([&] { rules.CheckJobCasePage(); }).first, c.refusal ? QString(c.refusal) : QString())
        << c.days[0] << "," << c.days[1] << "," << c.days[2] << "," << c.days[3] << "," << c.days[4];
  }
}

// Of the seeded accounts, the cases accept only 3900 as the current P/L account and only 3100 as
// the retained earning account. The closed rows and the row of the other kind are refused. Letter
// types must match exactly, so "std" does not find "STD".
TEST(SetupWizardRules, LetterTypesAndAccountsMustExistWhenGiven) {
  KvTestSession s;
  s.exec("insert into LETTERTYPEM (LETTERTYPEID, DESCRIPTION) values ('STD', 'Standard')");
  s.exec("insert into ACCM (ACCOUNTNO, DESCRIPTION, TYPEID, LEVELNO, STATUS) values ('3900', 'P/L', 'XX', 'C', 'O')");
  s.exec("insert into ACCM (ACCOUNTNO, DESCRIPTION, TYPEID, LEVELNO, STATUS) values ('3901', 'Old P/L', 'XX', 'C', 'X')");
  s.exec("insert into ACCM (ACCOUNTNO, DESCRIPTION, TYPEID, LEVELNO, STATUS) values ('3100', 'Retained', 'EQ', 'D', 'O')");
  s.exec("insert into ACCM (ACCOUNTNO, DESCRIPTION, TYPEID, LEVELNO, STATUS) values ('3101', 'Closed', 'EQ', 'D', 'X')");
  TSetParmRules rules(KvContext::Framework());
  rules.Open();
  TdbOClientDataset* setup = rules.Setup();
  // Rising days let the job-case check get past the due days to the letter types.
  SetDueDays(setup, {5, 10, 20, 30, 60});

  const struct {
    const char* field;
    const char* value;
    const char* refusal;  // null: accepted
    const char* focus;
  } cases[] = {
      {"LETTERTYPE1", "STD", nullptr, nullptr},
      {"LETTERTYPE3", "NOSUCH", "Error: Letter Type 3 not found!", "edt_lettertype3"},
      {"LETTERTYPE5", "std", "Error: Letter Type 5 not found!", "edt_lettertype5"},
      {"CURRENTPLACCOUNT", "3900", nullptr, nullptr},
      {"CURRENTPLACCOUNT", "3901", "Error: Current P/L Account not found!", "edt_placcount"},  // closed
      {"CURRENTPLACCOUNT", "3100", "Error: Current P/L Account not found!", "edt_placcount"},  // no control account
      {"RETAINEARNINGACCOUNT", "3100", nullptr, nullptr},
      {"RETAINEARNINGACCOUNT", "3101", "Error: Retain Earning Account not found!", "edt_retainaccount"},
      {"RETAINEARNINGACCOUNT", "3900", "Error: Retain Earning Account not found!", "edt_retainaccount"},
      {"RETAINEARNINGACCOUNT", "x' or '1'='1", "Error: Retain Earning Account not found!", "edt_retainaccount"},
      {"CLIENTMONEYACCOUNT", "NOSUCH", nullptr, nullptr},  // not checked
  };
  for (const auto& c : cases) {
    setup->SetFieldValue(c.field, c.value);
    // Letter types belong to the job-case page. Every other field here is checked by the account
    // page.
    const bool account = QByteArray(c.field).startsWith("LETTER") == false;
    const auto outcome = Outcome([&] { account ? rules.CheckAccountPage() : rules.CheckJobCasePage(); });
    EXPECT_EQ(outcome.first, c.refusal ? QString(c.refusal) : QString()) << c.field << "=" << c.value;
    EXPECT_EQ(outcome.second, c.focus ? QString(c.focus) : QString()) << c.field << "=" << c.value;
    // Clearing the field keeps each case separate. The two checks after the loop show that
    // all-empty fields pass both pages.
    setup->SetFieldValue(c.field, QVariant());  // left empty: not checked
  }
  EXPECT_EQ(Outcome([&] { rules.CheckJobCasePage(); }).first, QString());
  EXPECT_EQ(Outcome([&] { rules.CheckAccountPage(); }).first, QString());
}

TEST(SetupWizard, OpensOnTheRowWithVoucherPrefixesAndReadOnlyDeveloperFields) {
  KvTestSession s;
  Ui ui;
  // TIVOTYPEID gets a prefix that the voucher-type list does not contain, which the index -1 check
  // below relies on.
  s.exec("update SETUP set INVOTYPEID='BI', OUTVOTYPEID='BO', TIVOTYPEID='ZZ' where SEQNO=1");
  DeveloperMode off(false);
  QPointer<Tfrm_setparm> w = new Tfrm_setparm;
  EXPECT_EQ(w->DesignCaption(), "Setup System Parameter");
  EXPECT_EQ(w->lbl_banner->text(), "Company wizards");
  EXPECT_EQ(w->edt_currency->text(), "CNY");
  EXPECT_EQ(w->cbo_dateformat->currentText(), "yyyy/mm/dd");
  EXPECT_TRUE(w->rb_chinese->isChecked());
  EXPECT_EQ(w->edt_dboport->text(), "5001");
  EXPECT_TRUE(w->edt_dboport->isReadOnly());
  EXPECT_TRUE(w->edt_versionno->isReadOnly());
  EXPECT_TRUE(w->spn_topmargin->isReadOnly());
  // The list holds five voucher types, starting with "JV".
  EXPECT_EQ(w->cbo_invotype->count(), 5);
  EXPECT_EQ(w->cbo_invotype->itemText(0), "JV");
  EXPECT_EQ(w->cbo_invotype->currentText(), "BI");
  EXPECT_EQ(w->cbo_outvotype->currentText(), "BO");
  EXPECT_EQ(w->cbo_tivotype->currentIndex(), -1);  // a stored prefix the list does not offer
  EXPECT_FALSE(w->cbo_tovotype->isVisibleTo(w));
  EXPECT_EQ(w->lbl_duerange[0]->text(), "1-6");  // the seeded days 1, 7, ...
  // Back is off on the first page, and Finish is off until the last page.
  EXPECT_FALSE(w->btn_back->isEnabled());
  EXPECT_FALSE(w->btn_finish->isEnabled());
  // Typed input: upper case, no longer than the column, no letters in the port.
  Type(w->edt_currency, "usdx");
  EXPECT_EQ(w->edt_currency->text(), "CNY");  // already full
  w->edt_currency->clear();
  Type(w->edt_currency, "usdx");
  EXPECT_EQ(w->edt_currency->text(), "USD");
  EXPECT_EQ(w->edt_prefix->maxLength(), 2);
  EXPECT_EQ(w->edt_compalias->maxLength(), 60);
  EXPECT_EQ(w->edt_placcount->maxLength(), 10);
  w->edt_smtpport->clear();
  // The port editor drops non-digits: "2a5b" becomes "25".
  Type(w->edt_smtpport, "2a5b");
  EXPECT_EQ(w->edt_smtpport->text(), "25");
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
  delete w.data();

  // With developer mode on, the port and version become editable, but the top margin stays
  // read-only.
  DeveloperMode on(true);
  w = new Tfrm_setparm;
  EXPECT_FALSE(w->edt_dboport->isReadOnly());
  EXPECT_FALSE(w->edt_versionno->isReadOnly());
  EXPECT_TRUE(w->spn_topmargin->isReadOnly());
  delete w.data();
}

// Refresh only recomputes the range labels and does not check them. Days 5, 10, 10 give "10-9" for
// the second range, because 10 is followed by 10 and 10 - 1 is 9. Next runs the page check, so the
// same days then keep the page and show the refusal.
TEST(SetupWizard, PageChecksKeepThePageAndRefreshShowsTheRanges) {
  KvTestSession s;
  Ui ui;
  QPointer<Tfrm_setparm> w = new Tfrm_setparm;
  ToPage(w, Tfrm_setparm::PageJobCase);
  EXPECT_EQ(w->lbl_banner->text(), "Job Case wizards");
  const int days[] = {5, 10, 10, 30, 60};
  for (int n = 0; n < 5; ++n) w->spn_dueday[n]->setValue(days[n]);
  w->btn_refresh->click();
  EXPECT_EQ(w->lbl_duerange[0]->text(), "5-9");
  EXPECT_EQ(w->lbl_duerange[1]->text(), "10-9");
  EXPECT_EQ(w->lbl_duerange[4]->text(), "60-9999");
  w->btn_next->click();
  EXPECT_EQ(w->CurrentPage(), Tfrm_setparm::PageJobCase);
  EXPECT_EQ(ui.shown, QStringList{"Error: Due Day2 cannot <= Due Day3!"});
  w->spn_dueday[2]->setValue(20);
  // Box index 1 is Letter Type 2, which matches the message text.
  w->edt_lettertype[1]->setText("NOSUCH");
  w->btn_next->click();
  EXPECT_EQ(w->CurrentPage(), Tfrm_setparm::PageJobCase);
  EXPECT_EQ(ui.shown.last(), "Error: Letter Type 2 not found!");
  w->edt_lettertype[1]->clear();
  w->btn_next->click();
  EXPECT_EQ(w->CurrentPage(), Tfrm_setparm::PageAccount);
  w->edt_placcount->setText("NOSUCH");
  w->btn_next->click();
  EXPECT_EQ(w->CurrentPage(), Tfrm_setparm::PageAccount);
  EXPECT_EQ(ui.shown.last(), "Error: Current P/L Account not found!");
  // Back leaves the account page even though it holds an unknown P/L account, so Back runs no
  // check.
  w->btn_back->click();
  EXPECT_EQ(w->CurrentPage(), Tfrm_setparm::PageJobCase);
  // The seeded DUEDAY1 of 1 is still stored, so page checks and Back post nothing.
  delete w.data();
  // Nothing was posted.
  EXPECT_EQ(s.scalar("select DUEDAY1 from SETUP").toInt(), 1);
}

TEST(SetupWizard, FinishSavesAndRefreshesTheSession) {
  KvTestSession s;
  Ui ui;
  // USD is added to the currency table before the wizard uses it as the base currency.
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('USD', 'US Dollar')");
  TMLglobal& g = s.global();
  // The flag starts true so that clearing the box on the report page shows up in the session.
  g.setRptPrtCoName(true);
  QPointer<Tfrm_setparm> w = new Tfrm_setparm;
  w->edt_prefix->setText("HK");
  w->edt_currency->setText("USD");
  w->cbo_dateformat->setCurrentText("dd/mm/yyyy");
  w->rb_english->setChecked(true);
  w->edt_compalias->setText("NEW ALIAS");
  w->chk_userlevel->setChecked(true);
  ToPage(w, Tfrm_setparm::PageAccount);
  w->spn_periodmonth->setValue(4);
  w->chk_accountrate->setChecked(true);
  ToPage(w, Tfrm_setparm::PageReport);
  w->chk_printconame->setChecked(false);
  ToPage(w, Tfrm_setparm::PageEmail);
  // The email page is the last page, so Next is off there.
  EXPECT_FALSE(w->btn_next->isEnabled());
  w->edt_smtpserver->setText("mail.example.com");
  w->edt_smtpport->setText("25");
  w->btn_finish->click();
  EXPECT_EQ(ui.shown, QStringList{"Setup Wizard is Completed."});
  EXPECT_EQ(w->result(), int(QDialog::Accepted));
  delete w.data();

  const auto row = s.rows("select PREFIX, CURRENCYID, DATEFORMAT, LANGUAGEID, COMPALIAS, USERLEVELCONTROL, "
                          "PERIODMONTH, ACCOUNTRATECONTROL, OTHERRATECONTROL, PRINTCONAME, SMTPSERVER, SMTPPORT "
                          "from SETUP");
  ASSERT_EQ(row.size(), 1);
  // Choices are stored as letters: English becomes "E" and ticked boxes become "Y".
  // OTHERRATECONTROL was never touched and stays "N".
  EXPECT_EQ(row[0], QVariantList({"HK", "USD", "dd/mm/yyyy", "E", "NEW ALIAS", "Y", 4, "Y", "N", "N",
                                  "mail.example.com", 25}));
  // Each session value matches the new row right after Finish, without a new login.
  EXPECT_EQ(g.CompPfx(), "HK");
  EXPECT_EQ(g.CompCur(), "USD");
  EXPECT_EQ(g.RptDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(g.CompAliasName(), "NEW ALIAS");
  EXPECT_TRUE(g.UserLevelHierarchy());
  EXPECT_EQ(g.CompFiscalMon(), 4);
  EXPECT_TRUE(g.RateAccountControl());
  EXPECT_FALSE(g.RateOtherControl());
  EXPECT_FALSE(g.RptPrtCoName());
  // The language waits for the next login.
  EXPECT_EQ(s.m1().SessionLanguage, "C");

  // Windows opened from now on show dates the new way.
  QPointer<Tfrm_zsimple> other = new Tfrm_zsimple;
  // The stored "dd/mm/yyyy" shows up in a new window's status as the Qt pattern "dd/MM/yyyy".
  EXPECT_EQ(other->StatusText(1), QDateTime::currentDateTime().toString("dd/MM/yyyy"));
  delete other.data();

  // The new base currency is the one whose rate must be 1.
  TCurRateRules rates(KvContext::Framework());
  // After Finish, USD is the base currency, so a 1.5 rate for it is refused while CNY now accepts
  // one. Exactly one ML_RATE row results.
  EXPECT_THROW(rates.SaveRate("USD", "1.5", QDate::currentDate()), zsub::UserError);
  EXPECT_NO_THROW(rates.SaveRate("CNY", "1.5", QDate::currentDate()));
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE").toInt(), 1);
}

TEST(SetupWizard, CancelStoresNothing) {
  KvTestSession s;
  Ui ui;
  const auto before = s.rows("select * from SETUP");
  QPointer<Tfrm_setparm> w = new Tfrm_setparm;
  w->edt_currency->setText("USD");
  w->edt_compalias->setText("CHANGED");
  ToPage(w, Tfrm_setparm::PageAccount);
  w->btn_cancel->click();
  EXPECT_EQ(ui.shown, QStringList{"Setup Wizard is Cancelled."});
  // Cancel also ends the dialog as Accepted. Only the message tells it apart from Finish.
  EXPECT_EQ(w->result(), int(QDialog::Accepted));
  delete w.data();
  // The whole SETUP row and the session's currency and alias are unchanged after Cancel.
  EXPECT_EQ(s.rows("select * from SETUP"), before);
  EXPECT_EQ(s.global().CompCur(), "CNY");
  EXPECT_EQ(s.global().CompAliasName(), "My Company");
}

TEST(SetupWizard, AnEmptyTableGetsItsRowOnFinish) {
  KvTestSession s;
  Ui ui;
  s.exec("delete from SETUP");
  QPointer<Tfrm_setparm> w = new Tfrm_setparm;
  EXPECT_EQ(w->edt_currency->text(), "");
  // With no row, all days read as 0, so the first range is 0 to 0 - 1, which gives "0--1".
  EXPECT_EQ(w->lbl_duerange[0]->text(), "0--1");
  w->edt_currency->setText("CNY");
  ToPage(w, Tfrm_setparm::PageJobCase);
  // Days 10, 20, 30, 40, 50 rise, so every page check passes on the way to the email page.
  for (int n = 0; n < 5; ++n) w->spn_dueday[n]->setValue((n + 1) * 10);
  ToPage(w, Tfrm_setparm::PageEmail);
  w->btn_finish->click();
  EXPECT_EQ(ui.shown, QStringList{"Setup Wizard is Completed."});
  delete w.data();
  // Finish inserts the missing row with SEQNO 1.
  EXPECT_EQ(s.rows("select SEQNO, CURRENCYID, DUEDAY5 from SETUP"), QList<QVariantList>({{1, "CNY", 50}}));
}

// From the menu: ADMIN may open the wizard, created by its class name.
TEST(SetupWizard, OpensFromTheLauncher) {
  KvTestSession s("ADMIN");
  Ui ui;
  QString created;
  // The hook replaces the real window opening. It builds the window from the program id, records
  // the unit name only if the window is a Tfrm_setparm, and lets unique_ptr delete it. If the
  // window is of any other class, created stays empty.
  ScopedOpenWindowHook hook([&](const QString& programId) {
    std::unique_ptr<QDialog> w(kvforms::CreateProgramWindow(programId));
    if (auto* wizard = qobject_cast<Tfrm_setparm*>(w.get())) created = wizard->UnitName();
    return 0;
  });
  LaunchProgram("SETPARM");
  EXPECT_EQ(created, "SETPARM");
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
}
