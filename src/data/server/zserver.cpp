#include "data/server/zserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <sodium.h>
#ifndef Q_OS_WIN
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "data/kvsql.h"
#include "data/kvcatalogue.h"
#include "data/server/kvengine.h"
#include "data/server/kvframe.h"
#include "data/server/kvguard.h"
#include "data/server/kvlogin.h"
#include "data/server/kvrpc.h"

namespace {

const char* const kWelcome = "Welcome to the dbOvernet server";

QByteArray fail(int status, int error, const QString& msg) { return KvAnswer::Fail(status, error, msg).toJson(); }

bool sameBytes(const QByteArray& given, const QByteArray& expected) {
  if (expected.isEmpty() || given.size() != expected.size()) return false;
  return sodium_memcmp(given.constData(), expected.constData(), size_t(given.size())) == 0;
}

// Values bound to "?" placeholders: JSON scalars as they are, binary data as
// {"base64": "..."}.
QVariantList bindValues(const QJsonValue& v) {
  QVariantList out;
  for (const QJsonValue& p : v.toArray()) {
    if (p.isObject() && p.toObject().contains(QLatin1String("base64")))
      out << QByteArray::fromBase64(p.toObject().value(QLatin1String("base64")).toString().toLatin1());
    else if (p.isNull() || p.isUndefined())
      out << QVariant();
    else
      out << p.toVariant();
  }
  return out;
}

// An answer on its way to the socket, in pieces: a large row text goes out
// as the engine wrote it instead of being copied into one frame first.
struct KvReply {
  QByteArrayList parts;
  KvReply(QByteArray json) { parts << std::move(json); }
  KvReply(KvAnswer&& a) : parts(a.TakeJsonParts()) {}
  qsizetype size() const {
    qsizetype n = 0;
    for (const QByteArray& p : parts) n += p.size();
    return n;
  }
};

QByteArray lengthPrefix(qsizetype n) {
  QByteArray length(4, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(n), length.data());
  return length;
}

// Bytes written but not yet handed to the network: over TLS most of them
// wait encrypted, below the socket's own buffer.
qint64 unsentBytes(QTcpSocket* s) {
  const auto* tls = qobject_cast<QSslSocket*>(s);
  return s->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

// Ends a connection whose last answer is written. Closing over bytes the
// client is still sending would reset the connection, and a reset may discard
// that answer on the way; so the sending side is shut once everything is out,
// and whatever still comes in is dropped until the client hangs up.
void closeAfterAnswer(QTcpSocket* s, std::function<void()> done) {
  auto finished = std::make_shared<bool>(false);
  auto finish = [s, finished, done] {
    if (*finished) return;
    *finished = true;
    s->abort();
    done();
  };
  auto shutSending = [s] {
    if (unsentBytes(s) > 0) return;
#ifndef Q_OS_WIN
    ::shutdown(int(s->socketDescriptor()), SHUT_WR);
#else
    s->disconnectFromHost();
#endif
  };
  // Over TLS the plain bytes are counted written before their encrypted form
  // reaches the socket: only then may the sending side shut.
  if (auto* tls = qobject_cast<QSslSocket*>(s))
    QObject::connect(tls, &QSslSocket::encryptedBytesWritten, s, shutSending);
  else
    QObject::connect(s, &QTcpSocket::bytesWritten, s, shutSending);
  QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
  QObject::connect(s, &QTcpSocket::disconnected, s, finish);
  QTimer::singleShot(5000, s, finish);
  s->flush();
  shutSending();
}

// Collapses blanks and case, so that a text the login window sends matches
// however it was wrapped.
QString normalisedSql(const QString& sql) { return sql.simplified().toLower(); }

// The only statements answered before a login: what the login window reads
// to check the installation and the program version.
bool isPreLoginSql(const QString& sql) {
  static const QStringList allowed = [] {
    QStringList l;
    for (const char* t : {kvsql::LoginSetupSql, kvsql::LoginVersionSql})
      l << normalisedSql(QString::fromLatin1(t));
    return l;
  }();
  return allowed.contains(normalisedSql(sql));
}

}  // namespace

bool KvServerOptions::ReadSettings(const QString& iniFile) {
  if (!QFileInfo::exists(iniFile)) return false;
  QSettings s(iniFile, QSettings::IniFormat);
  s.beginGroup(QStringLiteral("Server"));
  // A key that is missing or not a number leaves the value as it was.
  auto number = [&](const char* key, double least, auto apply) {
    bool ok = false;
    const double v = s.value(QLatin1String(key)).toDouble(&ok);
    if (ok && v >= least) apply(v);
  };
  number("Connections", 1, [&](double v) { maxConnections = int(v); });
  number("LockTimeout", 1, [&](double v) { lockTimeoutSec = int(v); });
  number("SessionIdleHours", 1, [&](double v) { sessionIdleSec = int(v) * 3600; });
  number("SessionHours", 1, [&](double v) { sessionMaxSec = int(v) * 3600; });
  number("HelloTimeout", 1, [&](double v) { helloTimeoutSec = int(v); });
  number("PreHelloConnections", 1, [&](double v) { preHelloMax = int(v); });
  number("PreHelloPerAddress", 1, [&](double v) { preHelloPerAddress = int(v); });
  number("PreHelloGrace", 0, [&](double v) { preHelloGraceMs = int(v * 1000); });
  number("ConnectBurst", 0, [&](double v) { connectBurst = int(v); });
  number("ConnectRate", 0, [&](double v) { connectPerSec = v; });
  number("LoginDelay", 0, [&](double v) { loginDelayMs = qint64(v * 1000); });
  number("LoginDelayMax", 0, [&](double v) { loginDelayMaxMs = qint64(v * 1000); });
  number("MaxAnswerMB", 0, [&](double v) { maxAnswerBytes = qint64(v * 1048576); });
  number("AnswerMemoryMB", 0, [&](double v) { answerBudgetBytes = qint64(v * 1048576); });
  s.endGroup();
  return true;
}

// ---- Sessions ------------------------------------------------------------------------------------

// Sessions opened by a login. Another connection of the same program presents
// the token with its Hello instead of logging in again. A token ends when
// unused for idleSec, maxSec after the login whatever its use, on Logout, on
// a newer login of its connection, and with every token of its user when the
// user's password changes or the user is deactivated or locked.
class KvSessions {
 public:
  KvSessions(int idleSec, int maxSec, int checkSec) : idleSec_(idleSec), maxSec_(maxSec), checkSec_(checkSec) {}

  QByteArray Create(const QString& user) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex();
    QMutexLocker l(&m_);
    expire();
    const qint64 t = now();
    map_.insert(token, {user, t, t, t});
    return token;
  }
  // The token's user, or false when it has ended. *checkDue: the user's
  // status was last read checkSec ago or more (the caller reads it and
  // calls Checked or EndUser).
  bool Lookup(const QByteArray& token, QString* user, bool* checkDue = nullptr) {
    QMutexLocker l(&m_);
    expire();
    auto it = map_.find(token);
    if (it == map_.end()) return false;
    it->last = now();
    *user = it->user;
    if (checkDue) *checkDue = it->last - it->checked >= checkSec_;
    return true;
  }
  void Checked(const QString& user) {
    QMutexLocker l(&m_);
    const qint64 t = now();
    for (Entry& e : map_)
      if (e.user == user) e.checked = t;
  }
  void End(const QByteArray& token) {
    QMutexLocker l(&m_);
    map_.remove(token);
  }
  void EndUser(const QString& user) {
    QMutexLocker l(&m_);
    for (auto it = map_.begin(); it != map_.end();) it = it->user == user ? map_.erase(it) : ++it;
  }

 private:
  struct Entry {
    QString user;
    qint64 created;
    qint64 last;
    qint64 checked;  // when the user's status was last read
  };
  static qint64 now() { return QDateTime::currentSecsSinceEpoch(); }
  void expire() {
    const qint64 t = now();
    for (auto it = map_.begin(); it != map_.end();)
      it = (t - it->last > idleSec_ || t - it->created > maxSec_) ? map_.erase(it) : ++it;
  }
  QMutex m_;
  QHash<QByteArray, Entry> map_;
  int idleSec_;
  int maxSec_;
  int checkSec_;
};

// ---- Core ------------------------------------------------------------------------------------------

class KvConnection;

// What the watchdog needs to stop a connection's running statement when its
// client hangs up.
struct KvRunning {
  QMutex m;
  qintptr fd = -1;
  bool busy = false;
  bool cancelled = false;
  KvSqlEngine* engine = nullptr;

  void cancel() {
    // Called with m held.
    if (cancelled || !engine) return;
    cancelled = true;
    engine->CancelRunning();
  }
};

class KvListener;

class KvServerCore {
 public:
  KvServerOptions opt;
  KvSessions sessions;
  QThread listenThread;
  KvListener* listener = nullptr;
  std::atomic<bool> stopping{false};
  std::atomic<int> active{0};    // connection threads
  std::atomic<int> greeted{0};   // of them, past a valid Hello
  std::atomic<int> attached{0};  // of them, with a database attachment
  KvGuard guard;
  KvHelloPool helloPool;
  KvAnswerBudget answerBudget;

  QMutex m;
  QHash<KvConnection*, std::shared_ptr<KvRunning>> connections;
  std::vector<std::unique_ptr<QThread>> threads;

  explicit KvServerCore(const KvServerOptions& o)
      : opt(o),
        sessions(o.sessionIdleSec, o.sessionMaxSec, o.sessionCheckSec),
        guard(guardLimits(o)),
        helloPool(o.preHelloMax, o.preHelloPerAddress, o.preHelloGraceMs),
        answerBudget(o.answerBudgetBytes) {}

  // Made once, shared by every connection; empty without a certificate.
  std::optional<QSslConfiguration> tls;
  bool setUpTls(QString* error) {
    if (opt.certificate.isEmpty() && opt.key.isEmpty()) return true;
    if (!QSslSocket::supportsSsl()) {
      *error = QStringLiteral("TLS is not available: %1").arg(QSslSocket::activeBackend());
      return false;
    }
    const QSslCertificate cert(opt.certificate, QSsl::Pem);
    const QSslKey key(opt.key, QSsl::Ec, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
      *error = cert.isNull() ? QStringLiteral("The server certificate cannot be read")
                             : QStringLiteral("The server key cannot be read");
      return false;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(cert);
    c.setPrivateKey(key);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove themselves with the secret
    tls = c;
    return true;
  }

  static KvGuardLimits guardLimits(const KvServerOptions& o) {
    KvGuardLimits g;
    g.connectBurst = o.connectBurst;
    g.connectPerSec = o.connectPerSec;
    g.loginDelayMs = o.loginDelayMs;
    g.loginDelayMaxMs = o.loginDelayMaxMs;
    return g;
  }

  KvDbConfig requestDb() const {
    return opt.requestDb.database.isEmpty() ? KvDbConfig::RequestPath(opt.db) : opt.requestDb;
  }
  // Connections that presented the secret: as many again as the attachments
  // (a greeted connection attaches on its first request that needs it).
  int maxGreeted() const { return opt.maxConnections * 2; }
  // Threads at most: the greeted, the pool of those still to say Hello, and
  // as many again of those that were closed and are still ending.
  int maxThreads() const { return maxGreeted() + 2 * qMax(1, opt.preHelloMax); }

  // Roles: each user's requests work under the user's database role. When a
  // role is rebuilt its generation moves on, and the user's connections
  // attach again before their next request.
  quint64 roleGeneration(const QString& user) {
    QMutexLocker l(&rolesM);
    return roleGen.value(user);
  }
  // Rebuilds the roles marked for it, one rebuild at a time in this server.
  bool buildRoles(QString* error) {
    QStringList users;
    bool ok;
    {
      std::lock_guard<std::mutex> b(buildM);
      ok = KvLoginService(opt.db).BuildRoles(requestDb().user, &users, error);
    }
    rolesRebuilt(users);
    return ok;
  }
  QString sessionRole(const QString& user, int* build, QString* error) {
    QStringList users;
    QString role;
    {
      std::lock_guard<std::mutex> b(buildM);
      role = KvLoginService(opt.db).SessionRole(user, requestDb().user, &users, build, error);
    }
    rolesRebuilt(users);
    return role;
  }
  void rolesRebuilt(const QStringList& users) {
    QMutexLocker l(&rolesM);
    for (const QString& u : users) roleGen[u] = ++roleCounter;
  }
  QMutex rolesM;
  QHash<QString, quint64> roleGen;
  quint64 roleCounter = 0;
  std::mutex buildM;
};

// ---- One connection ---------------------------------------------------------------------------------

// Serves one client on a thread of its own, with its own database attachment
// (made once the client has presented the secret).
class KvConnection : public QObject {
 public:
  KvConnection(std::shared_ptr<KvServerCore> core, qintptr fd, QString address)
      : core_(std::move(core)), fd_(fd), address_(std::move(address)) {
    running_ = std::make_shared<KvRunning>();
    running_->fd = fd;
    QMutexLocker l(&core_->m);
    core_->connections.insert(this, running_);
  }

  ~KvConnection() override {
    detach();
    login_.reset();
    core_->helloPool.Leave(quintptr(this));
    if (countedGreeted_) core_->greeted.fetch_sub(1);
    core_->answerBudget.Give(charged_);
    {
      QMutexLocker l(&core_->m);
      core_->connections.remove(this);
    }
    core_->active.fetch_sub(1);
    if (QThread* t = thread()) t->quit();
  }

  void Begin() {
    if (core_->tls) {
      tls_ = new QSslSocket(this);
      socket_ = tls_;
    } else {
      socket_ = new QTcpSocket(this);
    }
    if (!socket_->setSocketDescriptor(fd_)) {
      deleteLater();
      return;
    }
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Timers made here belong to this connection's thread.
    auto timer = [this](int sec) {
      auto* t = new QTimer(this);
      t->setSingleShot(true);
      t->setInterval(sec * 1000);
      return t;
    };
    idle_ = timer(core_->opt.idleTimeoutSec);
    hello_ = timer(core_->opt.helloTimeoutSec);
    frame_ = timer(core_->opt.frameTimeoutSec);
    cursorTimer_ = timer(core_->opt.cursorTimeoutSec);
    connect(idle_, &QTimer::timeout, this, &KvConnection::Drop);
    connect(hello_, &QTimer::timeout, this, &KvConnection::Drop);
    connect(frame_, &QTimer::timeout, this, &KvConnection::Drop);
    connect(cursorTimer_, &QTimer::timeout, this, [this] { cursor_ = KvCursor{}; });
    connect(socket_, &QTcpSocket::readyRead, this, &KvConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &KvConnection::Drop);
    // A client that does not read its answers is not sent more: frames wait
    // until the answers drain, and the socket stops reading meanwhile.
    socket_->setReadBufferSize(kReadBufferBytes);
    auto drained = [this] {
      chargeAnswerBytes(unsentBytes(socket_), false);
      if (unsentBytes(socket_) < maxUnsentBytes()) onReadyRead();
    };
    connect(socket_, &QTcpSocket::bytesWritten, this, drained);
    idle_->start();
    // The Hello deadline covers the handshake too.
    hello_->start();
    if (tls_) {
      connect(tls_, &QSslSocket::encryptedBytesWritten, this, drained);
      connect(tls_, &QSslSocket::encrypted, this, &KvConnection::onReadyRead);
      // No handshake (a plain-text client, say): nothing is answered.
      connect(tls_, &QSslSocket::errorOccurred, this, [this] {
        if (!tls_->isEncrypted()) Drop();
      });
      tls_->setSslConfiguration(*core_->tls);
      tls_->startServerEncryption();
      return;
    }
    onReadyRead();
  }

  // Ends the connection at the next turn of its event loop, after the running
  // request (the server is stopping).
  void Drop() {
    if (dropping_) return;
    dropping_ = true;
    stopTimers();
    if (socket_) {
      socket_->disconnect(this);
      socket_->flush();  // the last answer, when the server is stopping
      socket_->abort();
    }
    deleteLater();
  }

 private:
  using Handler = KvReply (KvConnection::*)(const QJsonObject&);
  struct Route {
    Handler handler;
    bool needsLogin;
  };
  static const QHash<QString, Route>& routes();

  void stopTimers() {
    for (QTimer* t : {idle_, hello_, frame_, cursorTimer_})
      if (t) t->stop();
  }

  void hangUp() {
    if (dropping_) return;
    dropping_ = true;
    stopTimers();
    cursor_ = KvCursor{};
    socket_->disconnect(this);
    closeAfterAnswer(socket_, [this] { deleteLater(); });
  }

  void onReadyRead() {
    if (dropping_) return;
    if (tls_ && !tls_->isEncrypted()) return;
    while (!dropping_) {
      if (unsentBytes(socket_) >= maxUnsentBytes()) return;  // resumed by bytesWritten
      reader_.append(socket_->readAll());
      const qint64 limit = greeted_ ? core_->opt.maxRequestBytes : core_->opt.maxHelloBytes;
      QByteArray payload;
      quint32 len = 0;
      const KvFrameReader::Result r = reader_.next(limit, &payload, &len);
      if (r == KvFrameReader::Result::NeedMore) break;
      if (r == KvFrameReader::Result::BadLength) {
        // The stream cannot be trusted past a bad length: answer and close.
        socket_->write(Tfrm_server::Frame(fail(
            400, kverr::BadRequest, QStringLiteral("Invalid frame length %1 (maximum %2)").arg(len).arg(limit))));
        hangUp();
        return;
      }
      frame_->stop();
      KvReply answer = run(payload);
      if (dropping_) return;
      if (socket_->state() != QAbstractSocket::ConnectedState) {
        Drop();
        return;
      }
      socket_->write(lengthPrefix(answer.size()));
      for (const QByteArray& part : std::as_const(answer.parts)) socket_->write(part);
      answer.parts.clear();
      // From here on the answer's memory is what waits unsent.
      chargeAnswerBytes(unsentBytes(socket_), false);
      if (!greeted_) {
        // No valid secret: say why, then hang up.
        hangUp();
        return;
      }
      hello_->stop();
      idle_->start();
      if (cursor_.query) cursorTimer_->start();
    }
    // A frame that has begun must arrive whole in time.
    if (reader_.midFrame() && !frame_->isActive()) frame_->start();
  }

  // Runs one request while the watchdog may cancel it if the client leaves.
  KvReply run(const QByteArray& payload) {
    {
      QMutexLocker l(&running_->m);
      running_->busy = true;
      running_->cancelled = false;
    }
    cursorTimer_->stop();
    KvReply answer = dispatch(payload);
    QMutexLocker l(&running_->m);
    running_->busy = false;
    return answer;
  }

  KvReply dispatch(const QByteArray& requestJson) {
    QJsonObject r;
    QString fn;
    const QByteArray bad = kvproto::ParseRequest(requestJson, &r, &fn);
    if (!bad.isEmpty()) return bad;
    if (!greeted_ && fn != QLatin1String("HELLO"))
      return fail(401, kverr::Unauthorised, QStringLiteral("A valid Hello with the installation's secret must come first"));
    const auto it = routes().find(fn);
    if (it == routes().end())
      return fail(501, kverr::UnknownFunction, QStringLiteral("Unknown function code: %1").arg(fn));
    if (!user_.isEmpty() && fn != QLatin1String("LOGIN") && fn != QLatin1String("LOGOUT") && !sessionAlive())
      return fail(401, kverr::Unauthorised, QStringLiteral("The session has ended: log in again"));
    if (it->needsLogin && user_.isEmpty()) return notLoggedIn();
    return (this->*(it->handler))(r);
  }

  // Client text the request path never runs, as the failure answer (empty:
  // the text may run). A NUL would end the text the database reads early,
  // so the statement run would not be the one sent. EXECUTE STATEMENT can
  // attach as another user (an embedded database checks no password);
  // the system tables and context functions show other attachments and the
  // catalogue (the program's own lookups are the server's, below).
  static QByteArray refusedText(const QString& sql) {
    if (const qsizetype at = sql.indexOf(QChar(0)); at >= 0)
      return fail(400, kverr::BadRequest,
                  QStringLiteral("The SQL text holds a NUL character (position %1): nothing was run").arg(at + 1));
    const QString why = kvdb::RefusedClientText(sql);
    return why.isEmpty() ? QByteArray() : fail(403, kverr::Forbidden, why);
  }

  // Whether the connection's session still stands; when it ended (logout
  // elsewhere, password change, lock, deactivation, its lifetime) the
  // connection is logged out.
  bool sessionAlive() {
    QString user;
    bool checkDue = false;
    bool alive = core_->sessions.Lookup(session_, &user, &checkDue);
    if (alive && checkDue) alive = userMayHoldSession(user_);
    if (!alive) {
      user_.clear();
      session_.clear();
    }
    return alive;
  }

  // Reads the user's status; a user deactivated or locked has every session
  // ended. A database failure keeps the sessions (it is asked again later).
  bool userMayHoldSession(const QString& user) {
    QString err;
    const bool may = KvLoginService(core_->opt.db).MayHoldSession(user, &err);
    if (!may && !err.isEmpty()) return true;
    // Rights the owner changed directly, or another server rebuilt, reach
    // the session this way too: its role is read again before the next
    // request.
    if (may && user == user_) userRole_.clear();
    if (may) core_->sessions.Checked(user);
    else core_->sessions.EndUser(user);
    return may;
  }

  // Bytes of answers this connection holds (being built, or written and not
  // yet sent), charged to the server's budget beyond the free part. False,
  // charging nothing, when the budget cannot take them and `mayRefuse`.
  bool chargeAnswerBytes(qint64 bytes, bool mayRefuse = true) {
    const qint64 want = qMax<qint64>(0, bytes - kFreeAnswerBytes);
    if (want > charged_) {
      if (mayRefuse && !core_->answerBudget.Take(want - charged_)) return false;
      if (!mayRefuse) core_->answerBudget.Force(want - charged_);
    } else if (want < charged_) {
      core_->answerBudget.Give(charged_ - want);
    }
    charged_ = want;
    return true;
  }

  // Unsent answers beyond this stop the reading of further requests.
  qint64 maxUnsentBytes() const {
    return core_->opt.maxAnswerBytes > 0 ? core_->opt.maxAnswerBytes : qint64(64) << 20;
  }

  // A login (or password change) that comes too soon after failed ones from
  // its address or for its user: the answer, given before any password is
  // checked, so that it counts as no try. Empty when it may go on.
  QByteArray loginTooSoon(const QString& user) {
    const qint64 ms = core_->guard.LoginWaitMs(address_, user);
    if (ms <= 0) return {};
    const qint64 sec = (ms + 999) / 1000;
    KvAnswer a = KvAnswer::Fail(429, kverr::TooManyTries,
                                QStringLiteral("Too many failed logins, try again in %1 s").arg(sec));
    a.extra.insert(QStringLiteral("retryAfter"), sec);
    return a.toJson();
  }

  void guardAfterLogin(const QString& user, const QString& outcome, qint64 began) {
    if (outcome == QLatin1String("OK"))
      core_->guard.LoginSucceeded(address_, user);
    else if (outcome == QLatin1String("BADPASSWORD") || outcome == QLatin1String("BADOLD") ||
             outcome == QLatin1String("NOUSER"))
      core_->guard.LoginFailed(address_, user, began);
  }

  static QByteArray notLoggedIn() {
    return fail(401, kverr::Unauthorised, QStringLiteral("Log in first: this request needs a logged-in user"));
  }

  // Ends the request path's attachment (a paged select's transaction with it).
  void detach() {
    cursor_ = KvCursor{};
    rpc_.reset();
    {
      QMutexLocker l(&running_->m);
      running_->engine = nullptr;
    }
    if (engine_) {
      engine_->db().close();
      engine_.reset();
      core_->attached.fetch_sub(1);
    }
    if (!dbName_.isEmpty()) QSqlDatabase::removeDatabase(dbName_);
    dbName_.clear();
  }

  // The database role this connection's requests must work under: the
  // logged-in user's, or before a login KV_LOGIN (the login window's reads).
  // An attachment under another role, or under an older build of the
  // user's role, is ended.
  bool sameIdentity(QString* error) {
    if (user_.isEmpty()) {
      userRole_.clear();
      if (engine_ && role_ != QLatin1String("KV_LOGIN")) detach();
      return true;
    }
    const quint64 gen = core_->roleGeneration(user_);
    if (userRole_.isEmpty() || gen != roleGen_) {
      userRole_ = core_->sessionRole(user_, &roleBuild_, error);
      if (userRole_.isEmpty()) return false;
      roleGen_ = gen;
    }
    if (engine_ && (role_ != userRole_ || attachedBuild_ != roleBuild_)) detach();
    return true;
  }

  // The request path's attachment, made on the first request that needs it.
  bool attach(QString* error) {
    if (!sameIdentity(error)) return false;
    if (engine_) return true;
    if (core_->attached.fetch_add(1) >= core_->opt.maxConnections) {
      core_->attached.fetch_sub(1);
      *error = QStringLiteral("The server is busy: %1 connections at most").arg(core_->opt.maxConnections);
      return false;
    }
    dbName_ = QStringLiteral("kvconn-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db;
    KvDbConfig cfg = core_->requestDb();
    cfg.role = user_.isEmpty() ? QStringLiteral("KV_LOGIN") : userRole_;
    if (!kvdb::Open(cfg, dbName_, &db, error)) {
      core_->attached.fetch_sub(1);
      dbName_.clear();
      return false;
    }
    role_ = cfg.role;
    attachedBuild_ = roleBuild_;
    engine_ = std::make_unique<KvSqlEngine>(db);
    engine_->setLockTimeoutSec(core_->opt.lockTimeoutSec);
    engine_->setAnswerLimit({core_->opt.maxAnswerBytes, [this](qint64 bytes) {
                               return chargeAnswerBytes(unsentBytes(socket_) + bytes);
                             }});
    rpc_ = std::make_unique<TServerObjectRPC>(*engine_);
    // The login service reads the password hashes as the owner, on its own
    // attachment; the request path cannot.
    if (!login_) login_ = std::make_unique<KvLoginService>(core_->opt.db);
    QMutexLocker l(&running_->m);
    running_->engine = engine_.get();
    return true;
  }

  KvSqlEngine* engine(QByteArray* failure) {
    QString err;
    if (attach(&err)) return engine_.get();
    *failure = fail(503, kverr::Busy, QStringLiteral("The server cannot serve this connection: %1").arg(err));
    return nullptr;
  }

  QString str(const QJsonObject& r, const char* key) const { return r.value(QLatin1String(key)).toString(); }
  static bool has(const QJsonObject& r, const char* key) { return r.contains(QLatin1String(key)); }
  static QByteArray missing(const char* key) {
    return fail(400, kverr::BadRequest, QStringLiteral("Missing field: %1").arg(QLatin1String(key)));
  }
  static int packet(const QJsonObject& r) { return qMax(0, r.value(QLatin1String("packetSize")).toInt(0)); }

  // ---- Handlers, one per function code ----

  KvReply onHello(const QJsonObject& r) {
    if (!greeted_) {
      if (!sameBytes(str(r, "secret").toUtf8(), core_->opt.secret))
        return fail(401, kverr::Unauthorised, QStringLiteral("A valid Hello with the installation's secret must come first"));
      const QByteArray token = str(r, "session").toLatin1();
      if (!token.isEmpty()) {
        QString user;
        if (!core_->sessions.Lookup(token, &user) || !userMayHoldSession(user))
          return fail(401, kverr::Unauthorised, QStringLiteral("The session has ended: log in again"));
        user_ = user;
        userRole_.clear();
        session_ = token;
      }
      // Out of the pool of connections still to say Hello, unless it was
      // closed meanwhile to make room there.
      if (!core_->helloPool.Leave(quintptr(this)))
        return fail(503, kverr::Busy, QStringLiteral("The server is busy: connect again"));
      if (core_->greeted.fetch_add(1) >= core_->maxGreeted()) {
        core_->greeted.fetch_sub(1);
        return fail(503, kverr::Busy,
                    QStringLiteral("The server is busy: %1 connections at most").arg(core_->opt.maxConnections));
      }
      countedGreeted_ = true;
      core_->guard.Greeted(address_);
      greeted_ = true;
    }
    KvAnswer a;
    a.message = QString::fromLatin1(kWelcome);
    return a.toJson();
  }

  KvReply onMetaSql(const QJsonObject& r) {
    if (!has(r, "sql")) return missing("sql");
    const QString sql = str(r, "sql");
    if (user_.isEmpty() && !isPreLoginSql(sql)) return notLoggedIn();
    QString kind, name;
    const bool lookup = kvsql::IsCatalogueLookup(sql, &kind, &name);
    if (QByteArray no = refusedText(sql); !no.isEmpty() && !lookup) return no;
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    if (lookup) {
      cursor_ = KvCursor{};
      return e->CatalogueHas(kind, name).toJson();
    }
    return e->MetaSql(sql, packet(r), &cursor_);
  }

  KvReply onExecSql(const QJsonObject& r) {
    if (!has(r, "sql")) return missing("sql");
    if (QByteArray no = refusedText(str(r, "sql")); !no.isEmpty()) return no;
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    cursor_ = KvCursor{};
    KvAnswer a = e->ExecSql(str(r, "sql"), bindValues(r.value(QLatin1String("params"))), str(r, "requestId"));
    if (a.ok()) afterWrite({str(r, "sql")});
    return std::move(a);
  }

  KvReply onExecCacheSql(const QJsonObject& r) {
    const QJsonValue st = r.value(QLatin1String("statements"));
    if (!st.isArray()) return missing("statements");
    QStringList list;
    QList<QVariantList> params;
    for (const QJsonValue& v : st.toArray()) {
      if (v.isString()) {
        list << v.toString();
        params << QVariantList();
      } else if (v.isObject() && v.toObject().value(QLatin1String("sql")).isString()) {
        list << v.toObject().value(QLatin1String("sql")).toString();
        params << bindValues(v.toObject().value(QLatin1String("params")));
      } else {
        return fail(400, kverr::BadRequest, QStringLiteral("A statement must be a string or {\"sql\", \"params\"}"));
      }
    }
    for (const QString& sql : std::as_const(list))
      if (QByteArray no = refusedText(sql); !no.isEmpty()) return no;
    QList<int> expect;
    for (const QJsonValue& v : r.value(QLatin1String("expectRows")).toArray()) expect << v.toInt(-1);
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    cursor_ = KvCursor{};
    KvAnswer a = e->ExecCacheSql(list, expect, params, str(r, "requestId"));
    if (a.ok()) afterWrite(list);
    return std::move(a);
  }

  // A write that may have changed rights, users or programs brings the
  // roles up to date before it is answered (the triggers marked whose).
  // The names only choose when to look; what changes is the database's.
  void afterWrite(const QStringList& statements) {
    static const QRegularExpression rights(QStringLiteral("\\b(ML_SECU|ML_USR|ML_PGM|ML_PGMTABLE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& sql : statements)
      if (rights.match(sql).hasMatch()) {
        QString err;
        if (!core_->buildRoles(&err)) qWarning("Rebuilding the database roles failed: %s", qUtf8Printable(err));
        return;
      }
  }

  // Whether a write sent with this request id committed (its answer lost).
  KvReply onRequestStatus(const QJsonObject& r) {
    if (!has(r, "requestId")) return missing("requestId");
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    return e->RequestOutcome(str(r, "requestId")).toJson();
  }

  KvReply onTableSql(const QJsonObject& r) {
    if (!has(r, "table")) return missing("table");
    for (const char* key : {"table", "filter", "orderBy"})
      if (QByteArray no = refusedText(str(r, key)); !no.isEmpty()) return no;
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    return e->TableSql(str(r, "table"), str(r, "filter"), str(r, "orderBy"), packet(r), &cursor_);
  }

  KvReply onNextPacket(const QJsonObject& r) {
    if (!engine_) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("No query is waiting for its next packet")).toJson();
    return engine_->NextPacket(&cursor_, packet(r));
  }

  KvReply onKillPacket(const QJsonObject&) {
    cursor_ = KvCursor{};
    return KvAnswer{}.toJson();
  }

  KvReply onDbTables(const QJsonObject&) {
    QByteArray f;
    KvSqlEngine* e = engine(&f);
    if (!e) return f;
    return e->DbTables().toJson();
  }

  KvReply onRpc(const QJsonObject& r) {
    const QJsonValue fv = r.value(QLatin1String("fields"));
    if (!fv.isArray()) return missing("fields");
    QStringList fields;
    // Numbers become their shortest exact text (the default keeps six digits).
    for (const QJsonValue& v : fv.toArray())
      fields << (v.isDouble() ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest) : v.toString());
    for (const QString& field : std::as_const(fields))
      if (QByteArray no = refusedText(field); !no.isEmpty()) return no;
    QByteArray f;
    if (!engine(&f)) return f;
    return rpc_->Run(fields);
  }

  KvReply onLogin(const QJsonObject& r) {
    if (!has(r, "user")) return missing("user");
    if (QByteArray wait = loginTooSoon(str(r, "user")); !wait.isEmpty()) return wait;
    const qint64 began = core_->guard.Now();
    QByteArray f;
    if (!engine(&f)) return f;
    KvAnswer a = login_->Login(str(r, "user"), str(r, "password"), r.value(QLatin1String("testingServer")).toBool());
    // A refused login leaves the connection as it was; a successful one ends
    // the connection's previous session. A failure that locked the user ends
    // the user's sessions.
    const QString outcome = a.extra.value(QLatin1String("outcome")).toString();
    if (a.ok()) guardAfterLogin(str(r, "user"), outcome, began);
    if (a.ok() && outcome == QLatin1String("OK")) {
      if (!session_.isEmpty()) core_->sessions.End(session_);
      user_ = str(r, "user");
      userRole_.clear();
      session_ = core_->sessions.Create(user_);
      a.extra.insert(QStringLiteral("session"), QString::fromLatin1(session_));
    } else if (a.ok()) {
      sessionsAfter(str(r, "user"), a);
    }
    return a.toJson();
  }

  KvReply onChangePassword(const QJsonObject& r) {
    if (!has(r, "user")) return missing("user");
    // The old password is a guess like a login's.
    if (QByteArray wait = loginTooSoon(str(r, "user")); !wait.isEmpty()) return wait;
    const qint64 began = core_->guard.Now();
    QByteArray f;
    if (!engine(&f)) return f;
    KvAnswer a = login_->ChangePassword(str(r, "user"), str(r, "oldPassword"), str(r, "newPassword"));
    if (a.ok()) guardAfterLogin(str(r, "user"), a.extra.value(QLatin1String("outcome")).toString(), began);
    sessionsAfter(str(r, "user"), a);
    return a.toJson();
  }

  // A password set by user maintenance: the session's user must hold the
  // right to maintain users (checked by the login service).
  KvReply onSetPassword(const QJsonObject& r) {
    if (!has(r, "user")) return missing("user");
    QByteArray f;
    if (!engine(&f)) return f;
    KvAnswer a = login_->SetPassword(str(r, "user"), str(r, "newPassword"), user_, false);
    sessionsAfter(str(r, "user"), a);
    return a.toJson();
  }

  // A new password ends the user's sessions; the connection that set it, when
  // logged in as that user, goes on with a new one (in the answer). A wrong
  // password that reached the lock ends them too.
  void sessionsAfter(const QString& user, KvAnswer& a) {
    const QString outcome = a.extra.value(QLatin1String("outcome")).toString();
    if (outcome == QLatin1String("OK")) {
      core_->sessions.EndUser(user);
      if (user == user_) {
        session_ = core_->sessions.Create(user_);
        a.extra.insert(QStringLiteral("session"), QString::fromLatin1(session_));
      }
    } else if (outcome == QLatin1String("BADOLD") || outcome == QLatin1String("BADPASSWORD") ||
               outcome == QLatin1String("LOCKED")) {
      userMayHoldSession(user);
    }
  }

  KvReply onLogout(const QJsonObject&) {
    if (!session_.isEmpty()) core_->sessions.End(session_);
    session_.clear();
    user_.clear();
    return KvAnswer{}.toJson();
  }

  std::shared_ptr<KvServerCore> core_;
  qintptr fd_;
  QString address_;            // as the guard counts it
  bool countedGreeted_ = false;
  qint64 charged_ = 0;         // this connection's share of the answer budget
  std::shared_ptr<KvRunning> running_;
  QTcpSocket* socket_ = nullptr;
  QSslSocket* tls_ = nullptr;  // socket_ itself, when the server speaks TLS
  KvFrameReader reader_;
  bool greeted_ = false;
  bool dropping_ = false;
  QString user_;
  QByteArray session_;
  QString dbName_;
  QString role_;          // the role the attachment works under
  QString userRole_;      // the logged-in user's role
  quint64 roleGen_ = 0;   // this server's rebuilds of it seen
  int roleBuild_ = -1;    // the database's count of its builds, as last read
  int attachedBuild_ = -1;  // ... when the attachment was made
  std::unique_ptr<KvSqlEngine> engine_;
  std::unique_ptr<TServerObjectRPC> rpc_;
  std::unique_ptr<KvLoginService> login_;
  KvCursor cursor_;
  static constexpr qint64 kReadBufferBytes = 1 << 20;
  // Answers may hold this much per connection without drawing on the budget,
  // so that small requests are served even while big unread answers use it up.
  static constexpr qint64 kFreeAnswerBytes = 1 << 20;
  QTimer* idle_ = nullptr;
  QTimer* hello_ = nullptr;
  QTimer* frame_ = nullptr;
  QTimer* cursorTimer_ = nullptr;
};

const QHash<QString, KvConnection::Route>& KvConnection::routes() {
  static const QHash<QString, Route> table{
      {QStringLiteral("HELLO"), {&KvConnection::onHello, false}},
      {QStringLiteral("LOGIN"), {&KvConnection::onLogin, false}},
      {QStringLiteral("METASQL"), {&KvConnection::onMetaSql, false}},  // pre-login texts are checked inside
      {QStringLiteral("NEXTPACKET"), {&KvConnection::onNextPacket, false}},
      {QStringLiteral("KILLPACKET"), {&KvConnection::onKillPacket, false}},
      {QStringLiteral("LOGOUT"), {&KvConnection::onLogout, false}},
      {QStringLiteral("EXECSQL"), {&KvConnection::onExecSql, true}},
      {QStringLiteral("EXECCACHESQL"), {&KvConnection::onExecCacheSql, true}},
      {QStringLiteral("SQL"), {&KvConnection::onTableSql, true}},
      {QStringLiteral("GETDBTABLES"), {&KvConnection::onDbTables, true}},
      {QStringLiteral("RPC"), {&KvConnection::onRpc, true}},
      {QStringLiteral("CHANGEPASSWORD"), {&KvConnection::onChangePassword, true}},
      {QStringLiteral("SETPASSWORD"), {&KvConnection::onSetPassword, true}},
      {QStringLiteral("REQUESTSTATUS"), {&KvConnection::onRequestStatus, true}},
  };
  return table;
}

// ---- Listening socket --------------------------------------------------------------------------------

class KvListener : public QTcpServer {
 public:
  explicit KvListener(KvServerCore* core) : core_(core) {
    connect(this, &QTcpServer::acceptError, this, [this] {
      // Out of descriptors, say: wait instead of spinning on the socket.
      pauseAccepting();
      backoffMs_ = qMin(backoffMs_ * 2, 1000);
      QTimer::singleShot(backoffMs_, this, [this] { resumeAccepting(); });
    });
  }
  // Called in the listening thread, so that the timer lives there.
  void startWatching() {
    auto* t = new QTimer(this);
    t->setInterval(100);
    connect(t, &QTimer::timeout, this, &KvListener::watch);
    t->start();
  }

  // Weak pointer to the core's owner: workers hold the core alive.
  std::weak_ptr<KvServerCore> self;

 protected:
  void incomingConnection(qintptr fd) override {
    backoffMs_ = 10;
    reap();
    std::shared_ptr<KvServerCore> core = self.lock();
    if (!core || core->stopping) {
      ::close(int(fd));
      return;
    }
    const QString address = KvGuard::AddressKey(peerOf(fd));
    // An address opening connections faster than any client needs: not
    // worth a thread, nor an answer.
    if (!core->guard.AllowConnect(address)) {
      ::close(int(fd));
      return;
    }
    if (core->active.load() >= core->maxThreads()) {
      // Over TLS a plain answer means nothing to the client: just close.
      if (core->tls) {
        ::close(int(fd));
        return;
      }
      refuse(fd, QStringLiteral("The server is busy: %1 connections at most").arg(core->opt.maxConnections));
      return;
    }
    core->active.fetch_add(1);
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("kv-connection"));
    auto* conn = new KvConnection(core, fd, address);
    const QList<quintptr> closing = core->helloPool.Admit(quintptr(conn), address);
    conn->moveToThread(thread.get());
    connect(thread.get(), &QThread::started, conn, &KvConnection::Begin);
    thread->start();
    QMutexLocker l(&core->m);
    core->threads.push_back(std::move(thread));
    // Room for the newcomer: the oldest silent connection of its address,
    // or of all, goes (it may be ending already).
    for (quintptr id : closing) {
      auto* old = reinterpret_cast<KvConnection*>(id);
      if (core->connections.contains(old)) QMetaObject::invokeMethod(old, &KvConnection::Drop, Qt::QueuedConnection);
    }
  }

 private:
  static QHostAddress peerOf(qintptr fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&ss));
  }

  void refuse(qintptr fd, const QString& why) {
    const QByteArray answer = fail(503, kverr::Busy, why);
    const QByteArray frame = lengthPrefix(answer.size()) + answer;
    ::send(int(fd), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(int(fd), SHUT_WR);
    ::close(int(fd));
  }

  // Threads of connections that have ended.
  void reap() {
    std::vector<std::unique_ptr<QThread>> done;
    {
      QMutexLocker l(&core_->m);
      auto& v = core_->threads;
      for (auto it = v.begin(); it != v.end();) {
        if ((*it)->isFinished()) {
          done.push_back(std::move(*it));
          it = v.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& t : done) t->wait();
  }

  // A client that hangs up while its statement runs has it cancelled.
  void watch() {
    reap();
#ifndef Q_OS_WIN
    QMutexLocker l(&core_->m);
    for (const auto& running : std::as_const(core_->connections)) {
      QMutexLocker rl(&running->m);
      if (!running->busy || running->cancelled) continue;
      pollfd p{int(running->fd), short(POLLRDHUP), 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) running->cancel();
    }
#endif
  }

  KvServerCore* core_;
  int backoffMs_ = 10;
};

// ---- Tfrm_server ---------------------------------------------------------------------------------------

Tfrm_server::Tfrm_server(QObject* parent) : QObject(parent) {}

Tfrm_server::~Tfrm_server() { Stop(); }

QByteArray Tfrm_server::Frame(const QByteArray& payload) { return lengthPrefix(payload.size()) + payload; }

bool Tfrm_server::Start(const KvServerOptions& opt, StartError* why, QString* error) {
  auto failWith = [&](StartError e, const QString& msg) {
    if (why) *why = e;
    if (error) *error = msg;
    core_.reset();
    return false;
  };
  if (!opt.db.isRemote() && !QFileInfo::exists(opt.db.database))
    return failWith(StartError::NoDatabaseFile, QFileInfo(opt.db.database).absoluteFilePath());
  // One attachment proves the database opens before anybody connects.
  {
    const QString probe = QStringLiteral("kvprobe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString err;
    bool opened;
    {
      QSqlDatabase db;
      opened = kvdb::Open(opt.requestDb.database.isEmpty() ? opt.db : opt.requestDb, probe, &db, &err);
      if (opened) db.close();
    }
    QSqlDatabase::removeDatabase(probe);
    if (!opened) return failWith(StartError::DatabaseOpen, err);
  }
  core_ = std::make_shared<KvServerCore>(opt);
  KvServerCore* core = core_.get();
  {
    QString err;
    if (!core->setUpTls(&err)) return failWith(StartError::Certificate, err);
  }
  core->listenThread.setObjectName(QStringLiteral("kv-listener"));
  core->listenThread.start();
  bool listening = false;
  QString listenError;
  auto* listener = new KvListener(core);
  listener->self = core_;
  listener->moveToThread(&core->listenThread);
  core->listener = listener;
  QMetaObject::invokeMethod(
      listener,
      [&] {
        listener->setMaxPendingConnections(64);
        listening = listener->listen(opt.bind, opt.port);
        if (!listening) listenError = listener->errorString();
        else listener->startWatching();
      },
      Qt::BlockingQueuedConnection);
  if (!listening) {
    Stop();
    return failWith(StartError::Listen, QStringLiteral("Cannot listen on %1:%2: %3")
                                            .arg(opt.bind.toString())
                                            .arg(opt.port)
                                            .arg(listenError));
  }
  if (why) *why = StartError::None;
  return true;
}

void Tfrm_server::Stop(int graceMs) {
  if (!core_) return;
  std::shared_ptr<KvServerCore> core = core_;
  core->stopping = true;
  if (core->listener)
    QMetaObject::invokeMethod(core->listener, [core] { core->listener->close(); }, Qt::BlockingQueuedConnection);
  // Every connection ends after its running request.
  {
    QMutexLocker l(&core->m);
    for (KvConnection* c : core->connections.keys())
      QMetaObject::invokeMethod(c, &KvConnection::Drop, Qt::QueuedConnection);
  }
  auto waitAll = [&](int ms) {
    QElapsedTimer t;
    t.start();
    while (core->active.load() > 0 && t.elapsed() < ms) QThread::msleep(5);
    return core->active.load() == 0;
  };
  if (!waitAll(graceMs)) {
    {
      QMutexLocker l(&core->m);
      for (const auto& running : std::as_const(core->connections)) {
        QMutexLocker rl(&running->m);
        if (running->busy) running->cancel();
      }
    }
    waitAll(5000);
  }
  std::vector<std::unique_ptr<QThread>> threads;
  {
    QMutexLocker l(&core->m);
    threads.swap(core->threads);
  }
  for (auto& t : threads) {
    t->quit();
    // A statement that ignored its cancel keeps its thread; destroying a
    // running QThread would end the process.
    if (!t->wait(2000)) (void)t.release();
  }
  if (core->listener) {
    KvListener* l = core->listener;
    QMetaObject::invokeMethod(l, [l] { delete l; }, Qt::BlockingQueuedConnection);
    core->listener = nullptr;
  }
  core->listenThread.quit();
  core->listenThread.wait();
  core_.reset();
}

quint16 Tfrm_server::Port() const {
  if (!core_ || !core_->listener) return 0;
  return core_->listener->serverPort();
}

int Tfrm_server::ClientCount() const { return core_ ? core_->active.load() : 0; }
