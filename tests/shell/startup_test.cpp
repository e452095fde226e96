#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "CommonPgm/zsub_ui.h"
#include "data/zdm_master.h"
#include "finance/dm_masterac.h"
#include "kvtest.h"
#include "shell/kvsession.h"
#include "shell/startup.h"
#include "shell/zlogin_rules.h"
#include "zlogin_support.h"
#include "trading/dm_master1.h"

namespace {

// A program folder of its own, with an optional client information file.
struct ProgramFolder {
  QTemporaryDir dir;
  QByteArray oldHome = qgetenv("KELVORA_HOME");
  explicit ProgramFolder(const QString& clientInfo = {}) {
    qputenv("KELVORA_HOME", dir.path().toUtf8());
    qputenv("KELVORA_INSTANCE", ("kelvora-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
    if (!clientInfo.isNull()) {
      QFile f(dir.path() + "/kvclientinfo.ini");
      f.open(QIODevice::WriteOnly);
      f.write(clientInfo.toUtf8());
    }
  }
  ~ProgramFolder() {
    qputenv("KELVORA_HOME", oldHome);
    qunsetenv("KELVORA_INSTANCE");
  }
};

// A free four-digit loopback port (the port label carries four digits).
quint16 FreeFourDigitPort() {
  for (quint16 p = 7400; p < 7700; ++p) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, p)) return p;
  }
  return 0;
}

// What a successful Prepare leaves with the application, removed again.
void DropPrepared(QWidget* login) {
  if (login) {
    QObject::disconnect(login, &QObject::destroyed, nullptr, nullptr);
    delete login;
  }
  QList<QPointer<QObject>> prepared;
  for (QObject* o : QCoreApplication::instance()->children())
    if (qobject_cast<Tdm_master1*>(o) || qobject_cast<Tdm_masterac*>(o) || qobject_cast<Tfrm_server*>(o) ||
        qobject_cast<Tzdm_master*>(o))
      prepared << o;
  for (const QPointer<QObject>& o : prepared) delete o.data();
}

}  // namespace

TEST(Startup, PortLabelFromClientInfo) {
  const struct {
    QString ini;
    QString label;
  } cases[] = {
      {QString(), "5001 - Vantiro"},                 // no file
      {"[SYS]\nCUSTNAME=X\n", "5001 - Vantiro"},     // no key
      {"[SYS]\nSRVPORT=\n", "5001 - Vantiro"},       // empty
      {"[SYS]\nSRVPORT=6001\n", "6001 - Vantiro"},
      {"[SYS]\nSRVPORT=  6001  \n", "6001 - Vantiro"},
  };
  for (const auto& c : cases) {
    ProgramFolder pf(c.ini);
    Tzdm_master m;
    EXPECT_EQ(m.ServerPortLabel, c.label) << c.ini.toStdString();
  }
}

TEST(Startup, FailuresShowTheirMessageAndEndBeforeAnyWindow) {
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
    shown << t;
    return 0;
  });
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  QWidget* login = nullptr;

  {  // No database file beside the program.
    ProgramFolder pf;
    EXPECT_EQ(startup::Prepare(*app, &login), startup::NoDatabase);
    EXPECT_EQ(login, nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "错误:数据库文件不存在,系统无法启动! 错误路径:" + pf.dir.path() + "/data/8001VANTIRO.DKV");
    EXPECT_EQ(Tzdm_master::Instance(), nullptr);  // nothing left behind
  }
  // The port is taken by someone else: the whole port of the label is used,
  // four digits or five.
  for (const quint16 from : {quint16(7100), quint16(17100)}) {
    SCOPED_TRACE(from);
    KvTestDb db;
    QTcpServer squatter;
    for (quint16 p = from; p < from + 300 && !squatter.isListening(); ++p) squatter.listen(QHostAddress::LocalHost, p);
    ASSERT_TRUE(squatter.isListening());
    ProgramFolder pf("[SYS]\nSRVPORT=" + QString::number(squatter.serverPort()) + "\n");
    QDir().mkpath(pf.dir.path() + "/data");
    ASSERT_TRUE(QFile::copy(db.databaseFile(), pf.dir.path() + "/data/8001VANTIRO.DKV"));
    shown.clear();
    EXPECT_EQ(startup::Prepare(*app, &login), startup::PortInUse);
    if (login) DropPrepared(login);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QString::number(squatter.serverPort()))) << shown[0].toStdString();
  }
}

TEST(Startup, SecondCopyIsRefused) {
  ProgramFolder pf;
  EXPECT_FALSE(startup::AnotherCopyRunning());  // this process claims the desktop
  EXPECT_TRUE(startup::AnotherCopyRunning());   // a second look finds it
}

// Without a database in the program folder the program still starts when its
// settings name a server, with no server of its own; otherwise it stops.
TEST(Startup, WorkstationWithoutDatabaseStartsWhenItsSettingsNameAServer) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  const quint16 port = FreeFourDigitPort();
  ASSERT_NE(port, 0);
  const QString sys = "[SYS]\nSRVPORT=" + QString::number(port) + "\n";
  const struct {
    QString ini;
    QString server;  // the login's server choice; empty: the missing-database stop
  } cases[] = {
      {sys + "SRVHOST=192.0.2.7\n", "192.0.2.7"},
      {sys + "SRVHOST= office-server \n[POP3]\nHost=mail.example\nUser=kv\n", "office-server"},
      {sys + "[POP3]\nHost=mail.example\nUser=kv\n", "Auto Connect Server"},
      {sys + "SRVHOST=\n", ""},
      {sys + "[POP3]\nHost=mail.example\n", ""},  // no mailbox user: nothing to discover with
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini.toStdString());
    ProgramFolder pf(c.ini);
    QStringList shown;
    zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
      shown << t;
      return 0;
    });
    QWidget* login = nullptr;
    const int rc = startup::Prepare(*app, &login);
    if (c.server.isEmpty()) {
      EXPECT_EQ(rc, startup::NoDatabase);
      ASSERT_EQ(shown.size(), 1);
      EXPECT_TRUE(shown[0].startsWith("错误:数据库文件不存在,系统无法启动!")) << shown[0].toStdString();
      EXPECT_EQ(login, nullptr);
      continue;
    }
    EXPECT_EQ(rc, startup::Ok);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_NE(login, nullptr);
    auto* combo = login->findChild<QComboBox*>("ComboIP");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), c.server);
    QTcpServer probe;  // nobody took the port label's port
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, port));
    EXPECT_FALSE(QFileInfo::exists(pf.dir.path() + "/data/server.secret"));  // no secret of its own made up
    DropPrepared(login);
  }
}

// The office: a workstation with only its settings and the server's secret
// logs in to the application server on another machine (here: a port).
TEST(Startup, WorkstationLogsInToTheServerItsSettingsName) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  LoginEnv server;
  ProgramFolder pf("[SYS]\r\nSRVPORT=" + server.port + "\r\nSRVHOST=127.0.0.1\r\n");
  QDir().mkpath(pf.dir.path() + "/data");
  for (const char* f : {"/data/server.secret", "/data/server.crt"})
    ASSERT_TRUE(QFile::copy(server.home() + f, pf.dir.path() + f));
  Messages msgs;
  QWidget* login = nullptr;
  ASSERT_EQ(startup::Prepare(*app, &login), startup::Ok);
  ASSERT_NE(login, nullptr);
  TLoginRules rules;
  TLoginRules::Input in;
  in.serverChoice = login->findChild<QComboBox*>("ComboIP")->currentText();
  in.portEntry = login->findChild<QComboBox*>("ComboPort")->currentText();
  in.userId = in.password = "SUPERVISOR";
  try {
    rules.Login(in);
  } catch (const zsub::UserError& e) {
    ADD_FAILURE() << e.what();
  }
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();
  EXPECT_EQ(MLglobal().ServerIp(), "127.0.0.1");
  EXPECT_EQ(MLglobal().UserCode(), "SUPERVISOR");
  EXPECT_EQ(server.scalar("select SUCCESSLOGINCOUNT from ML_USR where USERID='SUPERVISOR'").toInt(), 1);
  DropPrepared(login);
}

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out;
};

// Runs the built kelvora-db in the current program folder (KELVORA_HOME).
ToolRun RunDbTool(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KELVORA_INITIAL_PASSWORD", "SUPERVISOR");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KV_TEST_BUILD_DIR "/kelvora-db"), args);
  if (!p.waitForFinished(120000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Starts the program as a user does (embedded server on SRVPORT) and logs
// SUPERVISOR in; the messages shown, empty on success.
QStringList StartAndLogIn(QString* portEntry) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Each start claims the desktop anew, as after the program was closed.
  static int starts = 0;
  qputenv("KELVORA_INSTANCE", "kelvora-test-install-" + QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                  QByteArray::number(++starts));
  Messages msgs;
  QWidget* login = nullptr;
  if (startup::Prepare(*app, &login) != startup::Ok || !login) return msgs.shown << "start failed";
  TLoginRules::Input in;
  in.serverChoice = login->findChild<QComboBox*>("ComboIP")->currentText();
  in.portEntry = *portEntry = login->findChild<QComboBox*>("ComboPort")->currentText();
  in.userId = in.password = "SUPERVISOR";
  try {
    TLoginRules rules;
    rules.Login(in);
  } catch (const zsub::UserError& e) {
    msgs.shown << e.text();
  }
  if (msgs.shown.isEmpty() && MLglobal().UserCode() != "SUPERVISOR") msgs.shown << "not logged in";
  DropPrepared(login);
  return msgs.shown;
}

quint16 FreePortFrom(quint16 from) {
  for (quint16 p = from; p < from + 300; ++p) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, p)) return p;
  }
  return 0;
}

}  // namespace

// An installation made for another port than 5001 logs in on it; an existing
// one moves to another port; a refused port makes nothing.
TEST(Installation, MadeForAPortLogsInOnItAndMovesToAnother) {
  ProgramFolder pf;
  const QString ini = pf.dir.path() + "/kvclientinfo.ini";
  for (const QString bad : {"0", "65536", "abc", "-5", ""}) {
    const ToolRun r = RunDbTool({"--port", bad});
    EXPECT_EQ(r.exitCode, 9) << bad.toStdString() << ": " << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pf.dir.path() + "/data/8001VANTIRO.DKV"));
    EXPECT_FALSE(QFileInfo::exists(ini));
  }

  // Five digits: the set-up column holds them.
  const quint16 first = FreePortFrom(16741);
  ASSERT_NE(first, 0);
  ToolRun r = RunDbTool({"--port", QString::number(first)});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_EQ(zsub::ReadIniValue(ini, "SYS", "SRVPORT"), QString::number(first));
  QString entry;
  EXPECT_EQ(StartAndLogIn(&entry), QStringList());
  EXPECT_EQ(entry, QString::number(first) + " - Vantiro");

  // Another port: the client and the database move together; other keys stay.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "SYS", "CUSTNAME", "Acme"));
  const quint16 second = FreePortFrom(first + 1);
  r = RunDbTool({"--set-port", QString::number(second)});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_EQ(zsub::ReadIniValue(ini, "SYS", "SRVPORT"), QString::number(second));
  EXPECT_EQ(zsub::ReadIniValue(ini, "SYS", "CUSTNAME"), "Acme");
  EXPECT_EQ(StartAndLogIn(&entry), QStringList());
  EXPECT_EQ(entry, QString::number(second) + " - Vantiro");

  // The client alone moved: the refusal names both ports.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "SYS", "SRVPORT", QString::number(first)));
  const QStringList refused = StartAndLogIn(&entry);
  ASSERT_EQ(refused.size(), 1);
  EXPECT_TRUE(refused[0].startsWith(QStringLiteral("端口错误: 本程序使用端口 %1, 数据库要求端口 %2,").arg(first).arg(second)))
      << refused[0].toStdString();
}
