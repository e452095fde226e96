#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "CommonPgm/zsub_ui.h"
#include "data/zdm_master.h"
#include "kvtest.h"
#include "shell/startup.h"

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
  {  // The port is taken by someone else.
    KvTestDb db;
    // The port label carries four digits, so the squatter needs a 4-digit port.
    QTcpServer squatter;
    for (quint16 p = 7100; p < 7400 && !squatter.isListening(); ++p) squatter.listen(QHostAddress::LocalHost, p);
    ASSERT_TRUE(squatter.isListening());
    ProgramFolder pf("[SYS]\nSRVPORT=" + QString::number(squatter.serverPort()) + "\n");
    QDir().mkpath(pf.dir.path() + "/data");
    ASSERT_TRUE(QFile::copy(db.databaseFile(), pf.dir.path() + "/data/8001VANTIRO.DKV"));
    shown.clear();
    EXPECT_EQ(startup::Prepare(*app, &login), startup::PortInUse);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QString::number(squatter.serverPort()))) << shown[0].toStdString();
  }
}

TEST(Startup, SecondCopyIsRefused) {
  ProgramFolder pf;
  EXPECT_FALSE(startup::AnotherCopyRunning());  // this process claims the desktop
  EXPECT_TRUE(startup::AnotherCopyRunning());   // a second look finds it
}
