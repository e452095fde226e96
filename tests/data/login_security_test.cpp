// Password hashes out of the request path's reach; the login service's
// counting, locking and timing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "CommonPgm/zpassword.h"
#include "data/server/kvlogin.h"
#include "kvtest.h"

namespace {

// The libsodium hash form every stored password starts with.
constexpr char kHashMark[] = "$argon2";

// A QIBASE connection of this thread as the given configuration's user.
class Connection {
 public:
  explicit Connection(const KvDbConfig& cfg)
      : name_(QStringLiteral("kvsec-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QString err;
    if (!kvdb::Open(cfg, name_, &db_, &err)) throw std::runtime_error(err.toStdString());
  }
  ~Connection() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
  // Runs the statement; the error text when it fails, else every value of
  // every row joined into *values.
  QString run(const QString& sql, QString* values = nullptr) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) return q.lastError().databaseText();
    while (q.isSelect() && !q.record().isEmpty() && q.next())
      for (int i = 0; i < q.record().count(); ++i)
        if (values) *values += q.value(i).toString() + QLatin1Char('|');
    // A selectable procedure fails while its rows are fetched.
    return q.lastError().isValid() ? q.lastError().databaseText() : QString();
  }
  QVariant scalar(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql) || !q.next()) return {};
    return q.value(0);
  }

 private:
  QString name_;
  QSqlDatabase db_;
};

// Ways a client might try to read a hash. Reads of the hash table and calls
// of the login procedures must be refused; the rest may run but find no hash.
struct Probe {
  const char* sql;
  bool refused;
};
const Probe kProbes[] = {
    {"select USERPASSWORD from ML_USR", false},
    {"select list(USERPASSWORD) from ML_USR", false},
    {"select ' ' || USERPASSWORD from ML_USR", false},
    {"select reverse(USERPASSWORD) from ML_USR", false},
    {"select * from ML_USRPWD", true},
    {"select reverse(PWHASH) from ML_USRPWD", true},
    {"select count(*) from ML_USRPWD where PWHASH starting with '$'", true},
    {"select u.USERID, p.PWHASH from ML_USR u left join ML_USRPWD p on p.USERID = u.USERID", true},
    {"execute block returns (H varchar(128)) as begin for select PWHASH from ML_USRPWD into :H do suspend; end",
     true},
    {"select * from SP_ZLOGIN_STATE('ADMIN')", true},
    {"execute procedure SP_ZSETPASSWORD('ADMIN', 'x')", true},
    {"execute procedure SP_ZLOGIN_FAILED('ADMIN', current_timestamp)", true},
    {"execute procedure SP_ZLOGIN_SUCCEEDED('ADMIN')", true},
    // A procedure that runs dynamic SQL runs it with the caller's rights.
    {"select * from SP_ITEMISUSEING('ML_USRPWD', 'USERID', 'ADMIN')", true},
};

// Metadata changes the request path's user must not make (any of them could
// open the hashes: a new login procedure, a grant, a disabled trigger).
const char* const kDdl[] = {
    "create table T_X (I integer)",
    "recreate table ML_USRPWD (I integer)",
    "alter table ML_USR add T_X integer",
    "drop table ML_USRPWD",
    "create or alter procedure SP_ZLOGIN_STATE (IUSERID varchar(63)) returns (OPWHASH varchar(128)) as "
    "begin suspend; end",
    "create procedure T_P returns (H varchar(128)) as begin for select PWHASH from ML_USRPWD into :H do suspend; "
    "end",
    "alter trigger ML_USR_NOPASSWORD inactive",
    "create sequence G_X",
    "grant select on ML_USRPWD to public",
    "grant execute on procedure SP_ZLOGIN_STATE to public",
};

QString Outcome(const KvAnswer& a) { return a.extra.value(QStringLiteral("outcome")).toString(); }

// Pieces of the stored hashes' digests, forwards and backwards: a value mask
// that knows the hash form would not see a reversed one.
QStringList HashPieces(Connection& owner) {
  QStringList out;
  QString all;
  owner.run("select PWHASH from ML_USRPWD", &all);
  for (const QString& h : all.split('|', Qt::SkipEmptyParts)) {
    const QString piece = h.section('$', -1).left(16);
    QString reversed = piece;
    std::reverse(reversed.begin(), reversed.end());
    out << piece << reversed;
  }
  return out;
}

// The request path as the level-99 user's session works.
KvDbConfig SupervisorsRole(KvTestDb& db, Connection& owner) {
  KvDbConfig c = KvDbConfig::RequestPath(db.config());
  c.role = owner.scalar("select ROLENAME from ML_USRROLE where USERID = 'SUPERVISOR'").toString().trimmed();
  return c;
}

bool Leaks(const QString& text, const QStringList& pieces) {
  for (const QString& p : pieces)
    if (text.contains(p)) return true;
  return text.contains(kHashMark);
}

}  // namespace

TEST(LoginSecurity, RequestPathUserCannotReachHashes) {
  KvTestDb db;
  Connection owner(db.config());
  ASSERT_EQ(owner.scalar("select count(*) from ML_USRPWD where PWHASH starting with '$argon2'").toInt(), 2);
  const QStringList pieces = HashPieces(owner);
  ASSERT_EQ(pieces.size(), 4);
  // The request path's user holds nothing of its own; even under the
  // level-99 user's role the hashes stay out of reach.
  {
    Connection bare(KvDbConfig::RequestPath(db.config()));
    ASSERT_EQ(bare.scalar("select current_user from rdb$database").toString().trimmed(), "KVAPP");
    for (const char* sql : {"select count(*) from SETUP", "select count(*) from ML_USR", "select count(*) from ML_CUR"})
      EXPECT_TRUE(bare.run(sql).contains("no permission")) << sql;
  }
  Connection app(SupervisorsRole(db, owner));
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.sql);
    QString values;
    const QString err = app.run(p.sql, &values);
    if (p.refused)
      EXPECT_TRUE(err.contains("no permission")) << err.toStdString();
    else
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_FALSE(Leaks(values, pieces)) << values.toStdString();
  }
  for (const char* sql : kDdl) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(app.run(sql).isEmpty());
  }
  // Nothing above changed a hash: both users still log in.
  KvLoginService login(db.config());
  EXPECT_EQ(Outcome(login.Login("ADMIN", "ADMIN", false)), "OK");
  EXPECT_EQ(Outcome(login.Login("SUPERVISOR", "SUPERVISOR", false)), "OK");
}

TEST(LoginSecurity, RequestPathUserDoesWhatTheApplicationDoes) {
  KvTestDb db;
  Connection owner(db.config());
  Connection app(SupervisorsRole(db, owner));
  // Sequences inside procedures, a procedure calling procedures, a write
  // procedure; the user row's trigger and the hash row following its user.
  const char* const work[] = {
      "select TKEYNO from GENKEYNO('itemno')",
      "select * from SP_ZUSERRIGHTS('ADMIN', 'ZPASS')",
      "select * from SP_ZUSRMAS1('A', 'Z')",
      "execute procedure SP_HOUSEKEEPING('')",
      "insert into ML_USR (USERID, NAME, LEVELNO, STATUS, USERPASSWORD) values ('T1', 'Tester', 0, 'O', 'typed')",
  };
  for (const char* sql : work) EXPECT_EQ(app.run(sql), "") << sql;
  EXPECT_TRUE(app.scalar("select USERPASSWORD from ML_USR where USERID = 'T1'").isNull());
  ASSERT_EQ(owner.run("execute procedure SP_ZSETPASSWORD('T1', 'h')"), "");
  EXPECT_EQ(app.run("update ML_USR set USERID = 'T2', USERPASSWORD = 'typed' where USERID = 'T1'"), "");
  EXPECT_TRUE(app.scalar("select USERPASSWORD from ML_USR where USERID = 'T2'").isNull());
  EXPECT_EQ(owner.scalar("select PWHASH from ML_USRPWD where USERID = 'T2'").toString(), "h");
  EXPECT_EQ(app.run("delete from ML_USR where USERID = 'T2'"), "");
  EXPECT_EQ(owner.scalar("select count(*) from ML_USRPWD where USERID in ('T1', 'T2')").toInt(), 0);
}

// Once the server answers requests as the request path's user, the same holds
// through the wire; and a statement that attaches elsewhere as the owner
// (which an embedded database would let through) is refused.
TEST(LoginSecurity, ServerAnswersNoHash) {
  KvTestServer t;
  const QJsonObject who = t.request("MetaSql", "select current_user from SETUP");
  const QString user = Rows(who).value(0).value(0).toString().trimmed();
  if (user != KvDbConfig::RequestPath(t.db().config()).user.toUpper())
    GTEST_SKIP() << "the server's requests still run as " << user.toStdString();
  QStringList pieces;
  {
    Connection owner(t.db().config());
    pieces = HashPieces(owner);
  }
  ASSERT_EQ(pieces.size(), 4);
  QStringList sqls;
  for (const Probe& p : kProbes) sqls << p.sql;
  for (const char* sql : kDdl) sqls << sql;
  sqls << QStringLiteral(
              "execute block returns (H varchar(128)) as begin execute statement 'select first 1 reverse(PWHASH) from ML_USRPWD' "
              "on external '%1' as user 'SYSDBA' password '' into :H; suspend; end")
              .arg(t.db().databaseFile());
  for (const QString& sql : sqls) {
    SCOPED_TRACE(sql.toStdString());
    for (const char* fn : {"MetaSql", "ExecSql"}) {
      const QJsonObject a = t.request(fn, sql);
      EXPECT_FALSE(Leaks(QString::fromUtf8(QJsonDocument(a).toJson()), pieces));
    }
  }
  EXPECT_EQ(t.request("ExecSql", "create table T_X (I integer)")["status"].toInt(), 500);
}

TEST(LoginSecurity, ChangePasswordCountsFailuresAndLocks) {
  KvTestDb db;
  Connection owner(db.config());
  ASSERT_EQ(owner.scalar("select USERLOGINMAXTRY from SETUP").toInt(), 3);
  KvLoginService login(db.config());
  auto fails = [&] { return owner.scalar("select FAILLOGINCOUNT from ML_USR where USERID = 'ADMIN'").toInt(); };

  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN", "wrong", "NEW")), "BADOLD");
  EXPECT_EQ(fails(), 1);
  EXPECT_EQ(owner.scalar("select LASTLOGINSTATUS from ML_USR where USERID = 'ADMIN'").toString(), "Fail");
  EXPECT_EQ(Outcome(login.Login("ADMIN", "wrong", false)), "BADPASSWORD");  // both count toward one limit
  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN", "wrong", "NEW")), "BADOLD");
  EXPECT_EQ(fails(), 3);
  // Locked: even the right password changes nothing, and nothing is counted.
  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN", "ADMIN", "NEW")), "LOCKED");
  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN", "wrong", "NEW")), "LOCKED");
  EXPECT_EQ(fails(), 3);
  ASSERT_EQ(owner.run("update SETUP set USERLOGINMAXTRY = 0"), "");
  EXPECT_EQ(Outcome(login.Login("ADMIN", "ADMIN", false)), "OK");  // the old password still holds

  ASSERT_EQ(owner.run("update ML_USR set STATUS = 'X' where USERID = 'ADMIN'"), "");
  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN", "ADMIN", "NEW")), "INVALID");
  ASSERT_EQ(owner.run("update ML_USR set STATUS = 'O' where USERID = 'ADMIN'"), "");

  const KvAnswer ok = login.ChangePassword("ADMIN", "ADMIN", "NEW");
  EXPECT_EQ(Outcome(ok), "OK");
  EXPECT_TRUE(ok.columns.isEmpty());
  EXPECT_EQ(Outcome(login.Login("ADMIN", "new", false)), "OK");
  EXPECT_TRUE(owner.scalar("select PWHASH from ML_USRPWD where USERID = 'ADMIN'").toString().startsWith(kHashMark));
  EXPECT_EQ(owner.scalar("select count(*) from ML_USR where USERPASSWORD is not null").toInt(), 0);
  // A user without a password, and user IDs no user can have.
  ASSERT_EQ(owner.run("insert into ML_USR (USERID, LEVELNO, STATUS) values ('NOPW', 0, 'O')"), "");
  EXPECT_EQ(Outcome(login.Login("NOPW", "", false)), "BADPASSWORD");
  EXPECT_EQ(Outcome(login.ChangePassword("NOPW", "x", "y")), "BADOLD");
  EXPECT_EQ(Outcome(login.Login(QString(300, 'A'), "x", false)), "BADPASSWORD");
  EXPECT_EQ(Outcome(login.ChangePassword("ADMIN'--", "x", "y")), "NOUSER");
}

// Each call attaches in its own thread; failures that collide on the same
// row are all counted.
TEST(LoginSecurity, ConcurrentLoginsFromManyThreads) {
  KvTestDb db;
  Connection owner(db.config());
  ASSERT_EQ(owner.run("update SETUP set USERLOGINMAXTRY = 0"), "");
  KvLoginService login(db.config());
  constexpr int kThreads = 3, kEach = 2;
  std::vector<QStringList> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < kEach; ++n) {
        seen[i] << Outcome(login.Login("ADMIN", "wrong", false));
        seen[i] << Outcome(login.Login("SUPERVISOR", "SUPERVISOR", false));
      }
    });
  for (auto& th : threads) th.join();
  for (const QStringList& s : seen)
    for (int n = 0; n < s.size(); ++n) EXPECT_EQ(s[n], n % 2 ? "OK" : "BADPASSWORD");
  EXPECT_EQ(owner.scalar("select FAILLOGINCOUNT from ML_USR where USERID = 'ADMIN'").toInt(), kThreads * kEach);
  EXPECT_EQ(owner.scalar("select SUCCESSLOGINCOUNT from ML_USR where USERID = 'SUPERVISOR'").toInt(),
            kThreads * kEach);
}

// An unknown user pays for a password check too (a generous bound: at least
// half of one check's cost; skipping the check answers in a few ms).
TEST(LoginSecurity, UnknownUserCostsAPasswordCheck) {
  KvTestDb db;
  KvLoginService login(db.config());
  qint64 check = std::numeric_limits<qint64>::max();
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    zsub::VerifyPassword("x", zsub::DummyHash());
    check = std::min(check, t.elapsed());
  }
  ASSERT_GE(check, 10) << "the password check is too cheap to tell by time";
  for (int i = 0; i < 2; ++i) {
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Outcome(i ? login.ChangePassword("NOBODY", "x", "y") : login.Login("NOBODY", "x", false)),
              i ? "NOUSER" : "BADPASSWORD");
    EXPECT_GE(t.elapsed(), check / 2);
  }
}

TEST(LoginSecurity, RequestPathConfigAndNewFileMode) {
  const QByteArray oldUser = qgetenv("KELVORA_APP_DB_USER"), oldPw = qgetenv("KELVORA_APP_DB_PASSWORD");
  const KvDbConfig owner{"srv:/data/x.fdb", "SYSDBA", "masterkey"};
  qunsetenv("KELVORA_APP_DB_USER");
  qunsetenv("KELVORA_APP_DB_PASSWORD");
  KvDbConfig c = KvDbConfig::RequestPath(owner);
  EXPECT_EQ(c.database, owner.database);
  EXPECT_EQ(c.user, "KVAPP");
  EXPECT_EQ(c.password, "");
  qputenv("KELVORA_APP_DB_USER", "WEBAPP");
  qputenv("KELVORA_APP_DB_PASSWORD", "s3cret");
  c = KvDbConfig::RequestPath(owner);
  EXPECT_EQ(c.user, "WEBAPP");
  EXPECT_EQ(c.password, "s3cret");
  oldUser.isNull() ? qunsetenv("KELVORA_APP_DB_USER") : qputenv("KELVORA_APP_DB_USER", oldUser);
  oldPw.isNull() ? qunsetenv("KELVORA_APP_DB_PASSWORD") : qputenv("KELVORA_APP_DB_PASSWORD", oldPw);

  QTemporaryDir dir;
  const KvDbConfig fresh = KvDbConfig::FromEnvironment(dir.filePath("new.fdb"));
  QString err;
  ASSERT_TRUE(kvdb::CreateDatabase(fresh, false, &err)) << err.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fresh.database).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LoginSecurity, ExecuteStatementIsFoundWhereverItHides) {
  const struct {
    const char* sql;
    bool uses;
  } cases[] = {
      {"execute block as begin execute statement 'select 1 from rdb$database'; end", true},
      {"EXECUTE\n\t STATEMENT 'x'", true},
      {"execute/* a comment */statement 'x'", true},
      {"execute -- to the line's end\n statement 'x'", true},
      {"select q'{it's}' from rdb$database; execute statement 'x'", true},
      {"select 'execute statement' from rdb$database", false},
      {"select q'{'}' from rdb$database where 'x' = 'execute statement'", false},
      {"select q'!execute statement!' from rdb$database", false},
      {"select 1 from rdb$database -- execute statement", false},
      {"execute procedure SP_HOUSEKEEPING('statement')", false},
      {"select \"EXECUTE\" statement from T", false},
      {"update T set EXECUTED = 1, STATEMENT = 2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kvdb::UsesExecuteStatement(c.sql), c.uses) << c.sql;
}
