// The SQL engine on its own attachment(s): transactions chosen per statement,
// lock time-outs, cancel, exactly-once batches and the values it writes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "data/server/kvengine.h"
#include "kvtest.h"

namespace {

// An engine on an attachment of its own, opened in the calling thread.
class Engine {
 public:
  explicit Engine(const KvDbConfig& cfg)
      : name_("engine-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QString err;
    if (!kvdb::Open(cfg, name_, &conn_, &err)) throw std::runtime_error(err.toStdString());
    engine_ = std::make_unique<KvSqlEngine>(conn_);
  }
  ~Engine() {
    engine_.reset();
    conn_.close();
    conn_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
  KvSqlEngine* operator->() { return engine_.get(); }
  KvSqlEngine& operator*() { return *engine_; }
  QSqlDatabase& conn() { return conn_; }

 private:
  QString name_;
  QSqlDatabase conn_;
  std::unique_ptr<KvSqlEngine> engine_;
};

QJsonObject Obj(const KvAnswer& a) { return QJsonDocument::fromJson(a.toJson()).object(); }
QJsonArray Rows(const KvAnswer& a) { return Obj(a)["rows"].toArray(); }
QJsonValue Scalar(KvSqlEngine& e, const QString& sql) {
  const KvAnswer a = e.MetaSql(sql, 0, nullptr);
  EXPECT_TRUE(a.ok()) << a.message.toStdString();
  return Rows(a).at(0).toArray().at(0);
}
std::string Msg(const KvAnswer& a) { return a.message.toStdString(); }
std::string J(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString(); }

void Exec(KvSqlEngine& e, const QString& sql, const QVariantList& params = {}) {
  const KvAnswer a = e.ExecSql(sql, params);
  ASSERT_TRUE(a.ok()) << sql.toStdString() << ": " << Msg(a);
}

}  // namespace

// A write that meets another transaction's row lock waits at most the lock
// timeout and fails as a conflict; once the holder commits it goes through
// (the conflict after the wait is retried). Reads never wait.
TEST(Engine, LockTimeoutAndConflictRetry) {
  KvTestDb db;
  Engine e(db.config());
  e->setLockTimeoutSec(1);
  std::promise<void> locked, release;
  std::shared_future<void> releaseF = release.get_future().share();
  std::atomic<int> commitAfterMs{0};
  std::thread holder([&] {
    Engine h(db.config());
    QSqlDatabase& c = h.conn();
    c.transaction();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec("update ML_USR set NAME = 'held' where USERID = 'ADMIN'")) << q.lastError().text().toStdString();
    locked.set_value();
    releaseF.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(commitAfterMs.load()));
    q.finish();
    EXPECT_TRUE(c.commit());
  });
  locked.get_future().wait();

  QElapsedTimer t;
  t.start();
  KvAnswer a = e->ExecSql("update ML_USR set NAME = 'second' where USERID = 'ADMIN'");
  EXPECT_FALSE(a.ok());
  EXPECT_TRUE(kvdb::IsConflict(a.message)) << Msg(a);
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_LT(t.elapsed(), 3000) << "a timed-out wait is not repeated";

  // The select reads the last committed name at once.
  t.restart();
  EXPECT_EQ(Scalar(*e, "select NAME from ML_USR where USERID = 'ADMIN'").toString(), "Administrator");
  EXPECT_LT(t.elapsed(), 500);

  e->setLockTimeoutSec(10);
  commitAfterMs = 300;
  release.set_value();
  t.restart();
  a = e->ExecSql("update ML_USR set NAME = 'second' where USERID = 'ADMIN'");
  EXPECT_TRUE(a.ok()) << Msg(a);
  EXPECT_LT(t.elapsed(), 5000);
  holder.join();
  EXPECT_EQ(Scalar(*e, "select NAME from ML_USR where USERID = 'ADMIN'").toString(), "second");
}

// Plain selects read in read-only transactions; whatever may write (a
// selectable procedure, a locking select, a statement) gets a read-write one.
TEST(Engine, TransactionKindPerStatement) {
  KvTestDb db;
  Engine e(db.config());
  const QString ro = "(select MON$READ_ONLY from MON$TRANSACTIONS where MON$TRANSACTION_ID = current_transaction)";
  const struct {
    QString sql;
    int readOnly;
  } cases[] = {
      {"select " + ro + " from RDB$DATABASE", 1},
      {"select " + ro + " from ML_USR where USERID = 'ADMIN'", 1},
      {"select " + ro + ", k.TKEYNO from GENKEYNO('genno') k", 0},
      {"select " + ro + " from RDB$DATABASE where exists (select 1 from GENKEYNO('genno'))", 0},
      {"select " + ro + " from ML_USR where USERID = 'ADMIN' with lock", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql.toStdString());
    EXPECT_EQ(Scalar(*e, c.sql).toInt(), c.readOnly);
  }
  // A procedure call through MetaSql writes and commits.
  const QJsonValue before = Scalar(*e, "select gen_id(GEN_GENNO, 0) from RDB$DATABASE");
  const KvAnswer a = e->MetaSql("execute procedure GENKEYNO('genno')", 0, nullptr);
  ASSERT_TRUE(a.ok()) << Msg(a);
  EXPECT_EQ(Scalar(*e, "select gen_id(GEN_GENNO, 0) from RDB$DATABASE").toInt(), before.toInt() + 1);
}

// Values as the wire carries them: 64-bit integers whole, each kind in its
// form, and the column kinds and sizes the driver-based path answered.
TEST(Engine, ValuesAndColumns) {
  KvTestDb db;
  Engine e(db.config());
  Exec(*e,
       "create table T_KINDS (ID integer not null primary key, B bigint, S smallint, N numeric(15,2), "
       "N4 numeric(4,1), D double precision, F float, DT date, TM time, TS timestamp, BO boolean, "
       "C char(3), V varchar(10), M blob sub_type text, BIN blob)");
  const qint64 big[] = {9007199254740993LL, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
  for (int i = 0; i < 3; ++i)
    Exec(*e, "insert into T_KINDS (ID, B) values (?, ?)", {i + 1, QVariant::fromValue(big[i])});
  const KvAnswer a = e->MetaSql("select B from T_KINDS order by ID", 0, nullptr);
  ASSERT_TRUE(a.ok()) << Msg(a);
  EXPECT_TRUE(a.toJson().contains("\"rows\":[[9007199254740993],[-9223372036854775808],[9223372036854775807]]"))
      << a.toJson().toStdString();

  Exec(*e,
       "insert into T_KINDS values (10, 1, -2, 0.07, 123.4, 0.1, 0.5, '2024-02-29', '23:59:59.9999', "
       "'0001-01-01 00:00:00.001', true, 'a', 'Gr\u00fc\u00dfe', 'memo \"x\"\n', x'00FF41')");
  Exec(*e, "insert into T_KINDS (ID) values (11)");
  KvAnswer rows = e->MetaSql("select T_KINDS.*, 'lit' as L, M as M2, cast(x'FF41' as varchar(2) character set octets) as O from T_KINDS where ID >= 10 order by ID", 0, nullptr);
  ASSERT_TRUE(rows.ok()) << Msg(rows);
  const QJsonObject o = Obj(rows);
  EXPECT_EQ(J(o["rows"].toArray().at(0).toArray()),
            J(QJsonArray{10, 1, -2, 0.07, 123.4, 0.1, 0.5, "2024-02-29", "23:59:59.999", "0001-01-01T00:00:00.001", true,
                        "a" + QString(11, ' '), "Gr\u00fc\u00dfe", "memo \"x\"\n", QString("AP9B"), "lit" + QString(9, ' '),
                        QString::fromLatin1(QByteArray("memo \"x\"\n").toBase64()), "\ufffdA"}));
  QJsonArray nulls{11};
  for (int i = 1; i < 15; ++i) nulls.append(QJsonValue::Null);
  nulls.append("lit" + QString(9, ' '));
  nulls.append(QJsonValue::Null);
  nulls.append("\ufffdA");  // bytes that are not UTF-8 arrive replaced
  EXPECT_EQ(J(o["rows"].toArray().at(1).toArray()), J(nulls));

  // Column names, kinds and sizes as the driver's fields give them.
  QSqlQuery q(e.conn());
  ASSERT_TRUE(q.exec("select T_KINDS.*, 'lit' as L, M as M2, cast(x'FF41' as varchar(2) character set octets) as O from T_KINDS where ID >= 10 order by ID"));
  const QSqlRecord rec = q.record();
  ASSERT_EQ(rows.columns.size(), rec.count());
  for (int i = 0; i < rec.count(); ++i) {
    SCOPED_TRACE(rec.fieldName(i).toStdString());
    EXPECT_EQ(rows.columns[i].name, rec.fieldName(i));
    EXPECT_EQ(rows.columns[i].type, e->TypeName(rec.field(i)));
    EXPECT_EQ(rows.columns[i].size, KvSqlEngine::CharSize(rec.field(i)));
  }
  EXPECT_EQ(rows.columns[3].type, "ftbcd");
  EXPECT_EQ(rows.columns[3].size, 15);
  EXPECT_EQ(rows.columns[13].type, "ftmemo");
  EXPECT_EQ(rows.columns[16].type, "ftblob");  // an alias is no table column
}

// A long statement stops when cancelled from another thread, is not run
// again, and the engine goes on working.
TEST(Engine, CancelFromAnotherThread) {
  KvTestDb db;
  Engine e(db.config());
  e->CancelRunning();  // idle: nothing to stop, and nothing left pending
  EXPECT_EQ(Scalar(*e, "select 1 from RDB$DATABASE").toInt(), 1);
  Exec(*e, "create table T_SPIN (N integer)");
  const QString loop =
      "execute block returns (n bigint) as declare i bigint = 0; begin while (i < 2000000000) do i = i + 1; "
      "n = i; suspend; end";
  const QString write =
      "execute block as declare i bigint = 0; begin insert into T_SPIN values (1); "
      "while (i < 2000000000) do i = i + 1; end";
  for (const QString& sql : {loop, write}) {
    SCOPED_TRACE(sql.toStdString());
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      e->CancelRunning();
    });
    QElapsedTimer t;
    t.start();
    const KvAnswer a = sql == loop ? e->MetaSql(sql, 0, nullptr) : e->ExecSql(sql);
    canceller.join();
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.message.contains("cancelled")) << Msg(a);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(Scalar(*e, "select count(*) from T_SPIN").toInt(), 0);
  }
}

// A batch with a request id runs once: the same id again answers the first
// outcome, from any engine; a failed batch leaves no trace and may be sent again.
TEST(Engine, RequestIdAppliesOnce) {
  KvTestDb db;
  Engine e1(db.config());
  Engine e2(db.config());
  const QStringList batch = {"insert into ML_REMARK (REMARKID, DESCRIPTION) values ('RQ1', 'x')",
                             "update ML_REMARK set DESCRIPTION = DESCRIPTION || 'y' where REMARKID = 'RQ1'"};
  const KvAnswer first = e1->ExecCacheSql(batch, {1, 1}, {}, "req-1");
  ASSERT_TRUE(first.ok()) << Msg(first);
  EXPECT_EQ(first.rowsAffected, 2);
  for (Engine* e : {&e1, &e2}) {
    const KvAnswer again = (*e)->ExecCacheSql(batch, {1, 1}, {}, "req-1");
    EXPECT_EQ(again.toJson(), first.toJson());
  }
  EXPECT_EQ(Scalar(*e1, "select DESCRIPTION from ML_REMARK where REMARKID = 'RQ1'").toString(), "xy");
  KvAnswer o = e2->RequestOutcome("req-1");
  ASSERT_TRUE(o.ok()) << Msg(o);
  EXPECT_EQ(o.extra["committed"], true);
  EXPECT_EQ(o.extra["answer"].toObject()["rowsAffected"].toInt(), 2);

  // Fails on the second statement: nothing is recorded, a resend runs.
  const QStringList failing = {"insert into ML_REMARK (REMARKID) values ('RQ2')",
                               "insert into ML_REMARK (REMARKID) values ('RQ1')"};
  EXPECT_FALSE(e1->ExecCacheSql(failing, {}, {}, "req-2").ok());
  o = e1->RequestOutcome("req-2");
  EXPECT_EQ(o.extra["committed"], false);
  EXPECT_FALSE(o.extra.contains("answer"));
  const KvAnswer fixed = e1->ExecCacheSql({failing[0]}, {1}, {}, "req-2");
  EXPECT_TRUE(fixed.ok()) << Msg(fixed);
  EXPECT_EQ(e1->RequestOutcome("req-2").extra["committed"], true);

  // ExecSql takes an id too.
  const QString ins = "insert into ML_REMARK (REMARKID) values (?)";
  EXPECT_TRUE(e1->ExecSql(ins, {"RQ3"}, "req-3").ok());
  EXPECT_TRUE(e2->ExecSql(ins, {"RQ3"}, "req-3").ok());

  for (const QString& bad : {QString(65, 'x'), QString("a\nb"), QString("tab\there")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_EQ(e1->ExecCacheSql(batch, {}, {}, bad).status, 400);
    EXPECT_EQ(e1->RequestOutcome(bad).status, 400);
  }
  EXPECT_EQ(e1->RequestOutcome("").status, 400);
  EXPECT_TRUE(KvSqlEngine::IsValidRequestId(QString(64, 'x') ));
}

// A twin of the request committing while this one runs: this one's work is
// rolled back and the twin's answer is given.
TEST(Engine, RequestIdTwinInFlight) {
  KvTestDb db;
  Engine e(db.config());
  std::promise<void> inserted;
  std::thread twin([&] {
    Engine t(db.config());
    QSqlDatabase& c = t.conn();
    c.transaction();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec("insert into KV_REQUEST (REQUESTID, DONE, ANSWER) values "
                       "('twin', current_timestamp, '{\"status\":200,\"rowsAffected\":7}')"))
        << q.lastError().text().toStdString();
    inserted.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    q.finish();
    EXPECT_TRUE(c.commit());
  });
  inserted.get_future().wait();
  const KvAnswer a = e->ExecSql("insert into ML_REMARK (REMARKID) values ('TW1')", {}, "twin");
  twin.join();
  ASSERT_TRUE(a.ok()) << Msg(a);
  EXPECT_EQ(a.rowsAffected, 7);
  EXPECT_EQ(Scalar(*e, "select count(*) from ML_REMARK where REMARKID = 'TW1'").toInt(), 0);
}
