#include "data/client/kvwireclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

KvWireClient::KvWireClient() = default;
KvWireClient::~KvWireClient() { disconnectFromServer(); }

void KvWireClient::setEndpoint(const QString& host, quint16 port, const QByteArray& secret) {
  if (host != host_ || port != port_ || secret != secret_) disconnectFromServer();
  host_ = host;
  port_ = port;
  secret_ = secret;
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

void KvWireClient::disconnectFromServer() {
  if (socket_) {
    socket_->abort();
    socket_.reset();
  }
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
  QMetaObject::Connection c1 = QObject::connect(s, &QTcpSocket::readyRead, &loop, onData);
  QMetaObject::Connection c2 = QObject::connect(s, &QTcpSocket::disconnected, &loop, [&] {
    take();
    lost = true;
    loop.quit();
  });
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  timer.start(timeoutMs_);
  take();  // bytes that arrived already
  if (!complete() && !lost) loop.exec();
  QObject::disconnect(c1);
  QObject::disconnect(c2);

  if (complete()) {
    *answer = std::move(body);
    return true;
  }
  disconnectFromServer();
  if (timedOut) {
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
  socket_ = std::make_unique<QTcpSocket>();
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  QEventLoop loop;
  bool done = false;
  QObject::connect(socket_.get(), &QTcpSocket::connected, &loop, [&] {
    done = true;
    loop.quit();
  });
  QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, &loop, [&] { loop.quit(); });
  QTimer::singleShot(qMin(timeoutMs_, 15000), &loop, &QEventLoop::quit);
  socket_->connectToHost(host_, port_);
  if (socket_->state() != QAbstractSocket::ConnectedState) loop.exec();
  if (!done && socket_->state() != QAbstractSocket::ConnectedState) {
    *code = ConnectionRefused;
    *message = socket_->errorString();
    disconnectFromServer();
    return false;
  }
  QByteArray answer;
  QJsonObject helloRequest{{QStringLiteral("function"), QStringLiteral("Hello")},
                           {QStringLiteral("secret"), QString::fromUtf8(secret_)}};
  if (!session_.isEmpty()) helloRequest.insert(QStringLiteral("session"), QString::fromLatin1(session_));
  const QByteArray hello = QJsonDocument(helloRequest).toJson(QJsonDocument::Compact);
  if (!exchange(hello, &answer, code, message)) return false;
  const QJsonObject a = QJsonDocument::fromJson(answer).object();
  if (a.value(QLatin1String("status")).toInt() != 200) {
    *code = a.value(QLatin1String("error")).toInt(401);
    *message = a.value(QLatin1String("message")).toString();
    disconnectFromServer();
    return false;
  }
  return true;
}

QByteArray KvWireClient::requestRaw(const QJsonObject& request, int* transportError, QString* transportMessage) {
  *transportError = 0;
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
