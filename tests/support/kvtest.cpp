/*
 * Supplies the wire-level test fixtures. A template database is built once per content of the db
 * scripts and test procedures. Each KvTestDb copies it into its own temporary folder next to a
 * fresh secret, certificate and key. KvTestServer's db_ member is constructed before its server
 * starts on options from TestServerOptions, and the server's wire client then logs in as
 * SUPERVISOR for arranging. ownerExec runs DDL over a direct owner connection. The free helpers
 * log in, build grant statements, open unchecked TLS sockets and unpack answer rows.
 */
#include "kvtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QSqlDatabase>
#include <QUuid>

#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "shell/kvpaths.h"

namespace {

// Statements that keep the database busy for a while, for tests of waits
// and cancels (clients may not send EXECUTE BLOCK).
const char kTestProcedures[] =
    "set term ^ ;\n"
    "create procedure T_BUSY (MS integer) returns (N integer) as declare t timestamp; begin "
    "t = cast('now' as timestamp); N = 0; "
    "while (datediff(millisecond from t to cast('now' as timestamp)) < MS) do N = N + 1; suspend; end^\n"
    "create procedure T_SLOWWRITE (MS integer) as declare t timestamp; declare n integer = 0; begin "
    "insert into ML_CUR (CURRENCYID) values ('ZZW'); t = cast('now' as timestamp); "
    "while (datediff(millisecond from t to cast('now' as timestamp)) < MS) do n = n + 1; end^\n"
    "set term ; ^\n"
    "insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', 'T_BUSY', 'X');\n"
    "insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', 'T_SLOWWRITE', 'X');\n";

// Built once from db/ and copied for each test. The template is shared by all
// test processes of a build (keyed by the scripts' content) so that CTest's
// one-process-per-test does not rebuild it each time.
QString templateFolder() {
  // With KV_BUILD_DIR set, every test process of a build shares <build>/testdb. Without it, a
  // static QTemporaryDir gives one folder per process, removed at exit.
  const QString build = qEnvironmentVariable("KV_BUILD_DIR");
  if (!build.isEmpty()) return build + "/testdb";
  static QTemporaryDir dir;
  return dir.path();
}

// The hash covers the version, the test procedures, and each *.sql file's name plus content in
// name order. Its 16 hex characters are the first 8 bytes of the SHA-1. Any script change gives a
// new template name. A file that cannot be opened is left out of the hash.
QString scriptsHash() {
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(QByteArray(KV_VERSION));
  h.addData(QByteArray(kTestProcedures));
  QDir d(QStringLiteral(KV_SOURCE_DB_DIR));
  for (const QString& f : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile file(d.filePath(f));
    if (file.open(QIODevice::ReadOnly)) h.addData(f.toUtf8() + file.readAll());
  }
  return QString::fromLatin1(h.result().toHex().left(16));
}

QString templateDatabase() {
  // Cached per process: only the first call locks, checks or builds.
  static QString path;
  if (path.isEmpty()) {
    const QString folder = templateFolder();
    QDir().mkpath(folder);
    const QString p = folder + "/template-" + scriptsHash() + ".fdb";
    // The lock serializes processes. A second process waits here and then finds the finished file.
    // A lock older than 300000 ms (five minutes) counts as stale.
    QLockFile lock(p + ".lock");
    lock.setStaleLockTime(300000);
    lock.lock();
    if (QFileInfo::exists(p)) {
      path = p;
      return path;
    }
    // The database is built under a ".building" name and renamed only at the end. The final name
    // therefore exists only for a complete template.
    const QString tmp = p + ".building";
    KvDbConfig cfg = KvDbConfig::FromEnvironment(tmp);
    QString err;
    if (!kvdb::CreateDatabase(cfg, true, &err)) throw std::runtime_error(err.toStdString());
    // Test databases are thrown away: no fsync on every commit.
    if (!kvdb::SetForcedWrites(cfg, false, &err)) throw std::runtime_error(err.toStdString());
    kvdb::InitOptions opt;
    opt.scriptsFolder = QStringLiteral(KV_SOURCE_DB_DIR);
    opt.version = QStringLiteral(KV_VERSION);
    opt.supervisorPassword = QStringLiteral("SUPERVISOR");
    opt.adminPassword = QStringLiteral("ADMIN");
    if (!kvdb::InitDatabase(cfg, opt, &err)) throw std::runtime_error(err.toStdString());
    {
      const QString name = QStringLiteral("kvtemplate");
      bool ok;
      {
        // The QSqlDatabase handle stays in an inner scope so it is destroyed before
        // removeDatabase. Qt expects no live handle when a connection name is removed.
        QSqlDatabase db;
        ok = kvdb::Open(cfg, name, &db, &err);
        QFile grants(QStringLiteral(KV_SOURCE_DB_DIR "/91_grants.sql"));
        // The test procedures and the grants script run as one script, procedures first.
        ok = ok && grants.open(QIODevice::ReadOnly) &&
             kvdb::RunScript(db, QString::fromLatin1(kTestProcedures) + QString::fromUtf8(grants.readAll()), &err);
        db.close();
      }
      QSqlDatabase::removeDatabase(name);
      if (!ok) throw std::runtime_error(err.toStdString());
    }
    if (!QFile::rename(tmp, p)) throw std::runtime_error("cannot store the template database");
    path = p;
  }
  return path;
}

}  // namespace

// Each instance copies the template to data/8001VANTIRO.DKV in its own temporary folder and makes
// the copy owner read/write.
KvTestDb::KvTestDb() {
  QDir().mkpath(dir_.path() + "/data");
  if (!QFile::copy(templateDatabase(), databaseFile())) throw std::runtime_error("cannot copy the test database");
  QFile::setPermissions(databaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString err;
  // The secret, certificate and key all come from the same data/server.secret path after kvsecret
  // and kvtls have written it.
  kvsecret::Create(dir_.path() + "/data/server.secret", &err);
  secret_ = kvsecret::Read(dir_.path() + "/data/server.secret");
  if (!kvtls::Create(dir_.path() + "/data/server.secret", &err)) throw std::runtime_error(err.toStdString());
  certificate_ = kvtls::ReadCertificate(dir_.path() + "/data/server.secret");
  key_ = kvtls::ReadKey(dir_.path() + "/data/server.secret");
}

QString KvTestDb::databaseFile() const { return dir_.path() + "/data/8001VANTIRO.DKV"; }

KvDbConfig KvTestDb::config() const { return KvDbConfig::FromEnvironment(databaseFile()); }

void KvTestDb::ownerExec(const QString& sql) {
  // A UUID makes the connection name unique, so calls never collide in Qt's named-connection
  // registry.
  const QString name = QStringLiteral("kvowner-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QString err;
  bool ok;
  {
    QSqlDatabase db;
    ok = kvdb::Open(config(), name, &db, &err);
    if (ok) {
      QFile grants(QStringLiteral(KV_SOURCE_DB_DIR "/91_grants.sql"));
      // What a test makes, every logged-in session may use.
      QString map;
      // A created table or view gets ('*', NAME, 'W') in ML_PGMTABLE and a procedure gets 'X'. For
      // example, "create view v1 ..." maps 'V1' to 'W'. compare is nonzero when the kind is not
      // "procedure".
      static const QRegularExpression made(QStringLiteral("^\\s*create\\s+(table|view|procedure)\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
      if (const QRegularExpressionMatch m = made.match(sql); m.hasMatch())
        map = QStringLiteral("insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', '%1', '%2');\n")
                  .arg(m.captured(2).toUpper(),
                       m.captured(1).compare(QLatin1String("procedure"), Qt::CaseInsensitive) ? "W" : "X");
      // The statement, its mapping row and the grants script run in one script, in that order.
      ok = grants.open(QIODevice::ReadOnly) &&
           kvdb::RunScript(db, sql + QStringLiteral(";\n") + map + QString::fromUtf8(grants.readAll()), &err);
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  // Failure is reported with ADD_FAILURE rather than thrown, so the test continues.
  if (!ok) ADD_FAILURE() << "owner statement failed: " << sql.toStdString() << ": " << err.toStdString();
}

KvServerOptions TestServerOptions(const KvTestDb& db) {
  KvServerOptions opt;
  opt.db = db.config();
  opt.port = 0;  // any free port
  opt.secret = db.secret();
  opt.certificate = db.certificate();
  opt.key = db.key();
  // A failed login delays the next by 1 to at most 4 ms.
  opt.loginDelayMs = 1;
  opt.loginDelayMaxMs = 4;
  return opt;
}

// tune runs after the defaults, so it can override any of them, the port included; a failed Start
// throws with the server's error text.
KvTestServer::KvTestServer(const std::function<void(KvServerOptions&)>& tune) {
  server_ = std::make_unique<Tfrm_server>();
  KvServerOptions opt = TestServerOptions(db_);
  if (tune) tune(opt);
  Tfrm_server::StartError why;
  QString err;
  if (!server_->Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
  client_.setEndpoint(QStringLiteral("127.0.0.1"), server_->Port(), db_.secret());
  client_.setCertificate(db_.certificate());
  // Requests other than the login's own need a logged-in connection.
  LoginForArranging(client_);
}

// After this body, members are destroyed in reverse order: client_, then the server, then db_ with
// its temporary folder.
KvTestServer::~KvTestServer() { client_.disconnectFromServer(); }

QJsonObject KvTestServer::request(const QString& function, const QString& sql) {
  QJsonObject r{{QStringLiteral("function"), function}};
  // With an empty sql, only the function code is sent.
  if (!sql.isEmpty()) r.insert(QStringLiteral("sql"), sql);
  return client_.request(r);
}

QByteArray LoginAs(KvWireClient& client, const QString& user, const QString& password) {
  const QJsonObject a = client.request(QJsonObject{{QStringLiteral("function"), QStringLiteral("Login")},
                                                   {QStringLiteral("user"), user},
                                                   {QStringLiteral("password"), password}});
  // A missing or empty "session" leaves the client's previous session in place and returns empty.
  const QByteArray session = a.value(QLatin1String("session")).toString().toLatin1();
  if (!session.isEmpty()) client.setSession(session);
  return session;
}

QString GrantSql(const QString& user, const QString& program, const QString& rights) {
  QStringList flags;
  // Each character is quoted in order, e.g. "YN..." gives 'Y','N',..., filling FUNCTION1 onward.
  // The matching clause makes a second grant for the same user and program replace the first.
  for (const QChar c : rights) flags << QStringLiteral("'%1'").arg(c);
  return QStringLiteral("update or insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, "
                        "FUNCTION4, FUNCTION5, FUNCTION6, FUNCTION7, FUNCTION8, FUNCTION9, FUNCTION10, FUNCTION11, "
                        "FUNCTION12) values ('%1', '%2', %3) matching (USERID, PROGRAMID)")
      .arg(user, program, flags.join(QLatin1Char(',')));
}

void LoginForArranging(KvWireClient& client) {
  if (LoginAs(client, QStringLiteral("SUPERVISOR"), QStringLiteral("SUPERVISOR")).isEmpty())
    throw std::runtime_error("the test server refused the SUPERVISOR login");
  // Logging in counted a success; tests that look at the counters expect a fresh row.
  client.request(QJsonObject{{QStringLiteral("function"), QStringLiteral("ExecSql")},
                             {QStringLiteral("sql"),
                              QStringLiteral("update ML_USR set SUCCESSLOGINCOUNT = 0 where USERID = 'SUPERVISOR'")}});
}

void ConnectTls(QSslSocket& s, quint16 port) {
  s.setPeerVerifyMode(QSslSocket::VerifyNone);
  s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

QList<QVariantList> Rows(const QJsonObject& answer) {
  QList<QVariantList> out;
  // A missing "rows" key gives an empty list; each row array becomes one QVariantList.
  for (const QJsonValue& r : answer.value(QLatin1String("rows")).toArray()) out << r.toArray().toVariantList();
  return out;
}
