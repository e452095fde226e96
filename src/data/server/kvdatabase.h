#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// How the server reaches its database: a file path opens it embedded, a
// "host:path" name goes through a Firebird server. The administrator's
// credentials are settings (environment or options), never built in.
struct KvDbConfig {
  QString database;
  QString user;
  QString password;
  QString role;  // the database role the attachment works under (empty: none)

  // User and password from KELVORA_DB_USER / KELVORA_DB_PASSWORD; the user
  // defaults to SYSDBA, the password to empty (an embedded database checks none).
  // This is the owner's: kelvora-db and the login service use it.
  static KvDbConfig FromEnvironment(const QString& database);
  // The same database as the request path's user, who has no right on the
  // password hashes nor on the login procedures: user KELVORA_APP_DB_USER
  // (default KVAPP), password KELVORA_APP_DB_PASSWORD (a Firebird server needs
  // it; an embedded database checks no password but does enforce the rights).
  static KvDbConfig RequestPath(const KvDbConfig& owner);
  bool isRemote() const;
};

namespace kvdb {

// Opens a new QIBASE connection under the given connection name.
bool Open(const KvDbConfig& cfg, const QString& connectionName, QSqlDatabase* out, QString* error);

// Creates an empty UTF-8 database. Refuses an existing file unless overwrite.
// A local file is left readable and writable by its owner only.
bool CreateDatabase(const KvDbConfig& cfg, bool overwrite, QString* error);

// On a Firebird server: creates the user, or sets the password of the one
// that exists (run as the server's administrator, cfg).
bool CreateOrAlterUser(const KvDbConfig& cfg, const QString& user, const QString& password, QString* error);

// Turns the database's forced (synchronous) writes on or off. Off trades
// safety after a power cut for speed: for throw-away test databases only.
bool SetForcedWrites(const KvDbConfig& cfg, bool on, QString* error);

// Splits a script in the manner of isql: ";" ends a statement unless
// "SET TERM" chose another terminator; comments are dropped, COMMIT is a no-op.
QStringList SplitScript(const QString& text);

// Runs every statement of the script, each in its own transaction. Stops at
// the first failure and reports the statement and the database's message.
bool RunScript(QSqlDatabase& db, const QString& text, QString* error);

// Builds a complete new database from the scripts in scriptsFolder (*.sql,
// in name order), then stores the program version and the initial passwords.
// The scripts see the request path's user name in the session context
// KV_APP_USER (db/90_access.sql makes it a member of every role).
struct InitOptions {
  QString scriptsFolder;
  QString version;
  QString supervisorPassword;
  QString adminPassword;
  QString appUser;  // empty: KvDbConfig::RequestPath's
};
bool InitDatabase(const KvDbConfig& cfg, const InitOptions& opt, QString* error);

// True when a database error means a concurrent update got in the way and the
// whole transaction may simply be tried again.
bool IsConflict(const QString& message);
// Waits before try number `attempt` + 1 after a conflict: a little longer
// each time (at most 50 ms) and a little apart, so the losers of one race
// do not meet again at once.
void PauseAfterConflict(int attempt);

// True when the SQL text runs EXECUTE STATEMENT (words in string literals,
// quoted names and comments do not count). Through it a statement can attach
// to any database as any user, and an embedded database checks no password,
// so the request path must refuse such text whatever rights its user has.
bool UsesExecuteStatement(const QString& sql);
// Why the request path refuses a client's SQL text, or empty: EXECUTE
// STATEMENT, EXECUTE BLOCK (a block could hide either of the others from
// this check) and any name of the system tables and functions (RDB$, MON$,
// SEC$: the catalogue, other attachments, context variables). Literals and
// comments do not count; quoted names do, in any case.
QString RefusedClientText(const QString& sql);

}  // namespace kvdb
