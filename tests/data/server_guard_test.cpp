// One address or one user name may not take more than its share: connect
// floods, password guessing, and answers bigger than the server can hold.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/server/kvguard.h"
#include "kvtest.h"

namespace {

// ---- the guard's own rules, on a clock the test moves ----

struct FakeClock {
  qint64 now = 0;
  KvGuard::Clock fn() {
    return [this] { return now; };
  }
};

}  // namespace

TEST(ServerGuard, ConnectsAreABurstThenARate) {
  FakeClock clock;
  KvGuardLimits limits;
  limits.connectBurst = 4;
  limits.connectPerSec = 2;
  KvGuard g(limits, clock.fn());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(g.AllowConnect("10.0.0.1")) << i;
  EXPECT_FALSE(g.AllowConnect("10.0.0.1"));
  EXPECT_TRUE(g.AllowConnect("10.0.0.2"));  // every address has its own
  clock.now = 499;
  EXPECT_FALSE(g.AllowConnect("10.0.0.1"));
  clock.now = 500;  // half a second: one more at two a second
  EXPECT_TRUE(g.AllowConnect("10.0.0.1"));
  EXPECT_FALSE(g.AllowConnect("10.0.0.1"));
  g.Greeted("10.0.0.1");  // a connection that presented the secret gives its place back
  EXPECT_TRUE(g.AllowConnect("10.0.0.1"));
  EXPECT_FALSE(g.AllowConnect("10.0.0.1"));
  clock.now += 60000;  // a long quiet time saves up no more than the burst
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(g.AllowConnect("10.0.0.1")) << i;
  EXPECT_FALSE(g.AllowConnect("10.0.0.1"));
}

TEST(ServerGuard, FailedLoginsDoubleTheWaitOfTheirAddressAndUser) {
  FakeClock clock;
  KvGuardLimits limits;
  limits.loginDelayMs = 1000;
  limits.loginDelayMaxMs = 5000;
  limits.forgetMs = 60000;
  KvGuard g(limits, clock.fn());
  const QString a = "10.0.0.1", b = "10.0.0.2";
  for (const qint64 delay : {1000, 2000, 4000, 5000, 5000}) {
    SCOPED_TRACE(delay);
    ASSERT_EQ(g.LoginWaitMs(a, "ADMIN"), 0);
    g.LoginFailed(a, "ADMIN");
    EXPECT_EQ(g.LoginWaitMs(a, "ADMIN"), delay);
    EXPECT_EQ(g.LoginWaitMs(a, "SUPERVISOR"), delay);  // the address waits, whoever it tries
    EXPECT_EQ(g.LoginWaitMs(b, "ADMIN"), delay);       // the user waits, wherever tried from
    EXPECT_EQ(g.LoginWaitMs(b, "ADMIN  "), delay);     // the database ignores trailing blanks
    EXPECT_EQ(g.LoginWaitMs(b, "SUPERVISOR"), 0);
    clock.now += delay - 1;
    EXPECT_EQ(g.LoginWaitMs(a, "ADMIN"), 1);
    clock.now += 1;
  }
  // A success clears its address and its user.
  g.LoginFailed(a, "ADMIN");
  g.LoginSucceeded(a, "ADMIN");
  EXPECT_EQ(g.LoginWaitMs(a, "SUPERVISOR"), 0);
  EXPECT_EQ(g.LoginWaitMs(b, "ADMIN"), 0);
  g.LoginFailed(a, "ADMIN");
  EXPECT_EQ(g.LoginWaitMs(a, "ADMIN"), 1000);  // counted afresh

  // The wait counts from the start of the failed try.
  g.LoginSucceeded(a, "ADMIN");
  g.LoginFailed(a, "ADMIN", clock.now - 300);
  EXPECT_EQ(g.LoginWaitMs(a, "ADMIN"), 700);
  // Failures long past are forgotten.
  clock.now += 60001;
  g.LoginFailed(a, "ADMIN");
  EXPECT_EQ(g.LoginWaitMs(a, "ADMIN"), 1000);
}

TEST(ServerGuard, AddressKeys) {
  const struct {
    const char* address;
    const char* key;
  } cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},  // IPv4 seen through an IPv6 socket
      {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:bbbb::9", "2001:db8:1:2::/64"},  // the same machine's network
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
  };
  for (const auto& c : cases) EXPECT_EQ(KvGuard::AddressKey(QHostAddress(c.address)), c.key) << c.address;
}

TEST(ServerGuard, HelloPoolClosesTheOldestSilentOneToMakeRoom) {
  FakeClock clock;
  KvHelloPool pool(5, 2, 100, clock.fn());
  EXPECT_TRUE(pool.Admit(1, "A").isEmpty());
  EXPECT_TRUE(pool.Admit(2, "A").isEmpty());
  // Connections that came a moment ago are not silent yet: the pool grows.
  EXPECT_TRUE(pool.Admit(3, "A").isEmpty());
  EXPECT_EQ(pool.Count("A"), 3);
  clock.now = 100;
  EXPECT_EQ(pool.Admit(4, "A"), QList<quintptr>{1});  // the address's own oldest
  EXPECT_FALSE(pool.Leave(1));                        // closed: its Hello comes too late
  EXPECT_TRUE(pool.Admit(5, "B").isEmpty());
  EXPECT_TRUE(pool.Admit(6, "C").isEmpty());
  EXPECT_EQ(pool.Count(), 5);
  EXPECT_EQ(pool.Admit(7, "D"), QList<quintptr>{2});  // full: the oldest silent one of all
  EXPECT_TRUE(pool.Leave(3));                         // said Hello in time
  EXPECT_EQ(pool.Count("A"), 1);
  EXPECT_EQ(pool.Count(), 4);
}

TEST(ServerGuard, AnswerBudget) {
  KvAnswerBudget budget(100);
  EXPECT_TRUE(budget.Take(60));
  EXPECT_FALSE(budget.Take(50));
  EXPECT_EQ(budget.Used(), 60);
  budget.Give(60);
  EXPECT_TRUE(budget.Take(100));
  budget.Force(10);  // held already: counted even past the limit
  EXPECT_EQ(budget.Used(), 110);
  EXPECT_FALSE(budget.Take(1));
}

TEST(ServerGuard, LimitsAreReadFromTheServerSettings) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("server.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Server]\nConnections=5\nHelloTimeout=2\nPreHelloConnections=8\nPreHelloPerAddress=2\nPreHelloGrace=0.25\n"
          "ConnectBurst=0\n"
          "ConnectRate=1.5\nLoginDelay=0.5\nLoginDelayMax=10\nMaxAnswerMB=16\nAnswerMemoryMB=128\nLockTimeout=abc\n");
  f.close();
  KvServerOptions o;
  ASSERT_TRUE(o.ReadSettings(ini));
  EXPECT_EQ(o.maxConnections, 5);
  EXPECT_EQ(o.helloTimeoutSec, 2);
  EXPECT_EQ(o.preHelloMax, 8);
  EXPECT_EQ(o.preHelloPerAddress, 2);
  EXPECT_EQ(o.preHelloGraceMs, 250);
  EXPECT_EQ(o.connectBurst, 0);
  EXPECT_EQ(o.connectPerSec, 1.5);
  EXPECT_EQ(o.loginDelayMs, 500);
  EXPECT_EQ(o.loginDelayMaxMs, 10000);
  EXPECT_EQ(o.maxAnswerBytes, qint64(16) << 20);
  EXPECT_EQ(o.answerBudgetBytes, qint64(128) << 20);
  EXPECT_EQ(o.lockTimeoutSec, 10);  // not a number: left as it was
  EXPECT_FALSE(KvServerOptions().ReadSettings(dir.filePath("none.ini")));
}

// ---- through a real server ----

namespace {

QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }
QJsonObject login(const QString& user, const QString& password) {
  return {{"function", "Login"}, {"user", user}, {"password", password}};
}
int Status(const std::optional<QJsonObject>& a) { return a ? a->value("status").toInt() : -1; }

// A client on a plain socket from a loopback address of its choice (to the
// server 127.0.0.2 is another machine than 127.0.0.1), reading only when asked.
class Raw {
 public:
  explicit Raw(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &me.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) closed_ = true;
  }
  ~Raw() { ::close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  void send(const QJsonObject& o) {
    const QByteArray frame = Tfrm_server::Frame(QJsonDocument(o).toJson(QJsonDocument::Compact));
    for (qsizetype at = 0; at < frame.size();) {
      const ssize_t n = ::send(fd_, frame.constData() + at, size_t(frame.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return;
      at += n;
    }
  }
  std::optional<QJsonObject> answer(int timeoutMs = 30000) {
    char head[4];
    if (!read(head, 4, timeoutMs)) return std::nullopt;
    QByteArray body(qFromBigEndian<quint32>(head), Qt::Uninitialized);
    if (!read(body.data(), body.size(), timeoutMs)) return std::nullopt;
    return QJsonDocument::fromJson(body).object();
  }
  std::optional<QJsonObject> ask(const QJsonObject& o) {
    send(o);
    return answer();
  }
  // Whether anything has arrived, without reading it.
  bool readable(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }
  // Whether the server has closed the connection (within timeoutMs); what
  // arrives meanwhile is dropped.
  bool closedWithin(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!closed_) {
      const qint64 left = timeoutMs - t.elapsed();
      if (!readable(int(qMax<qint64>(0, left)))) return false;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) closed_ = true;
    }
    return true;
  }

 private:
  bool read(char* p, qsizetype n, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (n > 0) {
      if (!readable(int(qMax<qint64>(0, timeoutMs - t.elapsed())))) return false;
      const ssize_t got = ::recv(fd_, p, size_t(n), 0);
      if (got <= 0) return false;
      p += got;
      n -= got;
    }
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
};

// A server over a fresh database with the test's limits, and a SUPERVISOR
// client logged in from 127.0.0.1 before anything else happens.
struct GuardServer {
  KvTestDb db;
  Tfrm_server server;
  KvWireClient admin;

  explicit GuardServer(const std::function<void(KvServerOptions&)>& tune) {
    KvServerOptions opt = TestServerOptions(db);
    // The limits are probed from plain sockets bound to chosen addresses.
    opt.certificate.clear();
    opt.key.clear();
    tune(opt);
    Tfrm_server::StartError why;
    QString err;
    if (!server.Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
    connect(admin);
    LoginForArranging(admin);
  }
  ~GuardServer() { admin.disconnectFromServer(); }
  quint16 port() const { return server.Port(); }
  void connect(KvWireClient& c) {
    c.setEndpoint("127.0.0.1", server.Port(), db.secret());
  }
  QJsonObject hello(const QByteArray& session = {}) const {
    QJsonObject h{{"function", "Hello"}, {"secret", QString::fromUtf8(db.secret())}};
    if (!session.isEmpty()) h.insert("session", QString::fromLatin1(session));
    return h;
  }
  int fails(const char* user) {
    return Rows(admin.request(meta(QStringLiteral("select FAILLOGINCOUNT from ML_USR where USERID = '%1'").arg(user))))
        .value(0)
        .value(0)
        .toInt();
  }
};

}  // namespace

// Silent connections from a few addresses hold a few places of the waiting
// pool at most; a client with a session, and one logging in, still get in,
// though the attachments are few.
TEST(ServerGuard, FloodOfSilentConnectionsKeepsNobodyOut) {
  GuardServer s([](KvServerOptions& o) {
    o.maxConnections = 3;
    o.helloTimeoutSec = 60;  // the flood stays until the test ends
    o.preHelloGraceMs = 0;   // silent at once: no waiting for the flood to age
  });
  std::vector<std::unique_ptr<Raw>> flood;  // five addresses, eight each
  for (int a = 2; a <= 6; ++a)
    for (int i = 0; i < 8; ++i)
      flood.push_back(std::make_unique<Raw>(s.port(), QStringLiteral("127.0.0.%1").arg(a).toLatin1().constData()));
  // The pool (16, four from one address) closes the oldest to make room.
  auto stillOpen = [&](int from, int to) {
    int open = 0;
    for (int i = from; i < to; ++i) open += !flood[i]->closedWithin(0);
    return open;
  };
  QElapsedTimer t;
  t.start();
  while (stillOpen(0, 40) > 16 && t.elapsed() < 10000) QThread::msleep(20);
  EXPECT_LE(stillOpen(0, 40), 16);
  for (int a = 0; a < 5; ++a) EXPECT_LE(stillOpen(a * 8, a * 8 + 8), 4) << "127.0.0." << a + 2;

  KvWireClient withSession;
  s.connect(withSession);
  withSession.setSession(s.admin.session());
  EXPECT_EQ(withSession.request(meta("select 1 from SETUP"))["status"].toInt(), 200);
  KvWireClient loggingIn;
  s.connect(loggingIn);
  EXPECT_FALSE(LoginAs(loggingIn, "ADMIN", "ADMIN").isEmpty());
  EXPECT_EQ(loggingIn.request(meta("select 1 from SETUP"))["status"].toInt(), 200);
  withSession.disconnectFromServer();
  loggingIn.disconnectFromServer();
}

TEST(ServerGuard, ConnectsBeyondTheRateAreClosedAtOnce) {
  GuardServer s([](KvServerOptions& o) {
    o.connectBurst = 3;
    o.connectPerSec = 0.2;
    o.helloTimeoutSec = 60;
  });
  std::vector<std::unique_ptr<Raw>> burst;
  for (int i = 0; i < 6; ++i) burst.push_back(std::make_unique<Raw>(s.port(), "127.0.0.2"));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(burst[i]->closedWithin(5000)) << i;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(burst[i]->closedWithin(0)) << i;  // still waiting for their Hello
  // Connections that present the secret give their place back: a client
  // connecting again and again from one address is never cut off.
  for (int i = 0; i < 6; ++i) {
    Raw c(s.port(), "127.0.0.3");
    EXPECT_EQ(Status(c.ask(s.hello(s.admin.session()))), 200) << i;
  }
}

// After a failed login its address and its user wait; a login inside the
// wait is answered 429 before any password check, so it is no try: the
// right password does not get in, a wrong one does not count toward the lock.
TEST(ServerGuard, FailedLoginsSlowTheNextBeforeAnyPasswordCheck) {
  GuardServer s([](KvServerOptions& o) { o.loginDelayMs = o.loginDelayMaxMs = 60000; });
  Raw a(s.port(), "127.0.0.2"), b(s.port(), "127.0.0.3");
  ASSERT_EQ(Status(a.ask(s.hello())), 200);
  ASSERT_EQ(Status(b.ask(s.hello())), 200);
  ASSERT_EQ(a.ask(login("ADMIN", "wrong"))->value("outcome"), "BADPASSWORD");
  ASSERT_EQ(s.fails("ADMIN"), 1);

  const QJsonObject change{{"function", "ChangePassword"}, {"user", "ADMIN"}, {"oldPassword", "ADMIN"}, {"newPassword", "x"}};
  const struct {
    const char* what;
    Raw* client;
    QJsonObject request;
    int status;
  } cases[] = {
      {"the right password", &a, login("ADMIN", "ADMIN"), 429},
      {"another wrong one", &a, login("ADMIN", "guess"), 429},
      {"another user from the address", &a, login("SUPERVISOR", "SUPERVISOR"), 429},
      {"the user from another address", &b, login("ADMIN", "ADMIN"), 429},
      {"another user from another address", &b, login("SUPERVISOR", "SUPERVISOR"), 200},
      {"the user's old password, from there", &b, change, 429},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = c.client->ask(c.request);
    ASSERT_EQ(Status(answer), c.status);
    if (c.status == 429) {
      EXPECT_EQ(answer->value("error").toInt(), 429);
      const int after = answer->value("retryAfter").toInt();
      EXPECT_GE(after, 50);  // what is left of the minute (the machine may be slow)
      EXPECT_LE(after, 60);
      EXPECT_EQ(answer->value("message").toString(), QString("Too many failed logins, try again in %1 s").arg(after));
      EXPECT_FALSE(answer->contains("outcome"));
    } else {
      EXPECT_EQ(answer->value("outcome"), "OK");
    }
  }
  EXPECT_EQ(s.fails("ADMIN"), 1);
}

// An unknown user and a wrong password get the same answer, carrying no row
// of the user, and then the same wait; only a login that succeeds gets the row.
TEST(ServerGuard, UnknownUserIsAnsweredAsAWrongPassword) {
  GuardServer s([](KvServerOptions& o) { o.loginDelayMs = o.loginDelayMaxMs = 60000; });
  Raw a(s.port(), "127.0.0.2"), b(s.port(), "127.0.0.3"), c(s.port(), "127.0.0.4");
  for (Raw* r : {&a, &b, &c}) ASSERT_EQ(Status(r->ask(s.hello())), 200);
  const auto unknown = a.ask(login("NOBODY", "guess"));
  const auto wrong = b.ask(login("ADMIN", "guess"));
  ASSERT_TRUE(unknown && wrong);
  EXPECT_EQ(*unknown, *wrong);
  EXPECT_EQ(wrong->value("outcome"), "BADPASSWORD");
  EXPECT_EQ(wrong->value("rows").toArray(), QJsonArray{});
  EXPECT_EQ(wrong->value("columns").toArray(), QJsonArray{});
  // Then both wait alike (what is left of the wait aside).
  auto waiting = [](Raw& r, const QJsonObject& request) {
    QJsonObject answer = r.ask(request).value_or(QJsonObject{});
    EXPECT_EQ(answer.value("status").toInt(), 429);
    answer.remove("message");
    answer.remove("retryAfter");
    return answer;
  };
  EXPECT_EQ(waiting(a, login("NOBODY", "guess")), waiting(b, login("ADMIN", "guess")));

  const auto ok = c.ask(login("SUPERVISOR", "SUPERVISOR"));
  ASSERT_EQ(ok->value("outcome"), "OK");
  const QJsonArray cols = ok->value("columns").toArray();
  const QJsonArray row = ok->value("rows").toArray().at(0).toArray();
  ASSERT_EQ(cols.size(), row.size());
  for (int i = 0; i < cols.size(); ++i)
    if (cols[i].toObject().value("name") == "LEVELNO") EXPECT_EQ(row[i].toInt(), 99);
}

namespace {
// About 2.4 MB of rows, in one answer unless paged.
const char kBigSelect[] =
    "with recursive n (I) as (select 1 from SETUP union all select I + 1 from n where I < 300) "
    "select I, cast(lpad('', 8000, 'x') as varchar(8000)) as T from n";
}  // namespace

// An answer over the cap is refused once its rows pass it, and says how to
// read it instead; paged, the same rows come.
TEST(ServerGuard, AnswerOverTheCapIsRefusedWithTheWayToPageIt) {
  GuardServer s([](KvServerOptions& o) { o.maxAnswerBytes = 1 << 20; });
  QJsonObject paged = meta(kBigSelect);
  paged.insert("packetSize", 1000);
  const QJsonObject refused[] = {
      meta(kBigSelect),
      paged,  // a packet is one answer too
      {{"function", "RPC"}, {"fields", QJsonArray{"GETMETASQL", "", kBigSelect}}},
      // One blob bigger than the cap is not even read.
      meta("with recursive n (I) as (select 1 from SETUP union all select I + 1 from n where I < 300) "
           "select list(cast(lpad('', 8000, 'x') as varchar(8000)), '') from n"),
  };
  for (const QJsonObject& r : refused) {
    SCOPED_TRACE(QJsonDocument(r).toJson(QJsonDocument::Compact).left(80).toStdString());
    const QJsonObject a = s.admin.request(r);
    EXPECT_EQ(a["status"].toInt(), 413);
    EXPECT_EQ(a["error"].toInt(), 413);
    const QString msg = a["message"].toString();
    EXPECT_TRUE(msg.contains("1 MiB") && msg.contains("packetSize") && msg.contains("NextPacket")) << msg.toStdString();
    EXPECT_EQ(a["rows"].toArray(), QJsonArray{});
    EXPECT_EQ(s.admin.request(meta("select 1 from SETUP"))["rows"].toArray(), QJsonArray{QJsonArray{1}});
  }
  paged.insert("packetSize", 100);
  QJsonObject a = s.admin.request(paged);
  int rows = 0;
  while (a["status"].toInt() == 200) {
    rows += a["rows"].toArray().size();
    if (!a["more"].toBool()) break;
    a = s.admin.request({{"function", "NextPacket"}, {"packetSize", 100}});
  }
  EXPECT_EQ(a["status"].toInt(), 200) << a["message"].toString().toStdString();
  EXPECT_EQ(rows, 300);
}

// While one client leaves a big answer unread, the server's memory for
// answers is taken: another big answer is refused (503), a small one still
// served; once the first is read, the second gets through.
TEST(ServerGuard, UnreadAnswersHoldTheBudgetAndAnotherBigOneWaits) {
  GuardServer s([](KvServerOptions& o) { o.maxAnswerBytes = o.answerBudgetBytes = qint64(32) << 20; });
  // About 24 MB: 3000 rows of 8000 characters.
  const QString big =
      "with recursive n (I) as (select 1 from SETUP union all select I + 1 from n where I < 100) "
      "select a.I, cast(lpad('', 8000, 'x') as varchar(8000)) as T from n a join n b on b.I <= 30";
  const QByteArray session = s.admin.session();
  Raw hog(s.port(), "127.0.0.1", 16384);  // a small window: the answer waits in the server
  ASSERT_EQ(Status(hog.ask(s.hello(session))), 200);
  hog.send(meta(big));
  ASSERT_TRUE(hog.readable(60000));  // built and being sent

  Raw other(s.port());
  ASSERT_EQ(Status(other.ask(s.hello(session))), 200);
  const auto refused = other.ask(meta(big));
  ASSERT_EQ(Status(refused), 503);
  EXPECT_TRUE(refused->value("message").toString().contains("packetSize")) << refused->value("message").toString().toStdString();
  EXPECT_EQ(Status(other.ask(meta("select 1 from SETUP"))), 200);

  const auto held = hog.answer(60000);
  ASSERT_EQ(Status(held), 200);
  EXPECT_EQ(held->value("rows").toArray().size(), 3000);
  const auto later = other.ask(meta(big));
  ASSERT_EQ(Status(later), 200) << later->value("message").toString().toStdString();
  EXPECT_EQ(later->value("rows").toArray().size(), 3000);
}
