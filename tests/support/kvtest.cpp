#include "kvtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "data/kvsecret.h"
#include "shell/kvpaths.h"

namespace {

// Built once per test process, copied for each test.
QString templateDatabase() {
  static QTemporaryDir dir;
  static QString path;
  if (path.isEmpty()) {
    const QString p = dir.path() + "/template.fdb";
    KvDbConfig cfg = KvDbConfig::FromEnvironment(p);
    QString err;
    if (!kvdb::CreateDatabase(cfg, true, &err)) throw std::runtime_error(err.toStdString());
    kvdb::InitOptions opt;
    opt.scriptsFolder = QStringLiteral(KV_SOURCE_DB_DIR);
    opt.version = QStringLiteral(KV_VERSION);
    opt.supervisorPassword = QStringLiteral("SUPERVISOR");
    opt.adminPassword = QStringLiteral("ADMIN");
    if (!kvdb::InitDatabase(cfg, opt, &err)) throw std::runtime_error(err.toStdString());
    path = p;
  }
  return path;
}

}  // namespace

KvTestDb::KvTestDb() {
  QDir().mkpath(dir_.path() + "/data");
  if (!QFile::copy(templateDatabase(), databaseFile())) throw std::runtime_error("cannot copy the test database");
  QFile::setPermissions(databaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString err;
  kvsecret::Create(dir_.path() + "/data/server.secret", &err);
  secret_ = kvsecret::Read(dir_.path() + "/data/server.secret");
}

QString KvTestDb::databaseFile() const { return dir_.path() + "/data/8001VANTIRO.DKV"; }

KvDbConfig KvTestDb::config() const { return KvDbConfig::FromEnvironment(databaseFile()); }

KvTestServer::KvTestServer() {
  server_ = std::make_unique<Tfrm_server>();
  KvServerOptions opt;
  opt.db = db_.config();
  opt.port = 0;  // any free port
  opt.secret = db_.secret();
  Tfrm_server::StartError why;
  QString err;
  if (!server_->Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
  client_.setEndpoint(QStringLiteral("127.0.0.1"), server_->Port(), db_.secret());
}

KvTestServer::~KvTestServer() { client_.disconnectFromServer(); }

QJsonObject KvTestServer::request(const QString& function, const QString& sql) {
  QJsonObject r{{QStringLiteral("function"), function}};
  if (!sql.isEmpty()) r.insert(QStringLiteral("sql"), sql);
  return client_.request(r);
}

QList<QVariantList> Rows(const QJsonObject& answer) {
  QList<QVariantList> out;
  for (const QJsonValue& r : answer.value(QLatin1String("rows")).toArray()) out << r.toArray().toVariantList();
  return out;
}
