// Load on kelvora-server as its own process, with many clients at once.
//
//   bench_load [--database FILE] [--seconds N]
//
// Makes a database with kelvora-db in a temporary folder (or works on a copy
// of FILE and the server.secret, server.crt and server.key beside it), starts kelvora-server on a free
// loopback port with --connections 64 and measures, in one run:
//   a. a one-row select directly on the database and through the server with
//      one client: milliseconds added per request;
//   b. 20 and 50 clients, each on its own connection, sending mixed requests
//      (one-row selects, updates and inserts through ExecSql, a key draw
//      through a procedure) without pause: requests per second, p50 and p99;
//   c. p99 of one-row selects from a few clients while another client runs a
//      query of about 2 seconds, against the same clients without it.
// The direct select runs on a copy of the file: the embedded engine in
// SuperServer mode keeps a database file to the one process that opened it.
//
// KV_BENCH_FORCED_WRITES=1 keeps the database's synchronous writes (off by
// default, as in bench_server: both paths would pay the disk alike).
// Ends with a summary of ratios against the baseline of the same run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "data/server/kvdatabase.h"
#include "shell/kvprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ids run from 1 to kRows: the setup script fills that many rows, and every select and update
// draws its key from that range.
constexpr int kRows = 1000;           // rows of BENCH_ONE, selected and updated by key
// Passed to the server as --connections and printed in the header and summary lines.
constexpr int kServerConnections = 64;
constexpr int kSelectClients = 4;     // clients of part c
constexpr int kSelectPauseMs = 2;     // their pause between requests, as people at windows

[[noreturn]] void die(const std::string& what) { throw std::runtime_error(what); }
[[noreturn]] void die(const QString& what) { die(what.toStdString()); }
[[noreturn]] void die(const char* what) { die(std::string(what)); }

// Converts any clock duration to fractional milliseconds, so 1500 microseconds gives 1.5.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The q-quantile (nearest rank) of latencies in milliseconds.
double quantile(std::vector<double> v, double q) {
  // An empty sample gives -1, and that shows in the printed tables. The vector is taken by value,
  // so sorting leaves the caller's samples alone.
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // Nearest rank: with ten sorted values, q 0.5 gives rank 5 (index 4) and q 0.99 gives ceil(9.9)
  // = 10 (index 9, the largest). q 0 gives rank 0, clamped to index 0. q 1.0 gives the last value,
  // which part c uses as its maximum.
  const size_t rank = size_t(std::ceil(q * double(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The plain average, or -1 for an empty sample.
double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? -1 : s / double(v.size());
}

// The id goes into the text itself, not as a parameter, so each distinct id is a distinct
// statement. The answer should be one row of the five columns.
std::string oneRowSql(int id) {
  return "select ID, CODE, NAME, AMOUNT, UPDATED from BENCH_ONE where ID = " + std::to_string(id);
}

// Builds a compact JSON MetaSql request. The callers read the answer's "status" and its "rows"
// array.
QByteArray metaSql(const std::string& sql) {
  return QJsonDocument(QJsonObject{{"function", "MetaSql"}, {"sql", QString::fromStdString(sql)}})
      .toJson(QJsonDocument::Compact);
}

// Builds an ExecSql request with positional parameters for the "?" marks. Callers check
// "rowsAffected" in the answer.
QByteArray execSql(const char* sql, const QJsonArray& params) {
  return QJsonDocument(QJsonObject{{"function", "ExecSql"}, {"sql", sql}, {"params", params}})
      .toJson(QJsonDocument::Compact);
}

// The clients' TLS settings: only the installation's certificate is trusted
// (the server is known by it, not by a host name).
SSL_CTX* g_tls = nullptr;

// Must run before any Wire::open, which builds every connection from g_tls. The context starts
// with an empty store, and the one certificate added here is what the server's chain is checked
// against. SSL_VERIFY_PEER makes the handshake fail when that check fails. No host name is set, so
// none is compared.
void SetUpTls(const QByteArray& certificatePem) {
  g_tls = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(g_tls, TLS1_2_VERSION);
  BIO* b = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
  X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  if (!cert || X509_STORE_add_cert(SSL_CTX_get_cert_store(g_tls), cert) != 1) die("cannot read the server certificate");
  X509_free(cert);
  SSL_CTX_set_verify(g_tls, SSL_VERIFY_PEER, nullptr);
}

// A blocking client of the wire: one connection, one request at a time.
// Plain sockets under OpenSSL, so that any number of threads can each hold one.
class Wire {
 public:
  // Not copyable: the object owns a socket and a TLS handle, and a copy would free both twice.
  Wire() = default;
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;
  ~Wire() { close(); }

  // Can be called any number of times. The TLS handle is freed before its socket is closed, and
  // both are reset so that a later open starts clean.
  void close() {
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Connects and greets; with a session the connection is logged in.
  bool open(quint16 port, const QByteArray& secret, const QByteArray& session, QString* error) {
    // Any earlier connection is dropped first. This lets runLoad reconnect the same object after a
    // failure.
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Always the loopback address; only the port varies.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      *error = QStringLiteral("connect: %1").arg(QString::fromLocal8Bit(strerror(errno)));
      close();
      return false;
    }
    // TCP_NODELAY sends each small frame at once, so requests are not held back to be batched with
    // later writes.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A request that hangs shows as an error, not as a bench that never ends.
    timeval tv{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The handshake runs over the connected socket and checks the server against the certificate
    // loaded into g_tls.
    ssl_ = SSL_new(g_tls);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) {
      char buf[256] = {};
      ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
      *error = QStringLiteral("TLS: %1").arg(QString::fromLatin1(buf));
      close();
      return false;
    }
    // The secret is always sent; the session only when one is given, as login does without one. A
    // transport failure leaves its reason in error. Otherwise a status other than 200 gives the
    // server's message.
    QJsonObject hello{{"function", "Hello"}, {"secret", QString::fromLatin1(secret)}};
    if (!session.isEmpty()) hello.insert("session", QString::fromLatin1(session));
    const QJsonObject answer = call(QJsonDocument(hello).toJson(QJsonDocument::Compact), error);
    if (answer.value("status").toInt() != 200) {
      if (error->isEmpty()) *error = QStringLiteral("Hello: ") + answer.value("message").toString();
      close();
      return false;
    }
    return true;
  }

  // One request; an empty object and the reason on a transport failure.
  QJsonObject call(const QByteArray& json, QString* error) {
    // Cleared first, so callers can test error->isEmpty() to tell a transport failure from an
    // answer.
    error->clear();
    // Each frame is a 4-byte big-endian length followed by the JSON. For example, a 300-byte
    // request starts with 00 00 01 2C. The answer is read the same way: four bytes of length, then
    // exactly that many bytes of body.
    QByteArray frame(4, '\0');
    const quint32 n = quint32(json.size());
    frame[0] = char(n >> 24), frame[1] = char(n >> 16), frame[2] = char(n >> 8), frame[3] = char(n);
    frame += json;
    if (!sendAll(frame.constData(), size_t(frame.size()))) {
      *error = QStringLiteral("send: %1").arg(QString::fromLocal8Bit(strerror(errno)));
      return {};
    }
    unsigned char head[4];
    if (!recvAll(head, 4)) {
      *error = recvError();
      return {};
    }
    const quint32 len = (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
    QByteArray body(int(len), '\0');
    if (!recvAll(body.data(), len)) {
      *error = recvError();
      return {};
    }
    // A body that is not a JSON object gives an empty object with no error. Callers then see
    // status 0 and count a failure.
    return QJsonDocument::fromJson(body).object();
  }

 private:
  bool sendAll(const char* p, size_t n) {
    while (n > 0) {
      // Loops until every byte is written, moving past whatever each SSL_write took.
      const int k = SSL_write(ssl_, p, int(n));
      if (k <= 0) return false;
      p += k, n -= size_t(k);
    }
    return true;
  }
  // Reads exactly n bytes, looping over short reads. On failure it records whether the peer closed
  // the connection, so recvError can word the reason.
  bool recvAll(void* out, size_t n) {
    char* p = static_cast<char*>(out);
    while (n > 0) {
      const int k = SSL_read(ssl_, p, int(n));
      if (k <= 0) {
        closedByPeer_ = SSL_get_error(ssl_, k) == SSL_ERROR_ZERO_RETURN || errno == 0;
        return false;
      }
      p += k, n -= size_t(k);
    }
    return true;
  }
  QString recvError() const {
    if (closedByPeer_) return QStringLiteral("connection closed by the server");
    // These values come from the 30-second SO_RCVTIMEO set in open.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return QStringLiteral("no answer within 30 s");
    return QStringLiteral("recv: %1").arg(QString::fromLocal8Bit(strerror(errno)));
  }

  int fd_ = -1;
  SSL* ssl_ = nullptr;
  bool closedByPeer_ = false;
};

// CPU seconds used so far by a process (user and system).
double cpuSeconds(qint64 pid) {
  // Reads the Linux /proc/<pid>/stat line. Returns -1 when the process cannot be read.
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // Fields after the command name, which is in parentheses and may hold blanks.
  const QList<QByteArray> v = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (v.size() < 13) return -1;
  return double(v[11].toLongLong() + v[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Binding to port 0 lets the kernel choose a free port. getsockname reads it back, and the socket
// is closed so the server can bind that port.
quint16 freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    die("no free port");
  ::close(fd);
  return ntohs(a.sin_port);
}

// Failures of a part, counted by message (the first words are enough to tell them apart).
class Errors {
 public:
  // Messages are cut to 160 characters, so failures that differ only far into their text share one
  // count. The mutex guards the map. The atomic total can be read without it.
  void add(const QString& what) {
    std::lock_guard l(m_);
    ++count_[what.left(160).toStdString()];
    ++total_;
  }
  long total() const { return total_; }
  // Reads the map without the lock; it is called only after the client threads have joined.
  void print(const char* part) const {
    for (const auto& [msg, n] : count_) std::printf("    %s: %ld x %s\n", part, n, msg.c_str());
  }

 private:
  mutable std::mutex m_;
  std::map<std::string, long> count_;
  std::atomic<long> total_{0};
};

// The database, the server process and a copy of the file for direct work.
struct Setup {
  // Declared first, so it is destroyed last: the destructor stops the server before the folder
  // with its database is removed.
  QTemporaryDir dir;
  QString database, directCopy;
  QByteArray secret, session;
  KvDbConfig cfg;
  QProcess server;
  quint16 port = 0;
  // The name of the Qt connection to the direct copy, opened in the constructor and used by
  // directSelect.
  QString direct = QStringLiteral("bench-load-direct");

  // The order matters. The tables are added before the copy is made, so the copy holds BENCH_ONE.
  // The copy is made before the server starts and takes the file. The login needs the running
  // server and the TLS settings.
  explicit Setup(const QString& given) {
    if (!dir.isValid()) die("no temporary folder");
    QDir().mkpath(dir.path() + "/data");
    database = dir.path() + "/data/bench.fdb";
    directCopy = dir.path() + "/direct.fdb";
    if (given.isEmpty()) {
      createDatabase();
    } else {
      if (!QFile::copy(given, database)) die("cannot copy " + given);
      const QString secretFile = QFileInfo(given).absolutePath() + "/server.secret";
      QString err;
      // When a file cannot be copied from beside FILE, a fresh secret, or a fresh certificate and
      // key pair, is made in its place.
      if (!QFile::copy(secretFile, dir.path() + "/data/server.secret") &&
          !kvsecret::Create(dir.path() + "/data/server.secret", &err))
        die(err);
      if (!QFile::copy(kvtls::CertificateFile(secretFile), kvtls::CertificateFile(dir.path() + "/data/server.secret")) ||
          !QFile::copy(kvtls::KeyFile(secretFile), kvtls::KeyFile(dir.path() + "/data/server.secret"))) {
        if (!kvtls::Create(dir.path() + "/data/server.secret", &err)) die(err);
      }
    }
    secret = kvsecret::Read(dir.path() + "/data/server.secret");
    if (secret.isEmpty()) die("no server secret beside the database");
    const QByteArray certificate = kvtls::ReadCertificate(dir.path() + "/data/server.secret");
    if (certificate.isEmpty()) die("no server certificate beside the database");
    SetUpTls(certificate);
    cfg = KvDbConfig::FromEnvironment(database);
    QString err;
    // Forced writes are turned off unless KV_BENCH_FORCED_WRITES is set at all. Any value, even 0,
    // keeps them on.
    if (!qEnvironmentVariableIsSet("KV_BENCH_FORCED_WRITES") && !kvdb::SetForcedWrites(cfg, false, &err)) die(err);
    addTables();
    if (!QFile::copy(database, directCopy)) die("cannot copy the database for direct work");
    QSqlDatabase db;
    // The local handle goes out of scope, but the connection stays registered under direct, open
    // for directSelect.
    if (!kvdb::Open(KvDbConfig::FromEnvironment(directCopy), direct, &db, &err)) die(err);
    startServer();
    login();
  }

  // The direct connection is closed and removed before the server is stopped. The temporary folder
  // goes afterwards, with the members.
  ~Setup() {
    QSqlDatabase::database(direct, false).close();
    QSqlDatabase::removeDatabase(direct);
    stopServer();
  }

  void createDatabase() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The initial password set here is the one login later sends for SUPERVISOR.
    env.insert("KELVORA_INITIAL_PASSWORD", "SUPERVISOR");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const auto t0 = Clock::now();
    p.start(QStringLiteral(KV_DB_EXE), {"-d", database});
    // Waits up to 300 s. A timeout, a crash or a nonzero exit all stop the run, with the tool's
    // merged output as the reason.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      die("kelvora-db failed: " + QString::fromLocal8Bit(p.readAll()));
    std::printf("database made by kelvora-db in %.1f s\n", ms(Clock::now() - t0) / 1e3);
  }

  // Tables of the bench, and a procedure busy for a while; every session may
  // use them (rows of the program map: the request path's user itself holds
  // nothing).
  void addTables() {
    // %1 becomes kRows. BENCH_BUSY counts in a loop until MS milliseconds of 'now' have passed,
    // then returns one row. Part c uses it as its long query.
    const QString script = QStringLiteral(
        "create table BENCH_ONE (ID integer not null primary key, CODE varchar(10), NAME varchar(40), "
        "AMOUNT double precision, UPDATED timestamp);\n"
        "create table BENCH_LOG (CLIENT integer not null, SEQNO integer not null, AMOUNT double precision, "
        "NOTE varchar(40), CREATED timestamp default current_timestamp, primary key (CLIENT, SEQNO));\n"
        "set term ^;\n"
        "execute block as declare i integer = 1; begin\n"
        "  while (i <= %1) do begin\n"
        "    insert into BENCH_ONE values (:i, 'C' || :i, 'Row number ' || :i, 0, current_timestamp);\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "create procedure BENCH_BUSY (MS integer) returns (N bigint) as declare t0 timestamp; begin N = 0; "
        "t0 = cast('now' as timestamp); "
        "while (datediff(millisecond from t0 to cast('now' as timestamp)) < MS) do N = N + 1; suspend; end^\n"
        "set term ;^\n"
        "insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', 'BENCH_ONE', 'W');\n"
        "insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', 'BENCH_LOG', 'W');\n"
        "insert into ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) values ('*', 'BENCH_BUSY', 'X');\n");
    QSqlDatabase db;
    QString err;
    const QString name = QStringLiteral("bench-load-setup");
    {
      // Uses a connection name of its own, closed before it is dropped again.
      if (!kvdb::Open(cfg, name, &db, &err)) die(err);
      if (!kvdb::RunScript(db, script.arg(kRows), &err)) die(err);
      db.close();
    }
    // The handle is reset before removeDatabase: Qt keeps a connection that a live QSqlDatabase
    // still refers to.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }

  void startServer() {
    port = freePort();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Fifty clients on one loopback address are no flood here: they may
    // connect at once.
    const QString settings = dir.filePath(QStringLiteral("server.ini"));
    {
      QFile f(settings);
      if (!f.open(QIODevice::WriteOnly)) die("cannot write " + settings);
      // Raises the server's connect and pre-Hello limits to 200, above the 50 clients and their
      // reconnects.
      f.write("[Server]\nConnectBurst=200\nConnectRate=200\nPreHelloConnections=200\nPreHelloPerAddress=200\n");
    }
    server.start(QStringLiteral(KV_SERVER_EXE), {"-d", database, "-p", QString::number(port), "--connections",
                                                 QString::number(kServerConnections), "--settings", settings});
    QByteArray out;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Waits up to 60 s for "listening" on the server's standard output, and stops early if the
    // process ends. Standard error is forwarded to this process.
    while (!out.contains("listening") && Clock::now() < deadline) {
      if (!server.waitForReadyRead(1000) && server.state() != QProcess::Running) break;
      out += server.readAllStandardOutput();
    }
    if (!out.contains("listening"))
      die("kelvora-server did not start (exit code " + std::to_string(server.exitCode()) + "): " + out.toStdString());
  }

  // Whether the server is still there; its end is the news if not.
  bool serverAlive(QString* why) {
    // Called after each part of b and after c, so a server that died shows as the cause instead of
    // as a flood of connection errors.
    if (server.state() == QProcess::Running) return true;
    *why = server.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("kelvora-server crashed")
               : QStringLiteral("kelvora-server ended with exit code %1").arg(server.exitCode());
    return false;
  }

  void stopServer() {
    // SIGTERM first. After 20 s without an exit, the process is killed and given 5 s more.
    if (server.state() == QProcess::NotRunning) return;
    server.terminate();
    if (!server.waitForFinished(20000)) {
      std::fprintf(stderr, "kelvora-server did not stop within 20 s of SIGTERM: killed\n");
      server.kill();
      server.waitForFinished(5000);
    }
  }

  // Opens without a session, logs in as SUPERVISOR, and keeps the returned session. Every later
  // Wire::open sends it in its Hello.
  void login() {
    Wire w;
    QString err;
    if (!w.open(port, secret, {}, &err)) die(err);
    const QJsonObject a = w.call(QJsonDocument(QJsonObject{{"function", "Login"},
                                                           {"user", "SUPERVISOR"},
                                                           {"password", "SUPERVISOR"}})
                                     .toJson(QJsonDocument::Compact),
                                 &err);
    session = a.value("session").toString().toLatin1();
    if (session.isEmpty())
      die("SUPERVISOR login refused: " + err + QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
  }

  // The direct path as bench_server measures it: prepare, run and read every
  // value in a transaction of its own.
  void directSelect(int id) {
    // Fetches the open connection without reopening it.
    QSqlDatabase db = QSqlDatabase::database(direct, false);
    if (!db.transaction()) die(db.lastError().text());
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (!q.prepare(QString::fromStdString(oneRowSql(id))) || !q.exec()) die(q.lastError().text());
      const int n = q.record().count();
      int rows = 0;
      while (q.next()) {
        ++rows;
        for (int i = 0; i < n; ++i) {
          // volatile keeps each value read, so fetching all five columns stays part of the time
          // measured.
          volatile bool null = q.value(i).isNull();
          (void)null;
        }
      }
      // Exactly one row is expected. Anything else stops the run.
      if (rows != 1) die("direct select: no row");
    }
    db.commit();
  }
};

// ---- a: one client against direct ---------------------------------------------------------------

struct Baseline {
  double directP50, directP99, directBestMean;
  double serverP50, serverP99, serverBestMean;
  // 1000 divided by the mean server latency in milliseconds: a mean of 0.25 ms gives 4000 requests
  // per second.
  double serverRps;  // one client, one request after another
};

Baseline measureBaseline(Setup& s) {
  // Six rounds of a thousand requests on each side, timed one by one.
  constexpr int kRounds = 6, kPerRound = 1000;
  Wire w;
  QString err;
  if (!w.open(s.port, s.secret, s.session, &err)) die(err);
  auto serverSelect = [&](int id) {
    const QJsonObject a = w.call(metaSql(oneRowSql(id)), &err);
    if (a.value("status").toInt() != 200 || a.value("rows").toArray().size() != 1)
      die("one-row select through the server: " + err + a.value("message").toString());
  };
  // These 200 warm-up requests on each side are not recorded.
  for (int i = 1; i <= 200; ++i) s.directSelect(i), serverSelect(i);  // warm both caches

  std::vector<double> direct, server;
  double directBest = 1e9, serverBest = 1e9;
  // Rounds alternate which side goes first, so that both meet the same load.
  for (int r = 0; r < kRounds; ++r) {
    for (int side = 0; side < 2; ++side) {
      // Even rounds run direct first; odd rounds run the server first. So r 0 is direct then
      // server, and r 1 is server then direct.
      const bool doDirect = (side == 0) == (r % 2 == 0);
      std::vector<double>& out = doDirect ? direct : server;
      for (int i = 0; i < kPerRound; ++i) {
        // 7919 and 1000 share no factor, so over i from 0 to 999 every id is hit once, in a
        // scattered order: i 1 gives 920, i 2 gives 839.
        const int id = 1 + (i * 7919) % kRows;
        const auto t0 = Clock::now();
        doDirect ? s.directSelect(id) : serverSelect(id);
        // The clock stops before the pause below, so the pause is not counted.
        out.push_back(ms(Clock::now() - t0));
        // Both sides wait a moment between requests, as a client does: a loop
        // that never sleeps is cut short by the scheduler mid-request on a
        // busy machine, one that waits for its answer is not.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      // The last kPerRound samples are the round just run. Each side keeps the lowest round mean
      // it has seen.
      const std::vector<double> round(out.end() - kPerRound, out.end());
      (doDirect ? directBest : serverBest) = std::min(doDirect ? directBest : serverBest, mean(round));
    }
  }
  Baseline b{};
  b.directP50 = quantile(direct, 0.5), b.directP99 = quantile(direct, 0.99), b.directBestMean = directBest;
  b.serverP50 = quantile(server, 0.5), b.serverP99 = quantile(server, 0.99), b.serverBestMean = serverBest;
  b.serverRps = 1000.0 / mean(server);
  std::printf("\na. one-row select, one client, %d rounds of %d each side\n", kRounds, kPerRound);
  std::printf("   direct (embedded, in process)  p50 %.3f ms  p99 %.3f ms  fastest round mean %.3f ms\n", b.directP50,
              b.directP99, b.directBestMean);
  std::printf("   through kelvora-server         p50 %.3f ms  p99 %.3f ms  fastest round mean %.3f ms\n", b.serverP50,
              b.serverP99, b.serverBestMean);
  return b;
}

// ---- b: many clients, mixed requests ------------------------------------------------------------

enum Kind { Select, Update, Insert, Draw, KindCount };
const char* const kKindName[] = {"one-row select", "update (ExecSql)", "insert (ExecSql)", "key draw (procedure)"};

struct LoadResult {
  int clients = 0;
  double seconds = 0, rps = 0, p50 = 0, p99 = 0, connectMs = 0, serverCores = 0, clientCores = 0;
  long requests = 0, errors = 0, updates = 0;
  bool checksPassed = true;
};

LoadResult runLoad(Setup& s, int clients, double seconds, int runNo) {
  std::printf("\nb. %d clients, mixed requests without pause, %.0f s (plus 1 s not counted)\n", clients, seconds);
  Errors errors;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false}, counting{false}, stop{false};
  // One latency vector per client and kind, at index c * KindCount + k. Each thread writes only
  // its own entries here and in the counters below, so none of them need a lock.
  std::vector<std::vector<double>> lat(size_t(clients) * KindCount);
  std::vector<int> updatesDone(size_t(clients), 0), insertsDone(size_t(clients), 0);
  std::vector<std::vector<QString>> drawn(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto connectStart = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      Wire w;
      QString err;
      // A failed connect is counted, but the thread still reports ready, so the main thread does
      // not wait on it forever. It then leaves once go is set.
      const bool opened = w.open(s.port, s.secret, s.session, &err);
      if (!opened) errors.add("connect: " + err);
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!opened) return;
      // Seeded by client and run, so each client and each run draws a different sequence that is
      // the same every time the bench runs.
      std::mt19937 rng(unsigned(c * 7717 + runNo));
      std::uniform_int_distribution<int> pick(0, 99), row(1, kRows);
      int seq = 0;
      const QByteArray draw = metaSql("select TKEYNO from GENKEYNO('genno')");
      while (!stop.load()) {
        const int p = pick(rng);
        // Picks 0 to 59 give selects (60%), 60 to 79 updates (20%), 80 to 89 inserts (10%), and 90
        // to 99 key draws (10%).
        const Kind k = p < 60 ? Select : p < 80 ? Update : p < 90 ? Insert : Draw;
        QByteArray req;
        switch (k) {
          case Select: req = metaSql(oneRowSql(row(rng))); break;
          case Update:
            req = execSql("update BENCH_ONE set AMOUNT = AMOUNT + 1, UPDATED = current_timestamp where ID = ?",
                          {row(rng)});
            break;
          case Insert:
            req = execSql("insert into BENCH_LOG (CLIENT, SEQNO, AMOUNT, NOTE) values (?, ?, ?, ?)",
                          {runNo * 1000 + c, ++seq, 12.5, "load"});
            break;
          default: req = draw;
        }
        // Read before the call: a request that started in the uncounted second is left out even if
        // it ends inside the timed window.
        const bool counted = counting.load();
        const auto t0 = Clock::now();
        const QJsonObject a = w.call(req, &err);
        const double took = ms(Clock::now() - t0);
        // A transport failure is counted and the connection reopened. When that fails too, the
        // thread pauses 100 ms before trying again.
        if (!err.isEmpty()) {
          errors.add(QString(kKindName[k]) + ": " + err);
          // A connection that failed is opened anew, as the program's client would.
          if (!w.open(s.port, s.secret, s.session, &err)) {
            errors.add("reconnect: " + err);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          continue;
        }
        const int status = a.value("status").toInt();
        bool ok = status == 200;
        // An update or insert must report exactly one row affected. A select or draw must return
        // exactly one row.
        if (ok && (k == Update || k == Insert)) ok = a.value("rowsAffected").toInt() == 1;
        if (ok && (k == Select || k == Draw)) ok = a.value("rows").toArray().size() == 1;
        if (!ok) {
          errors.add(QStringLiteral("%1: status %2 %3").arg(kKindName[k]).arg(status).arg(a.value("message").toString()));
          continue;
        }
        if (k == Update) ++updatesDone[size_t(c)];
        if (k == Insert) ++insertsDone[size_t(c)];
        // The drawn key is the first column of the only row. The check below requires every drawn
        // key to be distinct.
        if (k == Draw) drawn[size_t(c)].push_back(a.value("rows").toArray().at(0).toArray().at(0).toString());
        if (counted) lat[size_t(c) * KindCount + k].push_back(took);
      }
    });
  }
  while (ready.load() < clients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  LoadResult r;
  r.clients = clients;
  r.connectMs = ms(Clock::now() - connectStart);
  // One second runs uncounted, then the timed window starts. Server and client CPU are read at
  // both ends of it. Cores busy is CPU seconds over wall seconds: 12 s of CPU in 8 s is 1.5 cores.
  go = true;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  counting = true;
  const auto t0 = Clock::now();
  const double serverCpu0 = cpuSeconds(s.server.processId()), clientCpu0 = cpuSeconds(getpid());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  counting = false;
  r.seconds = ms(Clock::now() - t0) / 1e3;
  r.serverCores = (cpuSeconds(s.server.processId()) - serverCpu0) / r.seconds;
  r.clientCores = (cpuSeconds(getpid()) - clientCpu0) / r.seconds;
  // Set only after counting ends. Requests still in flight finish, uncounted, before the threads
  // join.
  stop = true;
  for (auto& t : threads) t.join();

  std::vector<double> all;
  std::printf("   %d connections opened and greeted in %.0f ms\n", clients, r.connectMs);
  for (int k = 0; k < KindCount; ++k) {
    std::vector<double> v;
    for (int c = 0; c < clients; ++c) {
      const auto& x = lat[size_t(c) * KindCount + k];
      v.insert(v.end(), x.begin(), x.end());
    }
    std::printf("   %-22s %7zu requests  p50 %7.2f ms  p99 %7.2f ms\n", kKindName[k], v.size(), quantile(v, 0.5),
                quantile(v, 0.99));
    all.insert(all.end(), v.begin(), v.end());
  }
  r.requests = long(all.size());
  // Only successful requests inside the window count toward the rate.
  r.rps = double(all.size()) / r.seconds;
  r.p50 = quantile(all, 0.5);
  r.p99 = quantile(all, 0.99);
  r.errors = errors.total();
  std::printf("   all                    %7ld requests  p50 %7.2f ms  p99 %7.2f ms  %.0f requests/s\n", r.requests,
              r.p50, r.p99, r.rps);
  std::printf("   cores busy meanwhile: kelvora-server %.2f, these clients %.2f\n", r.serverCores, r.clientCores);
  if (r.errors) {
    std::printf("   %ld failed requests:\n", r.errors);
    errors.print("error");
  }

  // What the clients were told happened must be what the database holds.
  Wire w;
  QString err;
  if (!w.open(s.port, s.secret, s.session, &err)) die("check: " + err);
  long inserts = 0, updates = 0;
  for (int c = 0; c < clients; ++c) inserts += insertsDone[size_t(c)], updates += updatesDone[size_t(c)];
  const QJsonObject logRows = w.call(metaSql("select count(*) from BENCH_LOG where CLIENT between " +
                                             std::to_string(runNo * 1000) + " and " +
                                             std::to_string(runNo * 1000 + 999)),
                                     &err);
  const long stored = long(logRows.value("rows").toArray().at(0).toArray().at(0).toDouble());
  std::set<QString> keys;
  long draws = 0;
  for (const auto& d : drawn) keys.insert(d.begin(), d.end()), draws += long(d.size());
  std::printf("   checks: %ld inserts answered, %ld rows stored; %ld keys drawn, %zu distinct; %ld updates\n", inserts,
              stored, draws, keys.size(), updates);
  r.updates = updates;
  // Fails when the stored rows differ from the inserts answered, or when any drawn key repeats.
  if (stored != inserts || long(keys.size()) != draws) {
    r.checksPassed = false;
    std::printf("   CHECK FAILED: the database does not hold what the clients were answered\n");
  }
  return r;
}

// Sum of the amounts the updates raised, read through the server.
double amountTotal(Setup& s) {
  Wire w;
  QString err;
  if (!w.open(s.port, s.secret, s.session, &err)) die("check: " + err);
  const QJsonObject a = w.call(metaSql("select sum(AMOUNT) from BENCH_ONE"), &err);
  return a.value("rows").toArray().at(0).toArray().at(0).toDouble();
}

// ---- c: short selects beside a long query -------------------------------------------------------

// Busy for about two seconds of the server's clock ('NOW' moves within a
// statement, CURRENT_TIMESTAMP does not), however loaded the machine is.
const char* const kLongQuery = "select N from BENCH_BUSY(2000)";

struct LongResult {
  double longSeconds = 0, quietP50 = 0, quietP99 = 0, busyP50 = 0, busyP99 = 0, busyMax = 0;
  long quietN = 0, busyN = 0, errors = 0;
};

// The long query runs on a connection of its own, so its wait blocks no select client.
LongResult runLongQuery(Setup& s) {
  constexpr int kTurns = 2;  // quiet, long, quiet, long: both sides meet the same machine load
  Wire longClient;
  QString err;
  if (!longClient.open(s.port, s.secret, s.session, &err)) die(err);
  std::printf("\nc. one-row selects from %d clients (%d ms pause between requests), %d times 2 s alone and beside a"
              " 2 s busy procedure\n",
              kSelectClients, kSelectPauseMs, kTurns);

  Errors errors;
  std::atomic<bool> stop{false};
  std::atomic<int> phase{0};  // 0 warming, 1 quiet, 2 beside the long query, 3 after
  std::vector<std::vector<double>> quiet(kSelectClients), busy(kSelectClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kSelectClients; ++c) {
    threads.emplace_back([&, c] {
      Wire w;
      QString e;
      if (!w.open(s.port, s.secret, s.session, &e)) {
        errors.add("connect: " + e);
        return;
      }
      // Each client starts at a different id (1, 102, 203, 304) and walks with id = 1 + (id * 31)
      // % kRows. For client 0 that is 1, 32, 993.
      int id = 1 + c * 101;
      while (!stop.load()) {
        id = 1 + (id * 31) % kRows;
        // The phase is read before and after each call. Only selects that start and end within one
        // phase are kept; one that overlaps a change is dropped.
        const int before = phase.load();
        const auto t0 = Clock::now();
        const QJsonObject a = w.call(metaSql(oneRowSql(id)), &e);
        const double took = ms(Clock::now() - t0);
        const int after = phase.load();
        if (a.value("status").toInt() != 200 || a.value("rows").toArray().size() != 1)
          errors.add(e.isEmpty() ? a.value("message").toString() : e);
        else if (before == 1 && after == 1)
          quiet[size_t(c)].push_back(took);
        else if (before == 2 && after == 2)
          busy[size_t(c)].push_back(took);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSelectPauseMs));
      }
    });
  }
  // Half a second of phase 0, not recorded, while the clients connect and warm up.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  LongResult r;
  // Each turn is 2 s of quiet selects, then phase 2 for as long as the long query's call blocks.
  // longSeconds keeps the slower of the two runs.
  for (int turn = 0; turn < kTurns; ++turn) {
    phase = 1;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    phase = 2;
    const auto t0 = Clock::now();
    const QJsonObject a = longClient.call(metaSql(kLongQuery), &err);
    if (a.value("status").toInt() != 200) die("long query: " + err + a.value("message").toString());
    r.longSeconds = std::max(r.longSeconds, ms(Clock::now() - t0) / 1e3);
  }
  phase = 3;
  stop = true;
  for (auto& th : threads) th.join();
  std::vector<double> q, b;
  for (int c = 0; c < kSelectClients; ++c) {
    q.insert(q.end(), quiet[size_t(c)].begin(), quiet[size_t(c)].end());
    b.insert(b.end(), busy[size_t(c)].begin(), busy[size_t(c)].end());
  }
  r.quietN = long(q.size()), r.busyN = long(b.size());
  r.quietP50 = quantile(q, 0.5), r.quietP99 = quantile(q, 0.99);
  // Quantile 1.0 is the largest busy sample.
  r.busyP50 = quantile(b, 0.5), r.busyP99 = quantile(b, 0.99), r.busyMax = quantile(b, 1.0);
  r.errors = errors.total();
  std::printf("   alone                 %5ld selects  p50 %.2f ms  p99 %.2f ms\n", r.quietN, r.quietP50, r.quietP99);
  std::printf("   beside it (%.2f s)    %5ld selects  p50 %.2f ms  p99 %.2f ms  slowest %.2f ms\n", r.longSeconds,
              r.busyN, r.busyP50, r.busyP99, r.busyMax);
  if (r.errors) {
    std::printf("   %ld failed requests:\n", r.errors);
    errors.print("error");
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  QCoreApplication app(argc, argv);
  QString given;
  double seconds = 8;
  // Only --database and --seconds are accepted, each with a value. Anything else prints the usage
  // and exits with 2. Seconds below 1 are raised to 1.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--database" && i + 1 < argc) {
      given = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::max(1.0, std::atof(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_load [--database FILE] [--seconds N]\n");
      return 2;
    }
  }
  // Line buffering shows each result line as soon as it is printed, even when output goes to a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    const auto runStart = Clock::now();
    Setup s(given);
    std::printf("kelvora-server on 127.0.0.1:%u with --connections %d; forced writes %s; %u cores\n", unsigned(s.port),
                kServerConnections, qEnvironmentVariableIsSet("KV_BENCH_FORCED_WRITES") ? "on" : "off",
                std::thread::hardware_concurrency());
    const Baseline base = measureBaseline(s);
    const double amountBefore = amountTotal(s);
    std::vector<LoadResult> loads;
    for (int clients : {20, 50}) {
      // runNo is 1 for 20 clients and 2 for 50, so their inserts fall in CLIENT ranges 1000 to
      // 1999 and 2000 to 2999 and are checked apart.
      loads.push_back(runLoad(s, clients, seconds, int(loads.size()) + 1));
      QString why;
      if (!s.serverAlive(&why)) die(why.toStdString() + " during the " + std::to_string(clients) + "-client run");
    }
    long updates = 0;
    for (const LoadResult& r : loads) updates += r.updates;
    // Checked after both runs: the rounded rise in the amount total must equal the sum of updates
    // answered in b.
    const double raised = amountTotal(s) - amountBefore;
    std::printf("\n   updates answered %ld, amounts raised by %.0f%s\n", updates, raised,
                std::lround(raised) == updates ? "" : ": CHECK FAILED");
    const LongResult lq = runLongQuery(s);
    QString why;
    if (!s.serverAlive(&why)) die(why);

    // The server's added cost per request is the difference of the two p50s. The aim is at most
    // 0.1 ms.
    const double added = base.serverP50 - base.directP50;
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\nSummary (one run; kelvora-server as its own process, --connections %d)\n", kServerConnections);
    std::printf("  a. one-row select, one client: direct p50 %.3f ms, server p50 %.3f ms: ratio %.2fx, added %+.3f ms"
                " per request (aim at most +0.1 ms: %s)\n",
                base.directP50, base.serverP50, base.serverP50 / base.directP50, added, verdict(added <= 0.1));
    std::printf("     fastest round means: direct %.3f ms, server %.3f ms, added %+.3f ms\n", base.directBestMean,
                base.serverBestMean, base.serverBestMean - base.directBestMean);
    std::printf("     one client, one request after another: %.0f requests/s\n", base.serverRps);
    // Throughput is compared with one client's serial rate. Both p50 and p99 are compared with the
    // one-client server p50.
    for (const LoadResult& r : loads)
      std::printf("  b. %d clients, mixed: %.0f requests/s (%.2fx one client's selects), p50 %.2f ms (%.1fx the one-client"
                  " select), p99 %.2f ms (%.1fx); %ld errors; checks %s\n",
                  r.clients, r.rps, r.rps / base.serverRps, r.p50, r.p50 / base.serverP50, r.p99,
                  r.p99 / base.serverP50, r.errors, r.checksPassed ? "passed" : "FAILED");
    // The aim for c is a p99 under 5 ms for selects that ran beside the long query.
    std::printf("  c. selects beside a %.2f s query: p99 %.2f ms (aim under 5 ms: %s), alone %.2f ms (%.1fx);"
                " %ld errors\n",
                lq.longSeconds, lq.busyP99, verdict(lq.busyP99 < 5), lq.quietP99, lq.busyP99 / lq.quietP99, lq.errors);
    std::printf("  whole run %.0f s\n", ms(Clock::now() - runStart) / 1e3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_load: %s\n", e.what());
    return 1;
  }
  return 0;
}
