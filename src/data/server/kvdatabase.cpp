/*
 * Sets up and maintains the database the server uses. KvDbConfig names the database and the
 * account, read from environment variables, and the kvdb functions open Qt connections, create the
 * database file, add users, switch forced writes and run the SQL scripts that build the schema.
 * InitDatabase ties these together: it opens a connection, records the application user in a
 * session variable, runs each script in name order, then stores the version and two passwords. The
 * remaining helpers classify lock conflicts, pause between retries and scan client SQL for the
 * statements and system names the server refuses.
 */
#include "data/server/kvdatabase.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>

#include "CommonPgm/zpassword.h"
#include "data/kvsql.h"

KvDbConfig KvDbConfig::FromEnvironment(const QString& database) {
  KvDbConfig c;
  c.database = database;
  // Falls back to SYSDBA when the variable is unset; the password may come back empty.
  c.user = qEnvironmentVariable("KELVORA_DB_USER", QStringLiteral("SYSDBA"));
  c.password = qEnvironmentVariable("KELVORA_DB_PASSWORD");
  return c;
}

KvDbConfig KvDbConfig::RequestPath(const KvDbConfig& owner) {
  KvDbConfig c;
  c.database = owner.database;
  // Trimmed first, so a variable that is set but blank also falls back to KVAPP; the database is
  // the owner's.
  c.user = qEnvironmentVariable("KELVORA_APP_DB_USER").trimmed();
  if (c.user.isEmpty()) c.user = QStringLiteral("KVAPP");
  c.password = qEnvironmentVariable("KELVORA_APP_DB_PASSWORD");
  return c;
}

bool KvDbConfig::isRemote() const {
  // "C:/x" style names do not occur here: "host:path" or "host/port:path"
  // (at most one slash before the first colon, and not leading) is a server.
  static const QRegularExpression remote(QStringLiteral("^[^/:]+(/[^/:]+)?:"));
  return remote.match(database).hasMatch();
}

namespace kvdb {

bool Open(const KvDbConfig& cfg, const QString& connectionName, QSqlDatabase* out, QString* error) {
  // Role names are made by the database (KVR_n, KV_LOGIN); anything else
  // could not be passed through the option string safely.
  static const QRegularExpression roleName(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
  // An empty role passes the check and is sent as an empty role name.
  if (!cfg.role.isEmpty() && !roleName.match(cfg.role).hasMatch()) {
    if (error) *error = QStringLiteral("Invalid role name: %1").arg(cfg.role);
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
  db.setDatabaseName(cfg.database);
  db.setUserName(cfg.user.isEmpty() ? QStringLiteral("SYSDBA") : cfg.user);
  db.setPassword(cfg.password);
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8;ISC_DPB_SQL_ROLE_NAME=") + cfg.role);
  if (!db.open()) {
    if (error) *error = db.lastError().text();
    // The handle is dropped before removeDatabase, since Qt warns about removing a connection that
    // is still referenced.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    return false;
  }
  *out = db;
  return true;
}

static QString statusText(const ISC_STATUS* status) {
  QString text;
  char buf[1024];
  const ISC_STATUS* p = status;
  // fb_interpret advances p through the status vector, one message per call; the messages are
  // joined with blanks.
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!text.isEmpty()) text += ' ';
    text += QString::fromLocal8Bit(buf);
  }
  return text;
}

bool CreateDatabase(const KvDbConfig& cfg, bool overwrite, QString* error) {
  // The existence and folder steps apply only to local files; a remote path is left to the server
  // to judge.
  if (!cfg.isRemote()) {
    QFileInfo fi(cfg.database);
    if (fi.exists()) {
      if (!overwrite) {
        if (error) *error = QStringLiteral("The database file already exists: %1").arg(fi.absoluteFilePath());
        return false;
      }
      if (!QFile::remove(fi.absoluteFilePath())) {
        if (error) *error = QStringLiteral("Cannot remove %1").arg(fi.absoluteFilePath());
        return false;
      }
    }
    QDir().mkpath(fi.absolutePath());
  }
  const QString user = cfg.user.isEmpty() ? QStringLiteral("SYSDBA") : cfg.user;
  const QString ddl = QStringLiteral(
                          "CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8")
                          .arg(kvsql::Quote(cfg.database), kvsql::Quote(user), kvsql::Quote(cfg.password));
  const QByteArray sql = ddl.toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // With a null database handle this statement creates and attaches the new database, which db
  // then refers to; 3 is the SQL dialect.
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
    if (error) *error = statusText(status);
    return false;
  }
  // The engine makes the file group-writable; it holds every user's data.
  bool ok = true;
  if (!cfg.isRemote() && !QFile::setPermissions(cfg.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (error) *error = QStringLiteral("Cannot restrict the permissions of %1").arg(cfg.database);
    ok = false;
  }
  // Detaches whatever the permission step gave, so the attachment is not left open.
  isc_detach_database(status, &db);
  return ok;
}

bool CreateOrAlterUser(const KvDbConfig& cfg, const QString& user, const QString& password, QString* error) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
  // The name is spliced into the statement unquoted and upper-cased, so only plain identifiers of
  // 1 to 63 characters are accepted.
  if (!plain.match(user).hasMatch()) {
    if (error) *error = QStringLiteral("Invalid database user name: %1").arg(user);
    return false;
  }
  if (password.isEmpty()) {
    if (error) *error = QStringLiteral("No password for the database user %1").arg(user);
    return false;
  }
  // A fresh connection name per call keeps simultaneous calls from sharing or removing each
  // other's connection.
  const QString conn = QStringLiteral("kvuser-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = false;
  {
    QSqlDatabase db;
    if (!Open(cfg, conn, &db, error)) return false;
    QSqlQuery q(db);
    ok = q.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2").arg(user.toUpper(), kvsql::Quote(password)));
    if (!ok && error) *error = q.lastError().text();
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(conn);
  return ok;
}

bool SetForcedWrites(const KvDbConfig& cfg, bool on, QString* error) {
  QByteArray dpb;
  // The parameter buffer is a version byte followed by tag, one-byte length and value groups; the
  // forced-write group is its tag, length 1, then 1 or 0.
  dpb.append(char(isc_dpb_version1));
  const QByteArray user = (cfg.user.isEmpty() ? QStringLiteral("SYSDBA") : cfg.user).toUtf8();
  dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
  if (!cfg.password.isEmpty()) {
    const QByteArray pw = cfg.password.toUtf8();
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
  }
  dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
  const QByteArray name = cfg.database.toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  // Attaching with this buffer sets the database's forced-writes flag; nothing else is done before
  // detaching.
  if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData())) {
    if (error) *error = statusText(status);
    return false;
  }
  isc_detach_database(status, &db);
  return true;
}

QStringList SplitScript(const QString& text) {
  QStringList out;
  QString term = QStringLiteral(";");
  QString cur;
  static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Each completed statement passes here: SET TERM changes the terminator, COMMIT is dropped, and
  // the rest is kept.
  auto flush = [&](QString stmt) {
    stmt = stmt.trimmed();
    if (stmt.isEmpty()) return;
    QRegularExpressionMatch m = setTerm.match(stmt);
    // "SET TERM ^ ;" ends at the ; and arrives as SET TERM ^, making ^ the terminator; "SET TERM ;
    // ^" then arrives as SET TERM ; and restores it.
    if (m.hasMatch()) {
      term = m.captured(1);
      return;
    }
    if (stmt.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
        stmt.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0)
      return;
    out << stmt;
  };
  const int n = text.size();
  int i = 0;
  while (i < n) {
    const QChar c = text[i];
    // Line comments and block comments outside quotes.
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const int end = text.indexOf(QLatin1String("*/"), i + 2);
      // Keep comments inside procedure bodies harmlessly: drop them everywhere.
      i = end < 0 ? n : end + 2;
      // A space stands in for the comment so the words on either side do not run together.
      cur += ' ';
      continue;
    }
    // Quoted text is copied whole, doubled quotes included, so a terminator inside it does not
    // split; an unclosed quote takes the rest of the text.
    if (c == '\'' || c == '"') {
      int j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      cur += text.mid(i, j - i + 1);
      i = j + 1;
      continue;
    }
    // Checked after comments and quotes, so only a terminator in plain text ends a statement.
    if (text.mid(i, term.size()) == term) {
      flush(cur);
      cur.clear();
      i += term.size();
      continue;
    }
    cur += c;
    ++i;
  }
  // A last statement without a terminator is still kept.
  flush(cur);
  return out;
}

bool RunScript(QSqlDatabase& db, const QString& text, QString* error) {
  // Statements run in order and the first failure stops the script; the error quotes at most 2000
  // characters of the failed statement.
  for (const QString& stmt : SplitScript(text)) {
    QSqlQuery q(db);
    if (!q.exec(stmt)) {
      if (error) *error = q.lastError().text() + QStringLiteral("\nin statement:\n") + stmt.left(2000);
      return false;
    }
  }
  return true;
}

bool InitDatabase(const KvDbConfig& cfg, const InitOptions& opt, QString* error) {
  QDir dir(opt.scriptsFolder);
  // Scripts run sorted by file name, so their order is set by how they are named.
  const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    if (error) *error = QStringLiteral("No database scripts in %1").arg(dir.absolutePath());
    return false;
  }
  const QString conn = QStringLiteral("kvinit-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = true;
  {
    QSqlDatabase db;
    if (!Open(cfg, conn, &db, error)) return false;
    {
      QSqlQuery q(db);
      // Stores the application user in a session context variable on the same connection, before
      // any script runs.
      q.prepare(QStringLiteral("select rdb$set_context('USER_SESSION', 'KV_APP_USER', ?) from rdb$database"));
      q.addBindValue(opt.appUser.isEmpty() ? KvDbConfig::RequestPath(cfg).user : opt.appUser);
      if (!q.exec()) {
        if (error) *error = q.lastError().text();
        ok = false;
      }
    }
    // When the context step failed, the loop runs over an empty list and no script runs.
    for (const QString& f : ok ? files : QStringList()) {
      QFile file(dir.filePath(f));
      if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read %1").arg(file.fileName());
        ok = false;
        break;
      }
      QString err;
      if (!RunScript(db, QString::fromUtf8(file.readAll()), &err)) {
        if (error) *error = f + QStringLiteral(": ") + err;
        ok = false;
        break;
      }
    }
    if (ok) {
      // Runs only after all scripts succeeded: the version, then the two passwords stored as
      // hashes through the procedure; the first failure stops the rest.
      const QList<std::pair<QString, QVariantList>> post = {
          {QStringLiteral("update SETUP set VERSIONNO = ?"), {opt.version}},
          {QStringLiteral("execute procedure SP_ZSETPASSWORD(?, ?)"),
           {QStringLiteral("SUPERVISOR"), zsub::HashPassword(opt.supervisorPassword)}},
          {QStringLiteral("execute procedure SP_ZSETPASSWORD(?, ?)"),
           {QStringLiteral("ADMIN"), zsub::HashPassword(opt.adminPassword)}}};
      for (const auto& [sql, values] : post) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) {
          if (error) *error = q.lastError().text();
          ok = false;
          break;
        }
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(conn);
  return ok;
}

// Matched on lower-cased message text; any of the three phrases counts as a conflict.
bool IsConflict(const QString& message) {
  const QString m = message.toLower();
  return m.contains(QLatin1String("update conflicts with concurrent update")) ||
         m.contains(QLatin1String("lock conflict")) || m.contains(QLatin1String("deadlock"));
}

void PauseAfterConflict(int attempt) {
  // Waits 10 ms per attempt up to 50 ms, plus 0 to 9 ms of jitter so sessions retrying together
  // drift apart: attempt 2 waits 20 to 29 ms, attempt 7 waits 50 to 59 ms.
  QThread::msleep(std::min(10 * attempt, 50) + QRandomGenerator::global()->bounded(10));
}

namespace {

// Calls f(word, previous) for every keyword or name of the text outside
// string literals and comments, upper-cased; a quoted name counts as a word
// too. `previous` is the word before, when only blanks or comments came
// between, else empty. f returns true to stop.
template <typename F>
bool anyWord(const QString& sql, F&& f) {
  const int n = sql.size();
  // Letters, digits, _ and $ make up words, so RDB$RELATIONS is read as one word.
  auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
  // The closing delimiter of a q'...' literal.
  auto closingPair = [](QChar c) -> QChar {
    switch (c.unicode()) {
      case '(': return ')';
      case '[': return ']';
      case '{': return '}';
      case '<': return '>';
      default: return c;
    }
  };
  QString last;
  int i = 0;
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const int end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    // A q starts a q-literal only when it does not end a longer word, so a name ending in q just
    // before a quote is not misread.
    if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' && (i == 0 || !isWord(sql[i - 1]))) {
      // q'<...>' with a delimiter of one's choosing: no doubling inside.
      const QChar close = closingPair(sql[i + 2]);
      int j = i + 3;
      while (j + 1 < n && !(sql[j] == close && sql[j + 1] == '\'')) ++j;
      i = j + 2;
      last.clear();
      continue;
    }
    if (c == '\'' || c == '"') {
      int j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // The leading quote mark keeps a quoted name from ever equalling a bare keyword such as
      // EXECUTE.
      if (c == '"') {
        // A quoted name is not a keyword, but it names what it names.
        if (f(QLatin1Char('"') + sql.mid(i + 1, j - i - 1).toUpper(), QString())) return true;
      }
      i = j + 1;
      last.clear();
      continue;
    }
    if (isWord(c)) {
      int j = i;
      while (j < n && isWord(sql[j])) ++j;
      const QString word = sql.mid(i, j - i).toUpper();
      if (f(word, last)) return true;
      last = word;
      i = j;
      continue;
    }
    // Any other character breaks the pairing, so in EXECUTE(STATEMENT the second word has no
    // previous word.
    last.clear();
    ++i;
  }
  return false;
}

}  // namespace

bool UsesExecuteStatement(const QString& sql) {
  return anyWord(sql, [](const QString& w, const QString& last) {
    return w == QLatin1String("STATEMENT") && last == QLatin1String("EXECUTE");
  });
}

QString RefusedClientText(const QString& sql) {
  QString why;
  // The first reason found stops the scan, so one reason at most is returned; empty means the text
  // was not refused.
  anyWord(sql, [&](const QString& w, const QString& last) {
    if (last == QLatin1String("EXECUTE") && (w == QLatin1String("STATEMENT") || w == QLatin1String("BLOCK")))
      why = QStringLiteral("EXECUTE %1 is not accepted from clients").arg(w);
    // No user name of the schema holds these; a digit run glued before a
    // name ("1rdb$...") is read apart by the database, so any place counts.
    for (const char* sys : {"RDB$", "MON$", "SEC$"})
      if (why.isEmpty() && w.contains(QLatin1String(sys)))
        why = QStringLiteral("System tables and functions (RDB$, MON$, SEC$) are not accepted from clients");
    return !why.isEmpty();
  });
  return why;
}

}  // namespace kvdb
