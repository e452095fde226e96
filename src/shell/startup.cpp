#include "shell/startup.h"

#include <QScopeGuard>

#include <QApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <memory>

#include "CommonPgm/zsub_ini.h"
#include "CommonPgm/zsub_ui.h"
#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "data/zdm_master.h"
#include "data/server/zserver.h"
#include "finance/dm_masterac.h"
#include "shell/kvpaths.h"
#include "shell/kvprocess.h"
#include "shell/frm_zlogin.h"
#include "shell/zlogin_rules.h"
#include "shell/zpop3.h"
#include "trading/dm_master1.h"
#include "trading/frm_stockin1.h"

namespace startup {

const char* const ApplicationTitle = "Kelvora单机版";

namespace {
QString instanceName() {
  // Tests run beside a real copy under a name of their own.
  const QString forced = qEnvironmentVariable("KELVORA_INSTANCE");
  if (!forced.isEmpty()) return forced;
  return QStringLiteral("kelvora-") + QString::fromUtf8(qgetenv("USER")) + QStringLiteral("-") +
         QString::fromUtf8(QByteArray(ApplicationTitle).toHex());
}
QLocalServer* g_instance = nullptr;
}  // namespace

bool AnotherCopyRunning() {
  const QString name = instanceName();
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500)) return true;
  // Nobody answers: a socket left by a crashed copy is stale.
  QLocalServer::removeServer(name);
  g_instance = new QLocalServer(qApp);
  if (!g_instance->listen(name)) return false;
  return false;
}

QString EmbeddedBindAddress() {
  const QString v = zsub::ReadIniValue(kvpaths::ServerSettingsFile(), QStringLiteral("Server"), QStringLiteral("Bind"));
  return v.isEmpty() ? QStringLiteral("127.0.0.1") : v;
}


int Run(QApplication& app) {
  // Messages, questions and waits of every layer go through the screen.
  zsub::KvWidgetUi ui;
  kvui::Install(&ui);
  const auto uninstall = qScopeGuard([] { kvui::Install(nullptr); });
  QWidget* login = nullptr;
  const int rc = Prepare(app, &login);
  if (rc != Ok || !login) return rc;
  const int result = app.exec();
  // The embedded server ends while the application still stands: running
  // requests finish, connections close, attachments detach.
  if (auto* server = app.findChild<Tfrm_server*>(QString(), Qt::FindDirectChildrenOnly)) server->Stop();
  return result;
}

int Prepare(QApplication& app, QWidget** loginOut) {
  *loginOut = nullptr;
  // 1. One copy per desktop.
  if (AnotherCopyRunning()) {
    zsub::ShowMsg(QStringLiteral("程序已经打开,不能同时打开多个相同程序!"), 1);
    return SecondCopy;
  }
  // 2. Title.
  app.setApplicationName(QString::fromUtf8(ApplicationTitle));
  app.setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
  app.setQuitOnLastWindowClosed(false);

  // 3. Framework data module (reads the port label).
  auto zdmOwner = std::make_unique<Tzdm_master>();
  Tzdm_master* zdm = zdmOwner.get();

  // 4. Embedded server on the first four characters of the label (none on
  // an office workstation: its login goes to the server its settings name).
  std::unique_ptr<Tfrm_server> serverOwner;
  if (!TLoginRules::WorkstationOnly()) {
    serverOwner = std::make_unique<Tfrm_server>();
    Tfrm_server* server = serverOwner.get();
    const QString dbFile = kvpaths::DatabaseFile();
    if (!QFileInfo::exists(dbFile)) {
      zsub::ShowMsg(QStringLiteral("错误:数据库文件不存在,系统无法启动! 错误路径:") + QFileInfo(dbFile).absoluteFilePath(), 1);
      return NoDatabase;
    }
    if (zdm->ServerPortLabel.isEmpty()) zdm->ServerPortLabel = QStringLiteral("8001 - Vantiro");
    // The whole number before " - ": a five-digit port stays five digits.
    const quint16 port = kvpaths::ParsePort(TLoginRules::PortOf(zdm->ServerPortLabel));
    KvServerOptions opt;
    opt.db = KvDbConfig::FromEnvironment(dbFile);
    opt.port = port ? port : quint16(8001);
    opt.bind = QHostAddress(EmbeddedBindAddress());
    opt.ReadSettings(kvpaths::ServerSettingsFile());
    if (opt.bind.isNull()) opt.bind = QHostAddress::LocalHost;
    opt.secret = kvsecret::Read(kvpaths::SecretFile());
    if (opt.secret.isEmpty()) {
      // The secret belongs beside the database; an installation that lost it
      // gets a new one (remote clients then need the new file).
      QString err;
      kvsecret::Create(kvpaths::SecretFile(), &err);
      opt.secret = kvsecret::Read(kvpaths::SecretFile());
    }
    {
      // Likewise the certificate (remote clients then need the new server.crt).
      QString err;
      kvtls::Ensure(kvpaths::SecretFile(), &err);
      opt.certificate = kvtls::ReadCertificate(kvpaths::SecretFile());
      opt.key = kvtls::ReadKey(kvpaths::SecretFile());
      // Never served in clear text instead.
      if (opt.certificate.isEmpty() || opt.key.isEmpty()) {
        zsub::ShowMsg(QStringLiteral("错误:服务器证书无法建立: %1\n%2").arg(kvtls::CertificateFile(kvpaths::SecretFile()), err), 1);
        return DatabaseError;
      }
    }
    Tfrm_server::StartError why;
    QString err;
    if (!server->Start(opt, &why, &err)) {
      if (why == Tfrm_server::StartError::NoDatabaseFile) {
        zsub::ShowMsg(QStringLiteral("错误:数据库文件不存在,系统无法启动! 错误路径:") + err, 1);
        return NoDatabase;
      }
      if (why == Tfrm_server::StartError::DatabaseOpen || why == Tfrm_server::StartError::Certificate) {
        zsub::ShowMsg(err, 1);
        return DatabaseError;
      }
      zsub::ShowMsg(QStringLiteral("错误:端口 %1 已被占用,系统无法启动!\n%2").arg(opt.port).arg(err), 1);
      return PortInUse;
    }
  }


  // From here on the modules live as long as the application.
  zdmOwner.release()->setParent(&app);
  if (serverOwner) serverOwner.release()->setParent(&app);

  // 5, 6. Ledger and application data modules.
  new Tdm_masterac(&app);
  new Tdm_master1(&app);

  // 7. The login window is the main window: closing it ends the program.
  QWidget* login = CreateLoginWindow();
  QObject::connect(login, &QObject::destroyed, &app, &QApplication::quit);
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->show();
  // 8. The receipt report window, hidden until used.
  new Tfrm_stockin1(login);
  *loginOut = login;
  return Ok;
}

}  // namespace startup
