// kelvora-db: creates a new database from the db/ scripts.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

#include "data/server/kvdatabase.h"
#include "data/server/kvlogin.h"
#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "CommonPgm/zsub_ini.h"
#include "shell/kvprocess.h"
#include "shell/kvpaths.h"

namespace {

// Exit codes of --unlock: 0 done, 6 no password given, 7 no such user,
// 8 database failure.
int Unlock(const KvDbConfig& cfg, const QString& user) {
  // The new password is read only from the environment.
  const QString pw = qEnvironmentVariable("KELVORA_NEW_PASSWORD");
  // A blank or whitespace-only password gives 6 before the database is touched.
  if (pw.trimmed().isEmpty()) {
    std::fprintf(stderr, "kelvora-db: set the new password in KELVORA_NEW_PASSWORD (it must not be blank)\n");
    return 6;
  }
  // A local database must already exist; a host:path database is checked only by the login
  // service's own answer.
  if (!cfg.isRemote() && !QFileInfo::exists(cfg.database)) {
    std::fprintf(stderr, "kelvora-db: no database at %s\n", qPrintable(cfg.database));
    return 8;
  }
  const KvAnswer a = KvLoginService(cfg).SetPassword(user, pw, QString(), true);
  // A failed answer gives 8 with the service's own message.
  if (!a.ok()) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(a.message));
    return 8;
  }
  // Even a successful answer can carry outcome NOUSER in its extra values; that case gives 7 and
  // prints nothing on stdout.
  if (a.extra.value(QStringLiteral("outcome")).toString() == QLatin1String("NOUSER")) {
    std::fprintf(stderr, "kelvora-db: user %s does not exist\n", qPrintable(user));
    return 7;
  }
  std::printf("User %s unlocked; its password was changed.\n", qPrintable(user));
  return 0;
}

// The port the login expects (SETUP.DBOPORT) becomes `port`.
bool StorePort(const KvDbConfig& cfg, quint16 port, QString* error) {
  // A separate named connection, so the default connection is left alone; it is removed again
  // before returning.
  const QString conn = QStringLiteral("kelvora-db-port");
  bool ok = false;
  {
    QSqlDatabase db;
    if (!kvdb::Open(cfg, conn, &db, error)) return false;
    {
      QSqlQuery q(db);
      // There is no where clause, so every SETUP row gets the port.
      q.prepare(QStringLiteral("update SETUP set DBOPORT = ?"));
      q.addBindValue(QString::number(port));
      ok = q.exec();
      if (!ok)
        *error = q.lastError().text();
      else if (q.numRowsAffected() == 0) {
        ok = false;
        *error = QStringLiteral("the database has no SETUP row");
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(conn);
  return ok;
}

// The program folder's own database: its clients find the port in
// kvclientinfo.ini.
bool IsProgramDatabase(const KvDbConfig& cfg) {
  // A host:path database never counts. A local one matches by absolute path, so "db/x.fdb" and its
  // full spelling from the same working folder are the same database.
  return !cfg.isRemote() &&
         QFileInfo(cfg.database).absoluteFilePath() == QFileInfo(kvpaths::DatabaseFile()).absoluteFilePath();
}

QString ClientPort() {
  // Trimmed so that ParsePort sees only the number.
  return zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("SRVPORT")).trimmed();
}

bool WriteClientPort(quint16 port, QString* error) {
  if (zsub::WriteIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("SRVPORT"),
                          QString::number(port)))
    return true;
  *error = QStringLiteral("cannot write %1").arg(kvpaths::ClientInfoFile());
  return false;
}

// Exit codes of --set-port: 0 done, 8 database failure, 4 kvclientinfo.ini not written.
int SetPort(const KvDbConfig& cfg, quint16 port) {
  QString err;
  if (!cfg.isRemote() && !QFileInfo::exists(cfg.database)) {
    std::fprintf(stderr, "kelvora-db: no database at %s\n", qPrintable(cfg.database));
    return 8;
  }
  // The database is changed first; if kvclientinfo.ini then cannot be written, 4 reports that the
  // two now disagree.
  if (!StorePort(cfg, port, &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 8;
  }
  if (IsProgramDatabase(cfg) && !WriteClientPort(port, &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 4;
  }
  std::printf("The database %s now expects port %u.\n", qPrintable(cfg.database), unsigned(port));
  return 0;
}

}  // namespace

// Runs one of three jobs in this order of precedence: --unlock, --set-port, else creating a
// database. Exit codes of creation: 2 create failed, 3 scripts or port failed, 4 secret,
// certificate or kvclientinfo.ini failed, 5 application user failed, 9 invalid port.
int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kelvora-db"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral(
      "Creates a new Kelvora database from the db/ scripts, with its server secret and certificate beside it.\n"
      "The initial SUPERVISOR and ADMIN password is taken from KELVORA_INITIAL_PASSWORD, "
      "else the option, else \"SUPERVISOR\"; change it after the first login.\n"
      "\n"
      "Database users (environment):\n"
      "  KELVORA_DB_USER, KELVORA_DB_PASSWORD  the owner, who creates the database and whom the\n"
      "      login service uses (default SYSDBA; an embedded database checks no password).\n"
      "  KELVORA_APP_DB_USER, KELVORA_APP_DB_PASSWORD  the user the server answers requests as\n"
      "      (default KVAPP). It holds no privilege of its own: each logged-in user's requests\n"
      "      work under that user's database role, which holds what the user's rights give.\n"
      "      On a Firebird server (host:path) with KELVORA_APP_DB_PASSWORD set, that user is\n"
      "      created, or given that password, as the owner; the owner must then be the\n"
      "      server's administrator. The database file is made readable by its owner only.\n"
      "\n"
      "Port: the login refuses a client whose port differs from the one the database expects.\n"
      "--port N (1..65535) gives a new database that port; without it the port is SRVPORT of\n"
      "kvclientinfo.ini, else 5001. For the program folder's own database the port is also\n"
      "written there as SRVPORT, where the program and its embedded server read it.\n"
      "--set-port N moves an existing database (and kvclientinfo.ini, as above) to port N.\n"
      "\n"
      "--unlock USER frees a locked user of an existing database instead: its failed-login\n"
      "counter goes back to 0 and its password becomes KELVORA_NEW_PASSWORD (the password is\n"
      "never taken from the command line)."));
  p.addHelpOption();
  p.addVersionOption();
  QCommandLineOption dbOpt({QStringLiteral("d"), QStringLiteral("database")},
                           QStringLiteral("Database file, or host:path on a Firebird server (default: %1)")
                               .arg(kvpaths::DatabaseFile()),
                           QStringLiteral("path"));
  QCommandLineOption scriptsOpt(QStringLiteral("scripts"), QStringLiteral("Folder of the .sql scripts"),
                                QStringLiteral("folder"));
  QCommandLineOption secretOpt(QStringLiteral("secret-file"),
                               QStringLiteral("Where to write the server secret (default: beside a local database)"),
                               QStringLiteral("path"));
  QCommandLineOption pwOpt(QStringLiteral("initial-password"),
                           QStringLiteral("Initial password of SUPERVISOR and ADMIN"), QStringLiteral("password"));
  QCommandLineOption overwriteOpt(QStringLiteral("overwrite"), QStringLiteral("Replace an existing database file"));
  QCommandLineOption ifMissingOpt(QStringLiteral("if-missing"),
                                  QStringLiteral("Do nothing (and succeed) when the database file exists"));
  QCommandLineOption unlockOpt(QStringLiteral("unlock"),
                               QStringLiteral("Free a locked user and set its password from KELVORA_NEW_PASSWORD"),
                               QStringLiteral("user"));
  QCommandLineOption portOpt(QStringLiteral("port"),
                             QStringLiteral("Port of the new installation (default: SRVPORT of kvclientinfo.ini, else 5001)"),
                             QStringLiteral("port"));
  QCommandLineOption setPortOpt(QStringLiteral("set-port"),
                                QStringLiteral("Move an existing installation to another port"), QStringLiteral("port"));
  p.addOptions({dbOpt, scriptsOpt, secretOpt, pwOpt, overwriteOpt, ifMissingOpt, unlockOpt, portOpt, setPortOpt});
  p.process(app);
  // ParsePort gives 0 for anything outside 1..65535; the process then ends at once with 9, so
  // callers only ever get a valid port.
  auto portOf = [&](const QCommandLineOption& o) -> quint16 {
    const quint16 port = kvpaths::ParsePort(p.value(o));
    if (port == 0) {
      std::fprintf(stderr, "kelvora-db: invalid port %s (1 to 65535)\n", qPrintable(p.value(o)));
      std::exit(9);
    }
    return port;
  };

  const QString database = p.isSet(dbOpt) ? p.value(dbOpt) : kvpaths::DatabaseFile();
  KvDbConfig cfg = KvDbConfig::FromEnvironment(database);
  // A local path is made absolute here, so IsProgramDatabase and the printed path see the full
  // path; host:path stays as given.
  if (!cfg.isRemote()) cfg.database = QFileInfo(database).absoluteFilePath();
  // The user name is trimmed and uppercased, so " admin " unlocks ADMIN.
  if (p.isSet(unlockOpt)) return Unlock(cfg, p.value(unlockOpt).trimmed().toUpper());
  if (p.isSet(setPortOpt)) return SetPort(cfg, portOf(setPortOpt));
  // Port order: --port, then SRVPORT of kvclientinfo.ini only for the program folder's own
  // database and only if it parses, else 5001. For example SRVPORT "abc" parses to 0 and 5001 is
  // used.
  const quint16 port = p.isSet(portOpt)                                    ? portOf(portOpt)
                       : IsProgramDatabase(cfg) && kvpaths::ParsePort(ClientPort()) ? kvpaths::ParsePort(ClientPort())
                                                                              : quint16(5001);
  // The port is chosen first, so a bad --port still exits 9 even with --if-missing. A host:path
  // database never skips creation here.
  if (!cfg.isRemote() && QFileInfo::exists(cfg.database) && p.isSet(ifMissingOpt)) return 0;

  kvdb::InitOptions opt;
  opt.scriptsFolder = p.isSet(scriptsOpt) ? p.value(scriptsOpt) : kvpaths::DbScriptsFolder();
  opt.version = QStringLiteral(KV_VERSION);
  QString pw = qEnvironmentVariable("KELVORA_INITIAL_PASSWORD");
  // An empty environment variable counts as unset; SUPERVISOR and ADMIN always get the same
  // password.
  if (pw.isEmpty()) pw = p.isSet(pwOpt) ? p.value(pwOpt) : QStringLiteral("SUPERVISOR");
  opt.supervisorPassword = pw;
  opt.adminPassword = pw;

  QString err;
  // The --overwrite flag is passed on to the create step.
  if (!kvdb::CreateDatabase(cfg, p.isSet(overwriteOpt), &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 2;
  }
  if (!kvdb::InitDatabase(cfg, opt, &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 3;
  }
  // The port is written after the scripts, because StorePort needs the SETUP row they make.
  if (!StorePort(cfg, port, &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 3;
  }
  const KvDbConfig appDb = KvDbConfig::RequestPath(cfg);
  // The database user is only created for a host:path database; an embedded one skips this step.
  if (cfg.isRemote()) {
    if (!appDb.password.isEmpty()) {
      if (!kvdb::CreateOrAlterUser(cfg, appDb.user, appDb.password, &err)) {
        std::fprintf(stderr, "kelvora-db: cannot create the database user %s: %s\n", qPrintable(appDb.user),
                     qPrintable(err));
        return 5;
      }
    } else {
      // Without KELVORA_APP_DB_PASSWORD this is only a warning, and creation still goes on to
      // succeed.
      std::fprintf(stderr,
                   "kelvora-db: KELVORA_APP_DB_PASSWORD is not set: the server's requests can reach the "
                   "database only once the user %s exists with the password the server is given.\n",
                   qPrintable(appDb.user));
    }
  }
  QString secretPath = p.value(secretOpt);
  // Default secret place: SecretFile for a host:path database, else server.secret in the database
  // file's folder.
  if (secretPath.isEmpty())
    secretPath = cfg.isRemote() ? kvpaths::SecretFile() : QFileInfo(cfg.database).absolutePath() + "/server.secret";
  if (!kvsecret::Create(secretPath, &err)) {
    std::fprintf(stderr, "kelvora-db: cannot write the secret: %s\n", qPrintable(err));
    return 4;
  }
  // The certificate files are derived from the secret's path, as the summary below prints with
  // CertificateFile.
  if (!kvtls::Create(secretPath, &err)) {
    std::fprintf(stderr, "kelvora-db: cannot write the server certificate: %s\n", qPrintable(err));
    return 4;
  }
  // kvclientinfo.ini is written last, only after every database step and both files succeeded.
  if (IsProgramDatabase(cfg) && !WriteClientPort(port, &err)) {
    std::fprintf(stderr, "kelvora-db: %s\n", qPrintable(err));
    return 4;
  }
  std::printf("Created %s\nServer secret: %s\nServer certificate: %s\nPort: %u\n", qPrintable(cfg.database),
              qPrintable(secretPath), qPrintable(kvtls::CertificateFile(secretPath)), unsigned(port));
  return 0;
}
