#pragma once
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "data/server/kvdatabase.h"
#include "data/server/kvengine.h"

class TServerObjectRPC;

// One connected client: its unread bytes, whether it presented the secret,
// the query waiting for its next packet and its idle timer.
struct KvClient {
  QByteArray buffer;
  bool greeted = false;
  KvCursor cursor;
  QTimer idle;
};

class KvLoginService;

struct KvServerOptions {
  KvDbConfig db;
  quint16 port = 5001;
  QHostAddress bind = QHostAddress::LocalHost;
  QByteArray secret;           // every connection must present it first
  int idleTimeoutSec = 300;    // idle connections are closed after this
  qint64 maxRequestBytes = 16 * 1024 * 1024;
};

// The application server: opens the database, listens on a TCP port and
// answers requests on the thread that owns it, through its event loop.
class Tfrm_server : public QObject {
  Q_OBJECT
 public:
  enum class StartError { None, NoDatabaseFile, DatabaseOpen, Listen };

  explicit Tfrm_server(QObject* parent = nullptr);
  ~Tfrm_server() override;

  bool Start(const KvServerOptions& opt, StartError* why, QString* error);
  quint16 Port() const;
  int ClientCount() const { return clients_.size(); }

  // Answers one decoded request (used by the socket path; public for tests).
  QByteArray Dispatch(const QByteArray& requestJson, KvClient& client);

  // Frame helpers shared with the client side.
  static QByteArray Frame(const QByteArray& payload);

 private:
  void onNewConnection();
  void onReadyRead(QTcpSocket* s);
  void dropClient(QTcpSocket* s);

  KvServerOptions opt_;
  QString connectionName_;
  QTcpServer listener_;
  std::unique_ptr<KvSqlEngine> engine_;
  std::unique_ptr<TServerObjectRPC> rpc_;
  std::unique_ptr<KvLoginService> login_;
  QHash<QTcpSocket*, std::shared_ptr<KvClient>> clients_;
};

