/*
 * Tests user maintenance: the rules TUserRules installs on the user dataset, the database tool's
 * unlock command, the Tfrm_zusrdtl entry window, password setting over the server, and the user
 * list opened from the launcher. Login outcomes are checked with KvWireClient Login requests, sent
 * either to a server started over a bare KvTestDb or to the session's own server. The tests rely
 * on the seeded users SUPERVISOR and ADMIN logging in with their own IDs as passwords. Each test
 * builds its rows with SQL, then checks the table or the login outcome, so one refused action must
 * leave both unchanged.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QProcess>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zusrdtl.h"
#include "admin/zusr_rules.h"
#include "data/client/dbclient.h"
#include "data/server/zserver.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/zlstcomp.h"
#include "shell/zlauncher.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Reopens the session's shared user dataset with a new filter, closing it first so the filter
// applies. The filter 1=2 selects no rows and is used before appending.
TdbOClientDataset& OpenUsers(KvTestSession& s, const QString& filter) {
  TdbOClientDataset& usr = *s.zdm().cds_user;
  usr.Close();
  usr.FunctionCode = "SQL";
  usr.Filter = filter;
  EXPECT_TRUE(usr.Open());
  return usr;
}

// The message of the UserError `action` throws; empty when it throws none.
QString Refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return {};
}

}  // namespace

// The framework's user dataset: a new user gets the defaults, names an active
// equivalent and is stamped.
TEST(UserRules, NewUserStartsWithDefaultsAndIsStamped) {
  KvTestSession s;
  TdbOClientDataset& usr = OpenUsers(s, "1=2");
  usr.Append();
  // These values are set on Append, before any field is typed.
  EXPECT_EQ(usr.AsInteger("LEVELNO"), 0);
  EXPECT_EQ(usr.AsInteger("FAILLOGINCOUNT"), 0);
  EXPECT_EQ(usr.AsInteger("SUCCESSLOGINCOUNT"), 0);
  for (const char* flag : {"LOADALLRECORDOVERRIDE", "AUTOCALCULATEOVERRIDE", "AUTODISPLAYOVERRIDE"})
    EXPECT_EQ(usr.AsString(flag), "N") << flag;
  EXPECT_EQ(usr.AsString("USERTYPENO"), "0");
  EXPECT_EQ(usr.AsString("STATUS"), "O");
  usr.SetFieldValue("USERID", "CLERK1");
  // ADMIN is an active user, so the equivalent is accepted.
  usr.SetFieldValue("EQUALUSERID", "ADMIN");
  usr.Post();
  const QList<QVariantList> row =
      s.rows("select STATUS, LEVELNO, EQUALUSERID, FIRSTSTAFF, LASTSTAFF, LASTUPDATE from ML_USR where USERID='CLERK1'");
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(row[0][0].toString(), "O");
  EXPECT_EQ(row[0][1].toInt(), 0);
  EXPECT_EQ(row[0][2].toString(), "ADMIN");
  EXPECT_EQ(row[0][3].toString(), "SUPERVISOR");
  EXPECT_EQ(row[0][4].toString(), "SUPERVISOR");
  // LASTUPDATE is stamped on post.
  EXPECT_TRUE(row[0][5].toDateTime().isValid());
}

// Every refusal leaves the table as it was.
TEST(UserRules, RefusedSavesAndDeletes) {
  KvTestSession s;
  // GONE has status X and serves as the inactive equivalent; CLERK is active.
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('GONE', 'Left', 'X')");
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  const QString notFound = "Input Field: 'EqualUserID' value not found, try again!";
  struct Case {
    const char* what;
    TUserRules::Kind kind;
    const char* filter;  // the rows the dataset holds
    std::function<void(TdbOClientDataset&)> action;
    QString message;
  };
  // The two kinds differ only in deletes here: the framework kind protects SUPERVISOR, the
  // application kind SUPERVISOR and ADMIN.
  const auto framework = TUserRules::Kind::Framework, application = TUserRules::Kind::Application;
  const std::vector<Case> cases = {
      {"new ID that exists", framework, "1=2",
       [](TdbOClientDataset& u) {
         u.Append();
         u.SetFieldValue("USERID", "ADMIN");
         u.Post();
       },
       "Input Field: 'UserID' value already exists, try again!"},
      {"inactive equivalent", framework, "USERID='CLERK'",
       [](TdbOClientDataset& u) {
         u.Edit();
         u.SetFieldValue("EQUALUSERID", "GONE");
         u.Post();
       },
       notFound},
      {"missing equivalent", framework, "1=2",
       [](TdbOClientDataset& u) {
         u.Append();
         u.SetFieldValue("USERID", "NEW1");
         u.SetFieldValue("EQUALUSERID", "NOBODY");
         u.Post();
       },
       notFound},
      {"renamed user", framework, "USERID='CLERK'",
       [](TdbOClientDataset& u) {
         u.Edit();
         u.SetFieldValue("USERID", "CLERK2");
         u.Post();
       },
       "Input Field: 'UserID' cannot be changed!"},
      {"delete SUPERVISOR", framework, "USERID='SUPERVISOR'",
       [](TdbOClientDataset& u) {
         u.Delete();
       },
       "SUPERVISOR cannot be deleted!"},
      {"application: delete SUPERVISOR", application, "USERID='SUPERVISOR'",
       [](TdbOClientDataset& u) {
         u.Delete();
       },
       "SUPERVISOR or ADMIN cannot be deleted!"},
      {"application: delete ADMIN", application, "USERID='ADMIN'",
       [](TdbOClientDataset& u) {
         u.Delete();
       },
       "SUPERVISOR or ADMIN cannot be deleted!"},
  };
  // list() joins every user and equivalent into one string, so one comparison covers the whole
  // table before and after each case.
  const QString before = "select list(USERID || ':' || coalesce(EQUALUSERID, '-'), ',') from "
                         "(select USERID, EQUALUSERID from ML_USR order by USERID)";
  const QString table = s.scalar(before).toString();
  for (const Case& c : cases) {
    TdbOClientDataset& usr = OpenUsers(s, c.filter);
    // Installs the rules of the case's kind on the freshly opened dataset before the action runs.
    TUserRules::Install(usr, KvContext{s.zdm().client_connection, &s.global(), nullptr}, c.kind);
    EXPECT_EQ(Refusal([&] { c.action(usr); }), c.message) << c.what;
    EXPECT_EQ(s.scalar(before).toString(), table) << c.what;
  }
}

// ADMIN is the framework dataset's to delete; the equivalent may be cleared.
TEST(UserRules, FrameworkDeletesAdminAndAcceptsAnEmptyEquivalent) {
  KvTestSession s;
  // SUPERVISOR is made to name ADMIN, so clearing that equivalent is tested before ADMIN is
  // deleted.
  s.exec("update ML_USR set EQUALUSERID = 'ADMIN' where USERID = 'SUPERVISOR'");
  TdbOClientDataset& usr = OpenUsers(s, "USERID='SUPERVISOR'");
  usr.Edit();
  usr.SetFieldValue("EQUALUSERID", QString());
  usr.Post();
  // With the framework kind, deleting ADMIN is allowed.
  OpenUsers(s, "USERID='ADMIN'").Delete();
  EXPECT_EQ(s.scalar("select count(*) from ML_USR where USERID = 'ADMIN'").toInt(), 0);
  EXPECT_EQ(s.scalar("select coalesce(EQUALUSERID, '') from ML_USR where USERID = 'SUPERVISOR'").toString(), "");
}

namespace {

struct CliRun {
  // Stays -1 when the tool does not finish in time or does not exit normally.
  int exitCode = -1;
  QString out;  // stdout and stderr together
};

// Runs the built kelvora-db on the database; `password` null leaves
// KELVORA_NEW_PASSWORD unset.
CliRun RunDbTool(const KvTestDb& db, const QStringList& args, const char* password) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Removed first, so a value in the test's own environment cannot reach the case with no
  // password.
  env.remove("KELVORA_NEW_PASSWORD");
  if (password) env.insert("KELVORA_NEW_PASSWORD", QString::fromUtf8(password));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KV_TEST_BUILD_DIR "/kelvora-db"), QStringList{"-d", db.databaseFile()} + args);
  // After 60 seconds without finishing, the default CliRun is returned: exit code -1 and no
  // output.
  if (!p.waitForFinished(60000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The login outcome of `user` with `password` on a server over the database.
QString LoginOutcome(KvTestDb& db, const QString& user, const QString& password) {
  // A separate server over the bare database, because these tests have no session.
  KvServerOptions opt = TestServerOptions(db);
  Tfrm_server server;
  Tfrm_server::StartError why;
  QString err;
  // A start failure is returned as text, so the assertion message shows why.
  if (!server.Start(opt, &why, &err)) return "server: " + err;
  KvWireClient client;
  client.setEndpoint("127.0.0.1", server.Port(), db.secret());
  client.setCertificate(db.certificate());
  return client.request(QJsonObject{{"function", "Login"}, {"user", user}, {"password", password}})
      .value("outcome")
      .toString();
}

}  // namespace

// A user locked by failed logins is freed from the command line and logs in
// with the new password; the password is never echoed.
TEST(UnlockCommand, FreesALockedUserWithTheNewPassword) {
  KvTestDb db;
  // With at most 3 tries and a fail count of 3, ADMIN is locked before the tool runs.
  db.ownerExec("update SETUP set USERLOGINMAXTRY = 3");
  db.ownerExec("update ML_USR set FAILLOGINCOUNT = 3 where USERID = 'ADMIN'");
  ASSERT_EQ(LoginOutcome(db, "ADMIN", "ADMIN"), "LOCKED");

  // The user is given in lower case and the password padded with spaces; both are accepted.
  const CliRun run = RunDbTool(db, {"--unlock", "admin"}, "  Sesame9 ");
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
  // The output is searched for the password in any case.
  EXPECT_FALSE(run.out.contains("Sesame9", Qt::CaseInsensitive)) << run.out.toStdString();
  // The old password is refused and the new one accepted, so the password was replaced and the
  // lock lifted.
  EXPECT_EQ(LoginOutcome(db, "ADMIN", "ADMIN"), "BADPASSWORD");
  EXPECT_EQ(LoginOutcome(db, "ADMIN", "SESAME9"), "OK");
}

TEST(UnlockCommand, RefusesAMissingUserOrPasswordAndChangesNothing) {
  KvTestDb db;
  db.ownerExec("update SETUP set USERLOGINMAXTRY = 2");
  db.ownerExec("update ML_USR set FAILLOGINCOUNT = 2 where USERID = 'SUPERVISOR'");
  struct Case {
    const char* user;
    const char* password;
    int exitCode;
    const char* says;
  } cases[] = {
      {"SUPERVISOR", nullptr, 6, "KELVORA_NEW_PASSWORD"},
      {"SUPERVISOR", "   ", 6, "KELVORA_NEW_PASSWORD"},
      {"NOBODY", "Secret1", 7, "NOBODY does not exist"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunDbTool(db, {"--unlock", c.user}, c.password);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.user << ": " << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(c.says)) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Secret1")) << run.out.toStdString();
  }
  // Still locked: the counter is untouched.
  EXPECT_EQ(LoginOutcome(db, "SUPERVISOR", "SUPERVISOR"), "LOCKED");
}

// ---- the entry window ----

namespace {

// Kind 2 messages go to asked and all others to shown; every message is answered Yes.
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

TDtlHandOver UserHandOver(Tdostatus status, const QVariant& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZUSRMAS";
  h.DocID = "ZUSRDTL";
  h.Status = status;
  h.KeyFieldName = "USERID";
  h.KeyValue = key;
  h.Caption = "User Maintenance ";
  return h;
}

// The login outcome through the test session's server.
QString LoginThrough(KvTestSession& s, const QString& user, const QString& password) {
  KvWireClient client;
  client.setEndpoint("127.0.0.1", s.server().port(), s.server().db().secret());
  client.setCertificate(s.server().db().certificate());
  return client.request(QJsonObject{{"function", "Login"}, {"user", user}, {"password", password}})
      .value("outcome")
      .toString();
}

}  // namespace

// A new user typed in: the defaults are kept, the password box goes through
// the server's hashing and the user can log in with it.
TEST(UserEntryWindow, NewUserWithPasswordLogsIn) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(UserHandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zusrdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cbo_usertypeno->currentText(), "0");
  // The status box starts unticked, and the saved row's status is O.
  EXPECT_FALSE(w->chk_status->isChecked());
  EXPECT_TRUE(w->chk_autodisplay->isHidden());
  EXPECT_EQ(w->edt_password->echoMode(), QLineEdit::Password);
  const int result = ExecuteWith(host, [&] {
    Type(w->edt_userid, "clerk9");
    Type(w->edt_name, "Clerk Nine");
    Type(w->edt_levelno, "90");
    Type(w->edt_password, "open7");
    // The password box upper-cases as it is typed.
    EXPECT_EQ(w->edt_password->text(), "OPEN7");
    host.btn_ok->click();
  });
  EXPECT_EQ(result, 1) << ui.shown.join("|").toStdString();
  const QList<QVariantList> row = s.rows(
      "select NAME, LEVELNO, STATUS, FAILLOGINCOUNT, LOADALLRECORDOVERRIDE, USERPASSWORD from ML_USR where USERID='CLERK9'");
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(row[0][0].toString(), "Clerk Nine");
  EXPECT_EQ(row[0][1].toInt(), 90);
  EXPECT_EQ(row[0][2].toString(), "O");
  EXPECT_EQ(row[0][3].toInt(), 0);
  EXPECT_EQ(row[0][4].toString(), "N");
  // The password is set by a separate server request, so USERPASSWORD in ML_USR stays null.
  EXPECT_TRUE(row[0][5].isNull());  // the hash never sits in the visible row
  // The login succeeds with the lower-case password as typed.
  EXPECT_EQ(LoginThrough(s, "CLERK9", "open7"), "OK");
}

// A level is typed whole: "150" is not cut to 15 but refused by name.
TEST(UserEntryWindow, LevelAboveNinetyNineIsRefusedWhole) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(UserHandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zusrdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  QString typed;
  const int result = ExecuteWith(host, [&] {
    Type(w->edt_userid, "clerk8");
    w->edt_levelno->clear();
    // The letter is dropped as it is typed, leaving 150. That is kept whole and refused, not cut
    // to fit.
    Type(w->edt_levelno, "15o0");
    typed = w->edt_levelno->text();
    host.btn_ok->click();
    // Closes the host with 2 after the refusal, so ExecuteWith returns; a result of 2 shows no
    // save closed it.
    host.done(2);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(typed, "150");
  EXPECT_EQ(ui.shown, QStringList{"User Level 必须在 0 到 99 之间!"});
  EXPECT_EQ(s.scalar("select count(*) from ML_USR where USERID='CLERK8'").toInt(), 0);
}

// Editing: the ID stays, an inactive equivalent is refused with the window
// open, the fail counter set to 0 unlocks, and a blank password box keeps the
// password.
TEST(UserEntryWindow, EditUnlocksAndKeepsTheBlankPassword) {
  KvTestSession s;
  Ui ui;
  s.exec("update SETUP set USERLOGINMAXTRY = 3");
  s.exec("update ML_USR set FAILLOGINCOUNT = 3 where USERID = 'ADMIN'");
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('GONE', 'Left', 'X')");
  // ADMIN is locked before the window opens.
  ASSERT_EQ(LoginThrough(s, "ADMIN", "ADMIN"), "LOCKED");
  Tfrm_zdtl host;
  host.Prepare(UserHandOver(Tdostatus::doEdit, "ADMIN"));
  auto* w = qobject_cast<Tfrm_zusrdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->edt_userid->isReadOnly() || !w->edt_userid->isEnabled());
  // The spin box shows the stored fail count of 3.
  EXPECT_EQ(w->spn_faillogincount->value(), 3);
  bool openAfterRefusal = false;
  const int result = ExecuteWith(host, [&] {
    // The lower-case gone matches the inactive GONE and is refused, and the host stays open for
    // another try.
    Type(w->edt_equaluserid, "gone");
    host.btn_ok->click();
    openAfterRefusal = host.isVisible();
    // Selecting all makes the next typing replace the refused ID.
    w->edt_equaluserid->selectAll();
    Type(w->edt_equaluserid, "SUPERVISOR");
    // A fail count of 0 is what unlocks ADMIN.
    w->spn_faillogincount->setValue(0);
    host.btn_ok->click();
  });
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(result, 1);
  // Only the one refusal was shown, and the second OK click saved without any message.
  EXPECT_EQ(ui.shown, QStringList{"Input Field: 'EqualUserID' value not found, try again!"});
  EXPECT_EQ(s.scalar("select EQUALUSERID from ML_USR where USERID='ADMIN'").toString(), "SUPERVISOR");
  // The password box was left blank, so ADMIN keeps the password ADMIN and, unlocked, logs in.
  EXPECT_EQ(LoginThrough(s, "ADMIN", "ADMIN"), "OK");
}

// The low-stock warning after login and the floor are the user's settings of
// this window: shown, ticked and cleared again.
TEST(UserEntryWindow, LowStockWarningAndFloorAreEdited) {
  KvTestSession s;
  Ui ui;
  // The first pass ticks the box and types a floor; the second unticks it and must keep the saved
  // floor.
  for (const bool warn : {true, false}) {
    SCOPED_TRACE(warn);
    Tfrm_zdtl host;
    host.Prepare(UserHandOver(Tdostatus::doEdit, "ADMIN"));
    auto* w = qobject_cast<Tfrm_zusrdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->chk_showwhwarning->isChecked(), !warn);  // the seed's "N", then the "Y" saved
    EXPECT_EQ(w->edt_floor->text(), warn ? "" : "3F East");
    const int result = ExecuteWith(host, [&] {
      EXPECT_TRUE(w->chk_showwhwarning->isEnabled());
      w->chk_showwhwarning->setChecked(warn);
      if (warn) Type(w->edt_floor, "3F East");
      host.btn_ok->click();
    });
    EXPECT_EQ(result, 1) << ui.shown.join("|").toStdString();
    const QList<QVariantList> row = s.rows("select SHOWWHWARNING, FLOOR from ML_USR where USERID='ADMIN'");
    EXPECT_EQ(row[0][0].toString(), warn ? "Y" : "N");
    EXPECT_EQ(row[0][1].toString(), "3F East");
  }
}

// Setting a password without the old one is for those who may maintain users.
TEST(UserEntryWindow, OnlyUserMaintainersSetPasswords) {
  KvTestSession s;
  // A level-0 user who is expected not to maintain users.
  s.exec("insert into ML_USR (USERID, NAME, STATUS, LEVELNO) values ('CLERK', 'Clerk', 'O', 0)");
  KvWireClient admin, clerk;
  for (KvWireClient* c : {&admin, &clerk}) {
    c->setEndpoint("127.0.0.1", s.server().port(), s.server().db().secret());
    c->setCertificate(s.server().db().certificate());
  }
  // A successful login is expected to return a non-empty value.
  ASSERT_FALSE(LoginAs(admin, "SUPERVISOR", "SUPERVISOR").isEmpty());
  // The clerk logs in with a password the maintainer gave.
  auto set = [](KvWireClient& c, const QString& user, const QString& pw) {
    return c.request(QJsonObject{{"function", "SetPassword"}, {"user", user}, {"newPassword", pw}})
        .value("outcome")
        .toString();
  };
  // A blank password is refused as EMPTY and an unknown user as NOUSER.
  EXPECT_EQ(set(admin, "CLERK", "  "), "EMPTY");
  EXPECT_EQ(set(admin, "NOBODY", "x1"), "NOUSER");
  EXPECT_EQ(set(admin, "CLERK", "x1"), "OK");
  ASSERT_FALSE(LoginAs(clerk, "CLERK", "X1").isEmpty());
  // The clerk is denied setting another user's password.
  EXPECT_EQ(set(clerk, "SUPERVISOR", "taken"), "DENIED");
  // The denied request left SUPERVISOR's password unchanged.
  EXPECT_EQ(LoginThrough(s, "SUPERVISOR", "SUPERVISOR"), "OK");
}

// From the menu: the user list shows the users and offers the User List report,
// with New allowed.
TEST(UserList, OpensFromTheLauncherWithTheReport) {
  KvTestSession s;
  Ui ui;
  bool opened = false;
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    Tfrm_zlst w(comp);
    TdbOClientDataset* m = comp->MasterData->DataSet;
    // Two records: the seeded SUPERVISOR and ADMIN.
    EXPECT_EQ(m->RecordCount(), 2);
    EXPECT_TRUE(w.btn_report->isEnabled());
    EXPECT_TRUE(w.btn_new->isEnabled());
    return 0;
  });
  LaunchProgram("ZUSRMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
}
