#include "data/server/zserver.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QUuid>
#include <QtEndian>

#include <sodium.h>
#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

#include "data/server/kvlogin.h"
#include "data/server/kvrpc.h"

namespace {

QByteArray answerJson(const KvAnswer& a) { return a.toJson(); }

QByteArray fail(int status, int error, const QString& msg) { return KvAnswer::Fail(status, error, msg).toJson(); }

bool secretMatches(const QByteArray& given, const QByteArray& expected) {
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

// Ends a connection whose last answer is written. Closing over bytes the
// client is still sending would reset the connection, and a reset may discard
// that answer on the way; so the sending side is shut once everything is out,
// and whatever still comes in is dropped until the client hangs up.
void closeAfterAnswer(QTcpSocket* s) {
  auto shutSending = [s] {
    if (s->bytesToWrite() > 0) return;
#ifndef Q_OS_WIN
    ::shutdown(int(s->socketDescriptor()), SHUT_WR);
#else
    s->disconnectFromHost();
#endif
  };
  QObject::connect(s, &QTcpSocket::bytesWritten, s, shutSending);
  QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
  QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  QTimer::singleShot(5000, s, [s] {
    s->abort();
    s->deleteLater();
  });
  s->flush();
  shutSending();
}

}  // namespace

Tfrm_server::Tfrm_server(QObject* parent) : QObject(parent) {
  connectionName_ = QStringLiteral("kvserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  connect(&listener_, &QTcpServer::newConnection, this, &Tfrm_server::onNewConnection);
}

Tfrm_server::~Tfrm_server() {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    it.key()->disconnect(this);
    it.value()->cursor = KvCursor{};
    it.key()->abort();
    it.key()->deleteLater();
  }
  clients_.clear();
  listener_.close();
  rpc_.reset();
  login_.reset();
  if (engine_) {
    engine_->db().close();
    engine_.reset();
  }
  QSqlDatabase::removeDatabase(connectionName_);
}

QByteArray Tfrm_server::Frame(const QByteArray& payload) {
  QByteArray out(4, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(payload.size()), out.data());
  out.append(payload);
  return out;
}

bool Tfrm_server::Start(const KvServerOptions& opt, StartError* why, QString* error) {
  opt_ = opt;
  auto failWith = [&](StartError e, const QString& msg) {
    if (why) *why = e;
    if (error) *error = msg;
    return false;
  };
  if (!opt.db.isRemote() && !QFileInfo::exists(opt.db.database))
    return failWith(StartError::NoDatabaseFile, QFileInfo(opt.db.database).absoluteFilePath());
  QSqlDatabase db;
  QString err;
  if (!kvdb::Open(opt.db, connectionName_, &db, &err)) return failWith(StartError::DatabaseOpen, err);
  engine_ = std::make_unique<KvSqlEngine>(db);
  rpc_ = std::make_unique<TServerObjectRPC>(*engine_);
  login_ = std::make_unique<KvLoginService>(*engine_);
  listener_.setMaxPendingConnections(64);
  if (!listener_.listen(opt.bind, opt.port))
    return failWith(StartError::Listen, QStringLiteral("Cannot listen on %1:%2: %3")
                                            .arg(opt.bind.toString())
                                            .arg(opt.port)
                                            .arg(listener_.errorString()));
  if (why) *why = StartError::None;
  return true;
}

quint16 Tfrm_server::Port() const { return listener_.serverPort(); }

void Tfrm_server::onNewConnection() {
  while (QTcpSocket* s = listener_.nextPendingConnection()) {
    // Answers go out whole at once; the tail of a large one must not wait
    // for an acknowledgement.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto c = std::make_shared<KvClient>();
    c->idle.setSingleShot(true);
    c->idle.setInterval(opt_.idleTimeoutSec * 1000);
    connect(&c->idle, &QTimer::timeout, s, [this, s] { dropClient(s); });
    c->idle.start();
    clients_.insert(s, c);
    connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { dropClient(s); });
  }
}

void Tfrm_server::dropClient(QTcpSocket* s) {
  auto it = clients_.find(s);
  if (it == clients_.end()) return;
  std::shared_ptr<KvClient> c = it.value();
  clients_.erase(it);
  c->idle.stop();
  c->cursor = KvCursor{};  // ends an open read transaction
  s->disconnect(this);
  s->abort();
  s->deleteLater();
}

void Tfrm_server::onReadyRead(QTcpSocket* s) {
  auto it = clients_.find(s);
  if (it == clients_.end()) return;
  std::shared_ptr<KvClient> c = it.value();
  c->buffer.append(s->readAll());
  c->idle.start();
  auto hangUp = [&] {
    clients_.remove(s);
    c->idle.stop();
    c->cursor = KvCursor{};
    s->disconnect(this);
    closeAfterAnswer(s);
  };
  while (c->buffer.size() >= 4) {
    const quint32 len = qFromBigEndian<quint32>(c->buffer.constData());
    if (len == 0 || qint64(len) > opt_.maxRequestBytes) {
      // The stream cannot be trusted past a bad length: answer and close.
      s->write(Frame(fail(400, kverr::BadRequest,
                          QStringLiteral("Invalid frame length %1 (maximum %2)").arg(len).arg(opt_.maxRequestBytes))));
      hangUp();
      return;
    }
    if (c->buffer.size() < qint64(len) + 4) return;
    const QByteArray payload = c->buffer.mid(4, len);
    c->buffer.remove(0, len + 4);
    const bool wasGreeted = c->greeted;
    const QByteArray answer = Dispatch(payload, *c);
    if (!clients_.contains(s)) return;
    // Length and answer written apart: the socket keeps a large answer as it
    // is instead of a copy behind the length.
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(answer.size()), length.data());
    s->write(length);
    s->write(answer);
    if (!c->greeted) {
      // No valid secret: say why, then hang up.
      hangUp();
      return;
    }
    Q_UNUSED(wasGreeted);
  }
}

QByteArray Tfrm_server::Dispatch(const QByteArray& requestJson, KvClient& client) {
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(requestJson, &perr);
  if (perr.error != QJsonParseError::NoError)
    return fail(400, kverr::BadRequest,
                QStringLiteral("The request is not a JSON object: %1").arg(perr.errorString()));
  if (!doc.isObject()) return fail(400, kverr::BadRequest, QStringLiteral("The request is not a JSON object"));
  const QJsonObject r = doc.object();
  const QString fn = r.value(QLatin1String("function")).toString().trimmed().toUpper();
  if (fn.isEmpty()) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: function"));

  if (!client.greeted) {
    if (fn != QLatin1String("HELLO") ||
        !secretMatches(r.value(QLatin1String("secret")).toString().toUtf8(), opt_.secret))
      return fail(401, kverr::Unauthorised, QStringLiteral("A valid Hello with the installation's secret must come first"));
    client.greeted = true;
    KvAnswer a;
    a.message = QStringLiteral("Welcome to the dbOvernet server");
    return answerJson(a);
  }

  auto str = [&](const char* key) { return r.value(QLatin1String(key)).toString(); };
  auto need = [&](const char* key) -> bool { return r.contains(QLatin1String(key)); };
  const int packet = qMax(0, r.value(QLatin1String("packetSize")).toInt(0));

  if (fn == QLatin1String("HELLO")) {
    KvAnswer a;
    a.message = QStringLiteral("Welcome to the dbOvernet server");
    return answerJson(a);
  }
  if (fn == QLatin1String("METASQL")) {
    if (!need("sql")) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: sql"));
    return answerJson(engine_->MetaSql(str("sql"), packet, &client.cursor));
  }
  if (fn == QLatin1String("EXECSQL")) {
    if (!need("sql")) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: sql"));
    client.cursor = KvCursor{};
    return answerJson(engine_->ExecSql(str("sql"), bindValues(r.value(QLatin1String("params")))));
  }
  if (fn == QLatin1String("EXECCACHESQL")) {
    const QJsonValue st = r.value(QLatin1String("statements"));
    if (!st.isArray()) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: statements"));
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
    QList<int> expect;
    for (const QJsonValue& v : r.value(QLatin1String("expectRows")).toArray()) expect << v.toInt(-1);
    client.cursor = KvCursor{};
    return answerJson(engine_->ExecCacheSql(list, expect, params));
  }
  if (fn == QLatin1String("SQL")) {
    if (!need("table")) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: table"));
    return answerJson(engine_->TableSql(str("table"), str("filter"), str("orderBy"), packet, &client.cursor));
  }
  if (fn == QLatin1String("NEXTPACKET")) return answerJson(engine_->NextPacket(&client.cursor, packet));
  if (fn == QLatin1String("KILLPACKET")) {
    client.cursor = KvCursor{};
    return answerJson(KvAnswer{});
  }
  if (fn == QLatin1String("GETDBTABLES")) return answerJson(engine_->DbTables());
  if (fn == QLatin1String("RPC")) {
    const QJsonValue f = r.value(QLatin1String("fields"));
    if (!f.isArray()) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: fields"));
    QStringList fields;
    // Numbers become their shortest exact text (the default keeps six digits).
    for (const QJsonValue& v : f.toArray())
      fields << (v.isDouble() ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest) : v.toString());
    return answerJson(rpc_->Run(fields));
  }
  if (fn == QLatin1String("LOGIN")) {
    if (!need("user")) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: user"));
    return answerJson(login_->Login(str("user"), str("password"), r.value(QLatin1String("testingServer")).toBool()));
  }
  if (fn == QLatin1String("CHANGEPASSWORD")) {
    if (!need("user")) return fail(400, kverr::BadRequest, QStringLiteral("Missing field: user"));
    return answerJson(login_->ChangePassword(str("user"), str("oldPassword"), str("newPassword")));
  }
  return fail(501, kverr::UnknownFunction, QStringLiteral("Unknown function code: %1").arg(fn));
}
