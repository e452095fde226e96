// The server's workers: one connection's long statement does not hold up the
// others, limits end idle or slow connections, nothing runs before a login,
// and a write repeated with its request id is applied once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <optional>
#include <thread>

#include "kvbusy.h"
#include "kvtest.h"

namespace {


// A blocking client: the server answers from its own threads, so the test
// thread may simply wait on the socket.
class Blocking {
 public:
  explicit Blocking(quint16 port) {
    // Taken as it is decrypted: a close right behind an answer may otherwise
    // drop it before a blocking read gets to it.
    QObject::connect(&s_, &QIODevice::readyRead, [this] { buf_.append(s_.readAll()); });
    ConnectTls(s_, port);
    s_.waitForEncrypted(5000);
  }
  void sendRaw(const QByteArray& b) {
    s_.write(b);
    s_.waitForBytesWritten(5000);
  }
  void send(const QJsonObject& o) { sendRaw(Tfrm_server::Frame(QJsonDocument(o).toJson(QJsonDocument::Compact))); }
  std::optional<QJsonObject> answer(int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (buf_.size() >= 4) {
        const qint64 n = qFromBigEndian<quint32>(buf_.constData());
        if (buf_.size() >= n + 4) {
          const QJsonObject o = QJsonDocument::fromJson(buf_.mid(4, n)).object();
          buf_.remove(0, n + 4);
          return o;
        }
      }
      if (s_.state() != QAbstractSocket::ConnectedState && s_.bytesAvailable() == 0) return std::nullopt;
      s_.waitForReadyRead(50);
      buf_.append(s_.readAll());
    }
    return std::nullopt;
  }
  std::optional<QJsonObject> ask(const QJsonObject& o) {
    send(o);
    return answer();
  }
  // True when the server closed the connection within timeoutMs.
  bool closedWithin(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (s_.state() == QAbstractSocket::UnconnectedState) return true;
      s_.waitForReadyRead(50);
      buf_.append(s_.readAll());
    }
    return s_.state() == QAbstractSocket::UnconnectedState;
  }
  void close() { s_.abort(); }

 private:
  QSslSocket s_;
  QByteArray buf_;
};

int status(const std::optional<QJsonObject>& a) { return a ? (*a)["status"].toInt() : -1; }

QJsonObject hello(const KvTestDb& db, const QByteArray& session = {}) {
  QJsonObject h{{"function", "Hello"}, {"secret", QString::fromUtf8(db.secret())}};
  if (!session.isEmpty()) h.insert("session", QString::fromLatin1(session));
  return h;
}

QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }

struct SmallLimits {
  KvTestDb db;
  Tfrm_server server;
  explicit SmallLimits(int maxConnections = 32) {
    KvServerOptions opt = TestServerOptions(db);
    opt.frameTimeoutSec = 1;
    opt.helloTimeoutSec = 1;
    opt.cursorTimeoutSec = 1;
    opt.maxConnections = maxConnections;
    Tfrm_server::StartError why;
    QString err;
    if (!server.Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
  }
  // A connection logged in as SUPERVISOR.
  std::unique_ptr<Blocking> login() {
    auto c = std::make_unique<Blocking>(server.Port());
    if (status(c->ask(hello(db))) != 200) return nullptr;
    const auto a = c->ask({{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}});
    if (!a || (*a)["outcome"].toString() != "OK") return nullptr;
    return c;
  }
};

}  // namespace

TEST(ServerThreads, LongStatementDoesNotDelayOtherConnections) {
  KvTestServer t;
  Blocking slow(t.port());
  ASSERT_EQ(status(slow.ask(hello(t.db(), t.session()))), 200);
  slow.send(meta(BusyForSql(2000)));
  QThread::msleep(200);  // the long statement is running

  Blocking quick(t.port());
  ASSERT_EQ(status(quick.ask(hello(t.db(), t.session()))), 200);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(status(quick.ask(meta("select 1 from SETUP"))), 200);
  // Twenty answers while the other statement still runs: far below its 2 s.
  EXPECT_LT(timer.elapsed(), 1500);
  const auto a = slow.answer(10000);
  ASSERT_EQ(status(a), 200);
  EXPECT_GT((*a)["rows"].toArray().size(), 0);
}

TEST(ServerThreads, NothingRunsBeforeALogin) {
  KvTestServer t;
  Blocking c(t.port());
  ASSERT_EQ(status(c.ask(hello(t.db()))), 200);
  const QList<QJsonObject> refused{
      meta("select USERID from ML_USR"),
      {{"function", "ExecSql"}, {"sql", "delete from ML_USR"}},
      {{"function", "ExecCacheSQL"}, {"statements", QJsonArray{"create table X1 (A integer)"}}},
      {{"function", "SQL"}, {"table", "ML_USR"}},
      {{"function", "GETDBTABLES"}},
      {{"function", "RPC"}, {"fields", QJsonArray{"SQUARE", "2", "3"}}},
      {{"function", "ChangePassword"}, {"user", "ADMIN"}, {"oldPassword", "ADMIN"}, {"newPassword", "X"}},
      {{"function", "RequestStatus"}, {"requestId", "abc"}},
  };
  for (const QJsonObject& r : refused) EXPECT_EQ(status(c.ask(r)), 401) << r["function"].toString().toStdString();

  // What the login window reads first is answered.
  EXPECT_EQ(status(c.ask(meta("Select VersionNo from setup"))), 200);
  // A wrong password leaves the connection without a user.
  EXPECT_EQ((*c.ask({{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "nope"}}))["outcome"].toString(),
            "BADPASSWORD");
  EXPECT_EQ(status(c.ask(meta("select 1 from SETUP"))), 401);

  // A session that does not exist is refused at the Hello.
  Blocking forged(t.port());
  EXPECT_EQ(status(forged.ask(hello(t.db(), QByteArray(64, 'a')))), 401);
  EXPECT_TRUE(forged.closedWithin(3000));
  // The test server's own session lets a second connection in without a password.
  Blocking second(t.port());
  ASSERT_EQ(status(second.ask(hello(t.db(), t.session()))), 200);
  EXPECT_EQ(status(second.ask(meta("select 1 from SETUP"))), 200);
  // EXECUTE STATEMENT could open an attachment as another user: never from a client.
  EXPECT_EQ(status(second.ask(meta("execute block returns (H varchar(200)) as begin execute statement "
                                    "'select 1 from SETUP' into :H; suspend; end"))),
            403);
  // Once logged out, the session opens nothing.
  EXPECT_EQ(status(second.ask({{"function", "Logout"}})), 200);
  EXPECT_EQ(status(second.ask(meta("select 1 from SETUP"))), 401);
  Blocking third(t.port());
  EXPECT_EQ(status(third.ask(hello(t.db(), t.session()))), 401);
}

TEST(ServerThreads, WriteRepeatedWithItsRequestIdIsAppliedOnce) {
  KvTestServer t;
  const QJsonObject write{{"function", "ExecCacheSQL"},
                          {"requestId", "save-42"},
                          {"statements", QJsonArray{"insert into ML_REMARK (REMARKID, DESCRIPTION) values ('W1', 'T')"}}};
  // The first answer is lost: the connection breaks before it is read.
  {
    Blocking c(t.port());
    ASSERT_EQ(status(c.ask(hello(t.db(), t.session()))), 200);
    c.send(write);
    QThread::msleep(300);
    c.close();
  }
  QThread::msleep(300);
  const QJsonObject st = t.client().request({{"function", "RequestStatus"}, {"requestId", "save-42"}});
  EXPECT_TRUE(st["committed"].toBool());
  // Sent again: answered as the first time, not run again.
  const QJsonObject again = t.client().request(write);
  EXPECT_EQ(again["status"].toInt(), 200) << again["message"].toString().toStdString();
  EXPECT_EQ(
      t.request("MetaSql", "select count(*) from ML_REMARK where REMARKID = 'W1'")["rows"].toArray()[0].toArray()[0].toInt(),
      1);
  EXPECT_FALSE(t.client().request({{"function", "RequestStatus"}, {"requestId", "never-sent"}})["committed"].toBool());
}

TEST(ServerThreads, LimitsEndSlowIdleAndOversizedConnections) {
  SmallLimits s(2);
  // No Hello in time.
  Blocking mute(s.server.Port());
  EXPECT_TRUE(mute.closedWithin(4000));
  // A frame that does not arrive whole in time.
  Blocking trickle(s.server.Port());
  trickle.sendRaw(QByteArray("\x00\x00\x00\x40{\"fun", 9));
  EXPECT_TRUE(trickle.closedWithin(4000));
  // Before Hello only small frames are read.
  Blocking big(s.server.Port());
  big.sendRaw(Tfrm_server::Frame(QByteArray(5000, ' ')));
  EXPECT_EQ(status(big.answer()), 400);
  EXPECT_TRUE(big.closedWithin(4000));

  // A paged select left unread gives its rows up after the cursor limit.
  auto reader = s.login();
  ASSERT_TRUE(reader);
  auto first = reader->ask({{"function", "MetaSql"}, {"packetSize", 1}, {"sql", "select USERID from ML_USR"}});
  ASSERT_EQ(status(first), 200);
  EXPECT_TRUE((*first)["more"].toBool());
  QThread::msleep(1800);
  EXPECT_EQ(status(reader->ask({{"function", "NextPacket"}, {"packetSize", 1}})), 400);

  // Two attachments at most: a third logged-in connection is told the server is busy.
  auto other = s.login();
  ASSERT_TRUE(other);
  auto third = std::make_unique<Blocking>(s.server.Port());
  ASSERT_EQ(status(third->ask(hello(s.db))), 200);
  EXPECT_EQ(status(third->ask({{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}})), 503);
  // Once one leaves, there is room again.
  other->close();
  QThread::msleep(500);
  EXPECT_TRUE(s.login() != nullptr);
}

TEST(ServerThreads, ClientThatHangsUpHasItsStatementCancelled) {
  KvTestServer t;
  const int before = t.server().ClientCount();
  {
    Blocking c(t.port());
    ASSERT_EQ(status(c.ask(hello(t.db(), t.session()))), 200);
    c.send(meta(BusyForSql(20000)));
    QThread::msleep(300);
    c.close();
  }
  // The worker is free long before the 20 s statement would end.
  QElapsedTimer timer;
  timer.start();
  while (t.server().ClientCount() > before && timer.elapsed() < 10000) QThread::msleep(50);
  EXPECT_EQ(t.server().ClientCount(), before);
  EXPECT_LT(timer.elapsed(), 5000);
}

TEST(ServerThreads, StopLetsTheRunningRequestFinish) {
  KvTestDb db;
  auto server = std::make_unique<Tfrm_server>();
  KvServerOptions opt = TestServerOptions(db);
  Tfrm_server::StartError why;
  QString err;
  ASSERT_TRUE(server->Start(opt, &why, &err)) << err.toStdString();
  Blocking c(server->Port());
  ASSERT_EQ(status(c.ask(hello(db))), 200);
  ASSERT_EQ((*c.ask({{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}}))["outcome"].toString(),
            "OK");
  c.send(meta(BusyForSql(1000)));
  QThread::msleep(200);
  std::thread stopper([&] { server->Stop(10000); });
  const auto a = c.answer(10000);
  stopper.join();
  EXPECT_EQ(status(a), 200);
  EXPECT_EQ(server->ClientCount(), 0);
  EXPECT_EQ(server->Port(), 0);
}
