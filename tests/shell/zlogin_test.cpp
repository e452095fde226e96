/*
 * Drives the login window through its keys and buttons against a live test server from LoginEnv,
 * and checks its captions, the defaults it reads from the per-port default.ini, the session values
 * and user rows a good login leaves, the single message each refused login shows, and the status
 * window that follows a login. TestLogin replaces AfterLogin, OpenMainMenu and Terminate with
 * counters, so a test can see what a login led to without a main menu opening or the process
 * ending. Messages captures every message box and answers Yes. Each test builds LoginEnv and
 * writes its files and rows before it builds the window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include "CommonPgm/zsub_ini.h"
#include "shell/frm_zlogin.h"
#include "shell/kvpaths.h"
#include "shell/frm_zlogin2.h"
#include "CommonPgm/zsub.h"
#include "forms/zform_rules.h"
#include "zlogin_support.h"

namespace {
// The closing phrase of most refusal messages below; its trailing space is part of the text the
// window shows.
const QString kContact = QStringLiteral("请与管理员联系 ! ");

// The login window with what follows a login recorded instead of shown
// (unless realAfterLogin asks for the status window).
class TestLogin : public Tfrm_login {
 public:
  // Counts each successful login; only with realAfterLogin set does the base version run, which
  // shows the status window and then reaches OpenMainMenu.
  void AfterLogin() override {
    ++logins;
    if (realAfterLogin) Tfrm_login::AfterLogin();
  }
  // Counted instead of opened, so a login leaves the login window itself in place and the test can
  // go on using it.
  void OpenMainMenu() override { ++menus; }
  // Counted so that the version-mismatch case can be seen without the test process ending.
  void Terminate() override { ++terminated; }
  bool realAfterLogin = false;
  int logins = 0, menus = 0, terminated = 0;
};

// Fills the boxes as the user types and presses Login.
void Login(TestLogin& w, const QString& user, const QString& password) {
  // Both boxes are cleared first because TypeText only adds keys, and several tests call Login
  // again on the same window.
  w.EditUser->clear();
  TypeText(w.EditUser, user);
  w.EditPassword->clear();
  TypeText(w.EditPassword, password);
  // Clicking the button takes the same path as Enter in the password box, which
  // EnterLogsInAndEscCloses checks separately.
  w.btn_ok->click();
}

// Reads from the same section that writeDefaults writes, so the test sees what a login saved to
// default.ini.
QString Ini(const QString& file, const QString& key) {
  return zsub::ReadIniValue(file, QStringLiteral("User Login Default"), key);
}
}  // namespace

// The defaults give an empty Server, a Port that is no number and a lower-case user ID, so each
// one's fallback or conversion shows in the checks below.
TEST(LoginWindow, ControlsCaptionsAndDefaults) {
  LoginEnv env;
  env.writeDefaults(QStringLiteral("Server=\r\nPort=abc\r\nUser ID=admin\r\n"));
  TestLogin w;
  EXPECT_EQ(w.windowTitle(), "Kelvora单机版");
  EXPECT_EQ(w.lblApplication->text(), "系统名称: ");
  EXPECT_EQ(w.lblApplicationName->text(), " Kelvora ");
  EXPECT_EQ(w.lblCompany->text(), "公司名称: ");
  EXPECT_EQ(w.lblCompanyName->text(), " Acme Trading");
  EXPECT_EQ(w.lblUser->text(), "用户编号");
  EXPECT_EQ(w.lblPassword->text(), "用户密码");
  EXPECT_EQ(w.btn_ok->text(), "登录");
  EXPECT_EQ(w.btn_close->text(), "关闭");
  EXPECT_EQ(w.StatusText(0), "Ver: " KV_VERSION);
  EXPECT_EQ(MLglobal().RptDateFormat(), "yyyy/mm/dd");

  EXPECT_TRUE(w.btn_ok->isDefault());
  EXPECT_EQ(w.EditPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w.ComboIP->isVisibleTo(&w));
  EXPECT_FALSE(w.ComboIP->isEnabled());
  EXPECT_EQ(w.ComboIP->count(), 2);
  EXPECT_EQ(w.ComboIP->currentText(), "Local PC");
  EXPECT_EQ(w.ComboIP->itemText(1), "Auto Connect Server");
  EXPECT_FALSE(w.ComboPort->isVisibleTo(&w));
  ASSERT_EQ(w.ComboPort->count(), 1);
  EXPECT_EQ(w.ComboPort->currentText(), env.port + " - Vantiro");
  EXPECT_EQ(w.ComboPort->currentIndex(), 0);  // "Port" not a number

  // Last user from default.ini; typing turns letters into capitals.
  EXPECT_EQ(w.EditUser->text(), "ADMIN");
  // The password box upper-cases as well, so "abc1" reads "ABC1"; that is why a login typed in
  // lower case later still matches.
  TypeText(w.EditPassword, "abc1");
  EXPECT_EQ(w.EditPassword->text(), "ABC1");

  // A known user puts the focus into the password box.
  w.show();
  // Without an active window and a pass through the event loop no widget holds focus, and
  // focusWidget would be null.
  QApplication::setActiveWindow(&w);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), w.EditPassword);
  EXPECT_LT(w.width(), 600);  // narrowed status bar: a small window, not the program windows' width
}

// With no default.ini there is no last user, so the focus stays in the user box instead of moving
// to the password box as above.
TEST(LoginWindow, FocusStartsInUserBoxWithoutDefaults) {
  LoginEnv env;
  TestLogin w;
  EXPECT_EQ(w.EditUser->text(), "");
  w.show();
  QApplication::setActiveWindow(&w);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), w.EditUser);
}

TEST(LoginWindow, EnterLogsInAndEscCloses) {
  LoginEnv env;
  Messages msgs;
  TestLogin w;
  w.show();
  QApplication::setActiveWindow(&w);
  TypeText(w.EditUser, "SUPERVISOR");
  TypeText(w.EditPassword, "SUPERVISOR");
  // Return in the password box logs in because btn_ok is the default button.
  PressKeyAt(w.EditPassword, Qt::Key_Return);
  EXPECT_EQ(w.logins, 1);
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();

  // The window is still open after the login because AfterLogin only counts; Escape in any box
  // then hides it.
  PressKeyAt(w.EditUser, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

TEST(LoginWindow, GoodLoginFillsSessionAndPointsModulesAtServer) {
  LoginEnv env;
  // Gives the user a level, section, type and flags that differ from the start values, so each one
  // copied into the session can be told apart.
  env.exec("update ML_USR set LEVELNO=90, SECTION='SALES', USERTYPENO='2', LOADALLRECORDOVERRIDE='Y', "
           "SHOWWHWARNING='Y' where USERID='ADMIN'");
  // With an empty company name, CompName takes the customer name from kvclientinfo.ini instead.
  env.exec("update ML_RCO set NAME=''");  // falls back to the customer name
  // Each module's connection is first pointed at the default port, so the checks further down
  // prove that the login rewrote all three to the program's own port.
  for (TdbOClientConnection* c : {env.zdm().client_connection, env.ac().client_connection, env.m1().client_connection})
    c->setEndpoint("127.0.0.1", TdbOClientConnection::DefaultPort);
  Messages msgs;
  TestLogin w;
  Login(w, "admin", "admin");  // both typed in lower case
  ASSERT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();
  EXPECT_EQ(w.logins, 1);

  const TMLglobal& g = MLglobal();
  EXPECT_EQ(g.UserCode(), "ADMIN");
  EXPECT_EQ(g.UserLevel(), 90);
  EXPECT_EQ(g.UserSection(), "SALES");
  EXPECT_EQ(g.UserTypeNo(), "2");
  EXPECT_TRUE(g.LoadAllRecordOverride());
  EXPECT_EQ(env.m1().ShowWHWarning, "Y");
  // "Local PC" is the chosen server, and it gives the session the address "localhost".
  EXPECT_EQ(g.ServerIp(), "localhost");
  EXPECT_EQ(g.ServerPort(), env.port);
  EXPECT_EQ(g.CompName(), "Acme Trading");
  EXPECT_EQ(g.CompAliasName(), "My Company");
  EXPECT_EQ(g.CompCur(), "CNY");
  EXPECT_EQ(g.CompFiscalMon(), 1);
  EXPECT_EQ(g.CompVersionNo(), KV_VERSION);
  EXPECT_TRUE(g.RptPrtCoName());
  EXPECT_EQ(env.m1().SessionLanguage, "C");
  // The work folder is the port's folder under the program folder, and the login creates it if it
  // does not exist.
  EXPECT_EQ(g.RptTempPath(), env.workFolder());
  EXPECT_EQ(g.RptOutputPath(), QDir(kvpaths::DataFolder()).filePath("reports"));  // none in the setup
  EXPECT_TRUE(QFileInfo(env.workFolder()).isDir());
  for (TdbOClientConnection* c : {env.zdm().client_connection, env.ac().client_connection, env.m1().client_connection}) {
    EXPECT_EQ(c->Server, "localhost");
    EXPECT_EQ(c->Port, env.port);
  }
  EXPECT_EQ(env.scalar("select SUCCESSLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 1);
  EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 0);

  // Per-port defaults and the workstation key.
  const QString ini = env.workFolder() + "/default.ini";
  // The login writes its choices back to the per-port default.ini: the server text, the port
  // combo's index 0 and the upper-cased user ID.
  EXPECT_EQ(Ini(ini, "Server"), "Local PC");
  EXPECT_EQ(Ini(ini, "Port"), "0");
  EXPECT_EQ(Ini(ini, "User ID"), "ADMIN");
  EXPECT_FALSE(g.WorkStationID().isEmpty());
  // The workstation ID is stored under its own key, which is how a later login on this window
  // keeps it while the session ID changes.
  EXPECT_EQ(Ini(ini, TLoginRules::WorkstationKey), g.WorkStationID());
  EXPECT_FALSE(g.SessionID().isEmpty());
  EXPECT_NE(g.SessionID(), g.WorkStationID());
  // After a success the password box is emptied, the button enabled again and no busy cursor is
  // left pushed.
  EXPECT_EQ(w.EditPassword->text(), "");
  EXPECT_TRUE(w.btn_ok->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The window takes another login: same workstation, a new session.
  const QString ws = g.WorkStationID(), session = g.SessionID();
  // A second login on the same window keeps the stored workstation ID, makes a new session ID and
  // counts one more success.
  Login(w, "ADMIN", "ADMIN");
  EXPECT_EQ(w.logins, 2);
  EXPECT_EQ(g.WorkStationID(), ws);
  EXPECT_NE(g.SessionID(), session);
  EXPECT_EQ(env.scalar("select SUCCESSLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 2);
}

TEST(LoginWindow, RefusedLoginsShowTheirMessageAndKeepTheWindow) {
  struct Case {
    const char* name;
    QString arrange;  // SQL run before the attempt
    QString defaults;  // default.ini lines
    QString user, password;
    QString message;
    // Only a wrong password for an existing user raises ADMIN's failure counter; the other cases
    // are refused before any password is checked, or touch another user ID.
    int failsAfter;  // ADMIN's counter afterwards
  } cases[] = {
      // The server answers both alike: nobody learns which user IDs exist.
      {"wrong password", "", "", "ADMIN", "WRONG", "1:错误:用户名或密码错误," + kContact, 1},
      {"unknown user", "", "", "NOBODY", "ADMIN", "1:错误:用户名或密码错误," + kContact, 0},
      {"cancelled user", "update ML_USR set STATUS='X' where USERID='ADMIN'", "", "ADMIN", "ADMIN",
       "1:错误:无效的用户名," + kContact, 0},
      {"database of another port", "update SETUP set DBOPORT='1234'", "", "ADMIN", "ADMIN",
       "1:端口错误: 本程序使用端口 %PORT%, 数据库要求端口 1234," + kContact, 0},
      {"no set-up row", "delete from SETUP", "", "ADMIN", "ADMIN", "1:您的系统数据库出现严重错误," + kContact, 0},
      // An address from default.ini is used although the choice box is
      // hidden; nothing listens there.
      {"server not running", "", "Server=127.0.0.2\r\n", "ADMIN", "ADMIN",
       "1:错误:链接数据库失败,可能是服务器程序没有打开!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginEnv env;
    // The arranging SQL runs before the window is built, so the window reads the changed setup
    // from the start.
    if (!c.arrange.isEmpty()) env.exec(c.arrange);
    if (!c.defaults.isEmpty()) env.writeDefaults(c.defaults);
    Messages msgs;
    TestLogin w;
    w.show();
    QApplication::setActiveWindow(&w);
    Login(w, c.user, c.password);
    // The port is chosen at random, so the expected text gets it substituted before the whole list
    // is compared: exactly one message.
    EXPECT_EQ(msgs.shown, QStringList{QString(c.message).replace("%PORT%", env.port)});
    EXPECT_EQ(w.logins, 0);
    // An empty user code shows that a refused login put nothing of the user into the session.
    EXPECT_EQ(MLglobal().UserCode(), "");
    EXPECT_EQ(w.EditPassword->text(), "");
    EXPECT_TRUE(w.btn_ok->isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), c.failsAfter);
  }
}

TEST(LoginWindow, WrongPasswordStampsTheFailureAndFocusesThePassword) {
  LoginEnv env;
  Messages msgs;
  TestLogin w;
  w.show();
  QApplication::setActiveWindow(&w);
  Login(w, "ADMIN", "WRONG");
  // A failed try is stamped too: status "Fail" and a time equal to today's midnight, so only the
  // date is stored.
  EXPECT_EQ(env.scalar("select LASTLOGINSTATUS from ML_USR where USERID='ADMIN'").toString(), "Fail");
  EXPECT_EQ(env.scalar("select LASTLOGINTIME from ML_USR where USERID='ADMIN'").toDateTime(),
            QDateTime(QDate::currentDate(), QTime(0, 0)));
  // After a wrong password the focus goes back to the password box for the next try.
  EXPECT_EQ(QApplication::focusWidget(), w.EditPassword);
}

TEST(LoginWindow, FailedLoginLimit) {
  LoginEnv env;
  Messages msgs;
  TestLogin w;
  // Limit 3: the third failure locks, after which even the right password is refused.
  env.exec("update SETUP set USERLOGINMAXTRY=3");
  env.exec("update ML_USR set FAILLOGINCOUNT=2 where USERID='ADMIN'");
  // The counter goes from 2 to 3 and reaches the limit, yet this try still gets the wrong-password
  // message; only the next try, with the right password, gets the locked message.
  Login(w, "ADMIN", "WRONG");
  Login(w, "ADMIN", "ADMIN");
  EXPECT_EQ(msgs.shown, (QStringList{"1:错误:用户名或密码错误," + kContact, "1:错误:该用户已经被锁定," + kContact}));
  EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 3);
  EXPECT_EQ(w.logins, 0);

  // Limit 0 never locks; a good login leaves the failures counted.
  msgs.shown.clear();
  // A limit of 0 turns locking off, so even 50 failures let the right password in.
  env.exec("update SETUP set USERLOGINMAXTRY=0");
  env.exec("update ML_USR set FAILLOGINCOUNT=50 where USERID='ADMIN'");
  Login(w, "ADMIN", "ADMIN");
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();
  EXPECT_EQ(w.logins, 1);
  // A good login does not clear the counter; it stays at 50 until a Reset in the status window.
  EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 50);
}

// A login too soon after a failed one is told to wait; the server did not
// check its password, so it counts as no try and the user logs in later.
TEST(LoginWindow, LoginTooSoonAfterAFailureIsToldToWait) {
  // Both login delays are set to one minute, so after one failure the server turns away any try
  // within that minute.
  LoginEnv env({}, [](KvServerOptions& o) { o.loginDelayMs = o.loginDelayMaxMs = 60000; });
  Messages msgs;
  TestLogin w;
  w.show();
  QApplication::setActiveWindow(&w);
  Login(w, "ADMIN", "WRONG");
  Login(w, "ADMIN", "ADMIN");
  // Exactly two messages: the failure itself and the request to wait.
  ASSERT_EQ(msgs.shown.size(), 2);
  EXPECT_EQ(msgs.shown[0], "1:错误:用户名或密码错误," + kContact);
  // What is left of the minute (the machine may be slow).
  EXPECT_TRUE(QRegularExpression("^1:错误:登录失败次数过多,请 (5\\d|60) 秒后再试!$").match(msgs.shown[1]).hasMatch())
      << msgs.shown[1].toStdString();
  EXPECT_EQ(w.logins, 0);
  EXPECT_EQ(QApplication::focusWidget(), w.EditPassword);
  // The counter stays at 1 because the turned-away try was never checked.
  EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 1);
  EXPECT_EQ(env.loginOutcome("ADMIN", "ADMIN"), "");  // still waiting: answered 429, no outcome
}

TEST(LoginWindow, TestingServerAdmitsOnlyTestAndSupervisor) {
  LoginEnv env;
  MLglobal().setServerTesting("127.0.0.1");
  // TEST is given no password, so it can only pass the testing rule and fail on the password check
  // after it.
  env.exec("insert into ML_USR (USERID, NAME, SECTION, LEVELNO, FAILLOGINCOUNT, SUCCESSLOGINCOUNT, STATUS) "
           "values ('TEST', 'Tester', 'ADMIN', 1, 0, 0, 'O')");
  // Through default.ini's address the session is on the testing server.
  env.writeDefaults("Server=127.0.0.1\r\n");
  {
    Messages msgs;
    TestLogin w;
    // The address from default.ini is selected in the hidden combo box, and it takes the place of
    // "Local PC".
    EXPECT_EQ(w.ComboIP->currentText(), "127.0.0.1");
    Login(w, "ADMIN", "ADMIN");
    // ADMIN is turned away before the password is checked, which is why the failure counter stays
    // at 0.
    EXPECT_EQ(msgs.shown, QStringList{"1:在测试服务器中，只能用Test/Supervisor 用户," + kContact});
    EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 0);
    Login(w, "SUPERVISOR", "SUPERVISOR");
    EXPECT_EQ(w.logins, 1);
    // The session keeps the address that was typed, not "localhost".
    EXPECT_EQ(MLglobal().ServerIp(), "127.0.0.1");
    // TEST passes the testing-server rule and meets the next check (no password set).
    Login(w, "TEST", "X");
    EXPECT_EQ(msgs.shown.last(), "1:错误:用户名或密码错误," + kContact);
  }
  // "Local PC" is another text: everybody may log in.
  env.writeDefaults("Server=Local PC\r\n");
  Messages msgs;
  TestLogin w;
  Login(w, "ADMIN", "ADMIN");
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();
  EXPECT_EQ(w.logins, 1);
}

// 0.0.1 differs from the program's version, so the window ends the program instead of logging in.
TEST(LoginWindow, VersionMismatchEndsTheProgram) {
  LoginEnv env;
  env.exec("update SETUP set VERSIONNO='0.0.1'");
  Messages msgs;
  TestLogin w;
  Login(w, "ADMIN", "ADMIN");
  EXPECT_EQ(w.terminated, 1);
  EXPECT_EQ(w.logins, 0);
  ASSERT_EQ(msgs.shown.size(), 1);
  // No success is counted, so the version check comes before the login is recorded.
  EXPECT_EQ(env.scalar("select SUCCESSLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 0);
}

TEST(LoginStatusWindow, ShowsHistoryResetsAndRecordsTheLogin) {
  LoginEnv env;
  Messages msgs;
  TestLogin w;
  // The base AfterLogin runs here, so a good login opens the status window as a modal dialog.
  w.realAfterLogin = true;
  // This failure is the history the window shows: today's date, "Fail" and a count of 1.
  Login(w, "ADMIN", "WRONG");  // the previous login, as the window will show it

  QStringList captions, values;
  bool readOnly = true, stayedAfterEsc = false;
  int failsAfterEsc = -1;
  // Armed before Login because the status window's modal loop blocks inside Login; the timer looks
  // for the modal window every 5 ms and runs once.
  OnNextModal([&](QWidget* top) {
    auto* s = qobject_cast<Tfrm_zlogin2*>(top);
    ASSERT_NE(s, nullptr);
    captions = QStringList{s->DesignCaption(),          s->lblUserID->text(),         s->lblLastLoginTime->text(),
                           s->lblLastLoginStatus->text(), s->lblFailLoginCount->text(), s->lblSuccessLoginCount->text(),
                           s->btn_ok->text(),         s->btn_reset->text(),         s->btn_reset->toolTip()};
    values = QStringList{s->edtUserID->text(), s->edtLastLoginTime->text(), s->edtLastLoginStatus->text(),
                         s->edtFailLoginCount->text(), s->edtSuccessLoginCount->text()};
    for (QLineEdit* e : {s->edtUserID, s->edtLastLoginTime, s->edtLastLoginStatus, s->edtFailLoginCount,
                         s->edtSuccessLoginCount})
      readOnly = readOnly && e->isReadOnly();
    // Escape triggers Reset rather than closing: the window stays open and the shown failure count
    // drops to 0.
    PressKeyAt(s->btn_ok, Qt::Key_Escape);  // Esc is Reset
    stayedAfterEsc = s->isVisible();
    failsAfterEsc = s->edtFailLoginCount->text().toInt();
    // OK records this login and closes the window, after which the main menu opens.
    s->btn_ok->click();
  });
  Login(w, "ADMIN", "ADMIN");

  EXPECT_EQ(captions, (QStringList{"User Login Status", "用户编号", "最后登录日期", "最后登录状态", "登录失败次数",
                                   "登录成功次数", "确定", "Reset", "Reset Login Fail Counter"}));
  // The success count already reads 1, so this login is counted before the window shows it.
  EXPECT_EQ(values, (QStringList{"ADMIN", QDate::currentDate().toString("yyyy/MM/dd"), "Fail", "1", "1"}));
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(stayedAfterEsc);
  EXPECT_EQ(failsAfterEsc, 0);
  EXPECT_EQ(env.scalar("select FAILLOGINCOUNT from ML_USR where USERID='ADMIN'").toInt(), 0);
  EXPECT_EQ(env.scalar("select LASTLOGINSTATUS from ML_USR where USERID='ADMIN'").toString(), "Success");
  // The stamp is later than one second before today's midnight, so it falls on today.
  EXPECT_GT(env.scalar("select LASTLOGINTIME from ML_USR where USERID='ADMIN'").toDateTime(),
            QDateTime(QDate::currentDate(), QTime(0, 0)).addSecs(-1));
  EXPECT_EQ(w.menus, 1);  // then the main menu
  // The one message is the wrong-password refusal from before; neither Reset nor OK shows one.
  EXPECT_TRUE(msgs.shown.size() == 1) << msgs.shown.join('\n').toStdString();
}

TEST(LoginStatusWindow, EnglishSessionAndClosingWithoutOk) {
  LoginEnv env;
  // Language "E" gives the status window English captions instead of the Chinese ones.
  env.exec("update SETUP set LANGUAGEID='E'");
  Messages msgs;
  TestLogin w;
  w.realAfterLogin = true;
  QStringList captions;
  OnNextModal([&](QWidget* top) {
    auto* s = qobject_cast<Tfrm_zlogin2*>(top);
    ASSERT_NE(s, nullptr);
    captions = QStringList{s->lblUserID->text(), s->lblLastLoginTime->text(), s->btn_ok->text()};
    s->close();  // closed without OK: the last login is not recorded
  });
  Login(w, "ADMIN", "ADMIN");
  EXPECT_EQ(captions, (QStringList{"User ID", "Last Login Date", "OK"}));
  // Closing without OK leaves the last-login status unset, yet the main menu still opens.
  EXPECT_TRUE(env.scalar("select LASTLOGINSTATUS from ML_USR where USERID='ADMIN'").isNull());
  EXPECT_EQ(w.menus, 1);
}

TEST(LoginWindow, DatesIgnoreTheLocale) {
  // The program writes and reads dates in its own fixed forms, so a locale
  // such as German (13.12.26) or Swedish (2026-12-13) changes nothing.
  const QLocale before;
  // Each locale is made the default before the dates are formatted and before a new login window
  // is built.
  for (const QLocale& l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden)}) {
    QLocale::setDefault(l);
    const QDate d(2026, 12, 3);
    // A quoted date is always month/day/year: 3 December 2026 gives '12/03/2026'.
    EXPECT_EQ(zsub::QuoteDate(d), "'12/03/2026'");
    // The session date is always year/month/day, whatever the default locale.
    EXPECT_EQ(kvforms::FormatSessionDate(QDateTime(d, QTime(9, 5)), QString()), "2026/12/03");
    std::unique_ptr<QWidget> w(CreateLoginWindow());
    EXPECT_NE(w, nullptr);
  }
  // The previous default locale is restored so that tests run afterwards see the locale they
  // started with.
  QLocale::setDefault(before);
}
