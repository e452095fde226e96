// kelvora-server: the application server without any window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "data/server/zserver.h"
#include "shell/kvprocess.h"
#include "shell/kvpaths.h"

// Parses the options into KvServerOptions, requires a secret, certificate and key, starts the
// server and runs the event loop until a stop signal. Exit codes: 2 bad option or missing settings
// file, 3 missing secret or certificate, 4 to 6 start failures.
int main(int argc, char** argv) {
  // Before any thread starts: SIGTERM and SIGINT are taken by our own watcher,
  // not by the database engine's handlers.
  kvprocess::BlockStopSignals();
  kvprocess::FixTimeZone();
  kvprocess::RaiseFileLimit();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kelvora-server"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral(
      "Kelvora application server. The database administrator's user and password come from "
      "KELVORA_DB_USER and KELVORA_DB_PASSWORD."));
  p.addHelpOption();
  p.addVersionOption();
  QCommandLineOption dbOpt({QStringLiteral("d"), QStringLiteral("database")},
                           QStringLiteral("Database file, or host:path on a Firebird server"), QStringLiteral("path"));
  // The default "5001" means the value is never empty; text that ParsePort rejects gives 0 and
  // exit code 2.
  QCommandLineOption portOpt({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("TCP port (default 5001)"),
                             QStringLiteral("port"), QStringLiteral("5001"));
  // By default only the loopback address listens.
  QCommandLineOption bindOpt(QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)"),
                             QStringLiteral("address"), QStringLiteral("127.0.0.1"));
  QCommandLineOption secretOpt(QStringLiteral("secret-file"),
                               QStringLiteral("File holding the shared secret (default: server.secret beside the database)"),
                               QStringLiteral("path"));
  QCommandLineOption idleOpt(QStringLiteral("idle-timeout"), QStringLiteral("Seconds before an idle client is dropped"),
                             QStringLiteral("seconds"), QStringLiteral("300"));
  QCommandLineOption connOpt(QStringLiteral("connections"),
                             QStringLiteral("Connections served at once, each with its own database attachment "
                                            "(default: [Server] Connections of data/server.ini, else 32)"),
                             QStringLiteral("count"));
  QCommandLineOption settingsOpt(QStringLiteral("settings"),
                                 QStringLiteral("Settings file whose [Server] section is read (default: data/server.ini)"),
                                 QStringLiteral("file"));
  p.addOptions({dbOpt, portOpt, bindOpt, secretOpt, idleOpt, connOpt, settingsOpt});
  p.process(app);

  KvServerOptions opt;
  // The path is not made absolute here; the default secret below is still found beside the
  // database because absolutePath resolves against the working folder.
  const QString database = p.isSet(dbOpt) ? p.value(dbOpt) : kvpaths::DatabaseFile();
  opt.db = KvDbConfig::FromEnvironment(database);
  const quint16 port = kvpaths::ParsePort(p.value(portOpt));
  if (port == 0) {
    std::fprintf(stderr, "kelvora-server: invalid port %s\n", qPrintable(p.value(portOpt)));
    return 2;
  }
  opt.port = port;
  if (!opt.bind.setAddress(p.value(bindOpt))) {
    std::fprintf(stderr, "kelvora-server: invalid bind address %s\n", qPrintable(p.value(bindOpt)));
    return 2;
  }
  // Text that is not a number reads as 0 and is raised to 1, so "abc" drops idle clients after one
  // second.
  opt.idleTimeoutSec = qMax(1, p.value(idleOpt).toInt());
  // An explicit settings file must be readable; the default one is read and its failure ignored.
  if (p.isSet(settingsOpt)) {
    if (!opt.ReadSettings(p.value(settingsOpt))) {
      std::fprintf(stderr, "kelvora-server: no settings file %s\n", qPrintable(p.value(settingsOpt)));
      return 2;
    }
  } else {
    opt.ReadSettings(kvpaths::ServerSettingsFile());
  }
  // Applied after ReadSettings, so --connections overrides the [Server] value; a non-number
  // becomes 1.
  if (p.isSet(connOpt)) opt.maxConnections = qMax(1, p.value(connOpt).toInt());
  QString secretPath = p.value(secretOpt);
  // Same default as kelvora-db uses when it writes the secret, so both programs find the same
  // file.
  if (secretPath.isEmpty())
    secretPath = opt.db.isRemote() ? kvpaths::SecretFile()
                                   : QFileInfo(database).absolutePath() + QStringLiteral("/server.secret");
  opt.secret = kvsecret::Read(secretPath);
  if (opt.secret.isEmpty()) {
    std::fprintf(stderr, "kelvora-server: no secret in %s (kelvora-db makes one)\n", qPrintable(secretPath));
    return 3;
  }
  opt.certificate = kvtls::ReadCertificate(secretPath);
  opt.key = kvtls::ReadKey(secretPath);
  if (opt.certificate.isEmpty() || opt.key.isEmpty()) {
    std::fprintf(stderr, "kelvora-server: no server certificate and key in %s and %s (kelvora-db makes them)\n",
                 qPrintable(kvtls::CertificateFile(secretPath)), qPrintable(kvtls::KeyFile(secretPath)));
    return 3;
  }
  // The server lives on the stack until Stop runs after the event loop ends.
  Tfrm_server server;
  Tfrm_server::StartError why;
  QString err;
  if (!server.Start(opt, &why, &err)) {
    // Each start failure gets its own exit code, with err holding the detail.
    switch (why) {
      case Tfrm_server::StartError::NoDatabaseFile:
        std::fprintf(stderr, "kelvora-server: the database file does not exist: %s\n", qPrintable(err));
        return 4;
      case Tfrm_server::StartError::DatabaseOpen:
        std::fprintf(stderr, "kelvora-server: cannot open the database: %s\n", qPrintable(err));
        return 5;
      default:
        std::fprintf(stderr, "kelvora-server: %s\n", qPrintable(err));
        return 6;
    }
  }
  // The watcher is only installed after a successful start; the callback queues quit onto the
  // event loop instead of quitting from the signal's context.
  kvprocess::WatchStopSignals([&app](int) {
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  std::printf("kelvora-server listening on %s:%u\n", qPrintable(opt.bind.toString()), unsigned(server.Port()));
  // Flushed at once so that a process reading stdout through a pipe, where it is fully buffered,
  // sees the line.
  std::fflush(stdout);
  app.exec();
  // Running requests finish, open cursors roll back, attachments detach.
  server.Stop();
  std::printf("kelvora-server stopped\n");
  return 0;
}
