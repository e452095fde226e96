#include "data/client/kvwireclient.h"

#include "data/client/kvcall.h"

#include "CommonPgm/kvui.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <climits>

KvWireClient::KvWireClient() = default;
KvWireClient::~KvWireClient() { disconnectFromServer(); }

void KvWireClient::setEndpoint(const QString& host, quint16 port, const QByteArray& secret) {
  if (host != host_ || port != port_ || secret != secret_) disconnectFromServer();
  host_ = host;
  port_ = port;
  secret_ = secret;
}

void KvWireClient::setCertificate(const QByteArray& pem) {
  if (pem != certificate_) disconnectFromServer();
  certificate_ = pem;
}

void KvWireClient::setSession(const QByteArray& token) {
  if (token == session_) return;
  // The open connection was greeted under the old session: greet anew.
  disconnectFromServer();
  session_ = token;
}

bool KvWireClient::isConnected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

namespace {
// How often a waiting request ticks the UI.
constexpr int kTickMs = 25;

// One wait for the UI: begun and ended in pairs, also when the request fails.
class WaitScope {
 public:
  WaitScope(KvUi*& slot, QElapsedTimer& clock) : slot_(slot) {
    slot_ = &kvui::Current();
    clock.start();
    slot_->WaitBegin();
  }
  ~WaitScope() {
    KvUi* ui = slot_;
    slot_ = nullptr;
    ui->WaitEnd();
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  KvUi*& slot_;
};
}  // namespace

void KvWireClient::disconnectFromServer() {
  if (!socket_) return;
  socket_->abort();
  // The waiting request still reads this socket; it ends as lost and drops it.
  if (!isWaiting()) socket_.reset();
}

void KvWireClient::dropSocket() {
  if (!socket_) return;
  socket_->abort();
  socket_.reset();
}

KvWireClient::Wake KvWireClient::waitIn(QEventLoop& loop, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  Wake wake = Wake::Quit;
  QTimer tick;
  tick.setInterval(kTickMs);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    const qint64 elapsed = waitClock_.elapsed();
    if (!waitUi_->WaitTick(int(qMin<qint64>(elapsed, INT_MAX)))) {
      wake = Wake::Cancelled;
      loop.quit();
    } else if (deadline.hasExpired()) {
      wake = Wake::TimedOut;
      loop.quit();
    }
  });
  tick.start();
  loop.exec();
  return wake;
}

QJsonObject KvWireClient::FailureAnswer(int code, const QString& message) {
  return QJsonObject{{QStringLiteral("status"), code},
                     {QStringLiteral("error"), code},
                     {QStringLiteral("message"), message}};
}

bool KvWireClient::exchange(const QByteArray& payload, QByteArray* answer, int* code, QString* message) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(payload.size()), frame.data());
  frame.append(payload);
  QTcpSocket* s = socket_.get();
  s->write(frame);
  // Out now rather than at the loop's next turn (over TLS, two turns).
  s->flush();

  // The length comes first; the answer is then read straight into a buffer
  // of that size, so a large answer is neither regrown nor copied again.
  QByteArray head;
  QByteArray body;
  qint64 need = -1;
  QEventLoop loop;
  bool lost = false;
  auto complete = [&] { return need >= 0 && body.size() >= need; };
  auto take = [&] {
    if (need < 0) {
      head.append(s->read(4 - head.size()));
      if (head.size() < 4) return;
      need = qFromBigEndian<quint32>(head.constData());
      if (need > maxAnswerBytes_) {
        lost = true;
        return;
      }
      body.reserve(qMin<qint64>(need, qint64(64) << 20));  // grows beyond if the bytes really come
    }
    const qint64 n = qMin(s->bytesAvailable(), need - body.size());
    if (n <= 0) return;
    const qsizetype at = body.size();
    body.resize(at + n);
    body.resize(at + qMax<qint64>(0, s->read(body.data() + at, n)));
  };
  auto onData = [&] {
    take();
    if (lost || complete()) loop.quit();
  };
  auto onLost = [&] {
    take();
    lost = true;
    loop.quit();
  };
  QObject::connect(s, &QTcpSocket::readyRead, &loop, onData);
  QObject::connect(s, &QTcpSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState st) {
    if (st == QAbstractSocket::UnconnectedState) onLost();
  });
  Wake wake = Wake::Quit;
  take();  // bytes that arrived already
  // Aborted before the wait (by a handler that ran meanwhile): no signal will come.
  if (s->state() != QAbstractSocket::ConnectedState) onLost();
  if (!complete() && !lost) wake = waitIn(loop, timeoutMs_);
  s->disconnect(&loop);

  if (complete()) {
    *answer = std::move(body);
    return true;
  }
  dropSocket();
  if (wake == Wake::Cancelled) {
    *code = Cancelled;
    *message = QStringLiteral("Cancelled by the user");
  } else if (wake == Wake::TimedOut) {
    *code = TimedOut;
    *message = QStringLiteral("The server did not answer in time");
  } else {
    *code = ConnectionLost;
    *message = QStringLiteral("The server closed the connection");
  }
  return false;
}

bool KvWireClient::ensureConnected(int* code, QString* message) {
  if (isConnected()) return true;
  dropSocket();
  QSslSocket* tls = nullptr;
  QSslCertificate pinned;
  if (!certificate_.isEmpty()) {
    pinned = QSslCertificate(certificate_, QSsl::Pem);
    if (pinned.isNull()) {
      *code = ConnectionRefused;
      *message = QStringLiteral("The installation's server certificate cannot be read");
      return false;
    }
    tls = new QSslSocket;
    socket_.reset(tls);
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates({pinned});
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    tls->setSslConfiguration(c);
    // The server is known by its exact certificate, not by a host name: a
    // name mismatch is let pass for that certificate only.
    tls->ignoreSslErrors({QSslError(QSslError::HostNameMismatch, pinned)});
  } else {
    socket_ = std::make_unique<QTcpSocket>();
  }
  QTcpSocket* s = socket_.get();
  QEventLoop loop;
  QList<QSslError> sslErrors;
  if (tls) {
    QObject::connect(tls, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(tls, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& e) { sslErrors = e; });
  } else {
    QObject::connect(s, &QTcpSocket::connected, &loop, &QEventLoop::quit);
  }
  QObject::connect(s, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
  QObject::connect(s, &QTcpSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState st) {
    if (st == QAbstractSocket::UnconnectedState) loop.quit();
  });
  Wake wake = Wake::Quit;
  auto ready = [&] { return s->state() == QAbstractSocket::ConnectedState && (!tls || tls->isEncrypted()); };
  if (tls) tls->connectToHostEncrypted(host_, port_);
  else s->connectToHost(host_, port_);
  if (!ready() && s->state() != QAbstractSocket::UnconnectedState) wake = waitIn(loop, qMin(timeoutMs_, 15000));
  s->disconnect(&loop);
  // Belt and braces: whatever the checks let pass, only the pinned certificate will do.
  const bool wrongServer = tls && tls->isEncrypted() && tls->peerCertificate() != pinned;
  if (!ready() || wrongServer) {
    if (wake == Wake::Cancelled) {
      *code = Cancelled;
      *message = QStringLiteral("Cancelled by the user");
    } else if (wrongServer || !sslErrors.isEmpty()) {
      *code = ConnectionRefused;
      QStringList why;
      for (const QSslError& e : std::as_const(sslErrors))
        if (e.error() != QSslError::HostNameMismatch) why << e.errorString();
      *message = QStringLiteral("The server at %1:%2 is not this installation's: its certificate is not the one "
                                "copied with the secret (server.crt)%3")
                     .arg(host_)
                     .arg(port_)
                     .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why.join(QStringLiteral("; ")));
    } else if (wake == Wake::TimedOut && s->state() == QAbstractSocket::ConnectedState) {
      *code = TimedOut;
      *message = QStringLiteral("The server did not complete the secure connection in time");
    } else {
      *code = ConnectionRefused;
      *message = s->errorString();
    }
    dropSocket();
    return false;
  }
  // Set once connected: before, the socket has nothing to set it on.
  s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  QByteArray answer;
  QJsonObject helloRequest{{QStringLiteral("function"), QStringLiteral("Hello")},
                           {QStringLiteral("secret"), QString::fromUtf8(secret_)}};
  if (!session_.isEmpty()) helloRequest.insert(QStringLiteral("session"), QString::fromLatin1(session_));
  const QByteArray hello = QJsonDocument(helloRequest).toJson(QJsonDocument::Compact);
  if (!exchange(hello, &answer, code, message)) return false;
  const KvStatus st = StatusOf(QJsonDocument::fromJson(answer).object());
  if (!st.ok()) {
    *code = st.code;
    *message = st.message;
    dropSocket();
    return false;
  }
  return true;
}

QByteArray KvWireClient::requestRaw(const QJsonObject& request, int* transportError, QString* transportMessage) {
  *transportError = 0;
  if (isWaiting()) {
    // Started from a handler that ran during the wait: the socket carries
    // one exchange at a time.
    *transportError = Busy;
    *transportMessage = QStringLiteral("Another request is still waiting for its answer");
    return {};
  }
  WaitScope wait(waitUi_, waitClock_);
  QByteArray answer;
  const QString fn = request.value(QLatin1String("function")).toString().trimmed().toUpper();
  // Every write carries an id of its own: the server records the ids of
  // committed writes, so sending one again after a lost answer returns the
  // first outcome instead of saving twice.
  QJsonObject req = request;
  const bool write = fn == QLatin1String("EXECSQL") || fn == QLatin1String("EXECCACHESQL");
  if (write && !req.contains(QLatin1String("requestId")))
    req.insert(QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
  const QByteArray payload = QJsonDocument(req).toJson(QJsonDocument::Compact);
  // A connection the server dropped while idle is reopened once, for reads
  // and for writes that carry their id.
  const bool repeatable = write || fn == QLatin1String("METASQL") || fn == QLatin1String("SQL") ||
                        fn == QLatin1String("GETDBTABLES") || fn == QLatin1String("HELLO");
  for (int attempt = 0; attempt < (repeatable ? 2 : 1); ++attempt) {
    const bool wasConnected = isConnected();
    if (!ensureConnected(transportError, transportMessage)) return {};
    if (exchange(payload, &answer, transportError, transportMessage)) {
      *transportError = 0;
      return answer;
    }
    if (wasConnected && *transportError == ConnectionLost) continue;
    break;
  }
  return {};
}

QJsonObject KvWireClient::request(const QJsonObject& req) {
  int code = 0;
  QString message;
  const QByteArray raw = requestRaw(req, &code, &message);
  if (code != 0) return FailureAnswer(code, message);
  QJsonParseError perr;
  const QJsonDocument d = QJsonDocument::fromJson(raw, &perr);
  if (perr.error != QJsonParseError::NoError || !d.isObject())
    return FailureAnswer(ConnectionLost, QStringLiteral("Unreadable answer: %1").arg(perr.errorString()));
  return d.object();
}
