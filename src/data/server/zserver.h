#pragma once
#include <QHostAddress>
#include <QObject>
#include <memory>

#include "data/server/kvdatabase.h"

struct KvServerOptions {
  KvDbConfig db;                 // the owner's attachment (login service)
  KvDbConfig requestDb;          // attachments of the request path; empty database: same as db
  quint16 port = 5001;
  QHostAddress bind = QHostAddress::LocalHost;
  QByteArray secret;             // every connection must present it first
  // The installation's certificate and its key (PEM). With them every
  // connection speaks TLS and plain ones are not served; without, plain TCP.
  QByteArray certificate;
  QByteArray key;
  int idleTimeoutSec = 300;      // idle connections are closed after this
  int cursorTimeoutSec = 60;     // a paged select left unread releases its transaction
  int frameTimeoutSec = 30;      // a started frame must arrive whole within this
  int helloTimeoutSec = 3;       // a new connection must present the secret within this
  int maxConnections = 32;       // connections with a database attachment at once
  // Connections still to present the secret wait in a pool of their own, so
  // a flood of them never takes the places of clients that hold the secret.
  int preHelloMax = 16;          // in all; a newcomer closes the oldest waiting one
  int preHelloPerAddress = 4;    // from one address; a newcomer closes that address's oldest
  int preHelloGraceMs = 1000;    // younger ones are not closed so: their Hello may be on its way
  int connectBurst = 16;         // connections one address may open at once (0: no limit)
  double connectPerSec = 4;      // and then per second; beyond that they are closed at once
  // A failed login makes the next one from its address, and for its user,
  // wait: this long after the first failure, twice as long after each further one.
  qint64 loginDelayMs = 1000;    // 0: no waiting
  qint64 loginDelayMaxMs = 30000;
  qint64 maxAnswerBytes = qint64(64) << 20;      // larger answers are refused (413); 0: no cap
  qint64 answerBudgetBytes = qint64(256) << 20;  // answers built or unsent, all connections (0: no bound)
  int lockTimeoutSec = 10;       // a statement waits this long for another's lock
  qint64 maxRequestBytes = 16 * 1024 * 1024;
  qint64 maxHelloBytes = 4096;   // frames before Hello are small
  int sessionIdleSec = 4 * 3600;   // a login's session ends this long unused
  int sessionMaxSec = 12 * 3600;   // and this long after the login, used or not
  int sessionCheckSec = 60;        // a session's user status is read again this often

  // Reads the [Server] section of a settings file (Connections=...); false
  // when the file does not exist.
  bool ReadSettings(const QString& iniFile);
};

class KvServerCore;

// The application server: opens the database, listens on a TCP port and gives
// every connection a worker thread with its own database attachment. The
// listening socket has a thread of its own too, so the thread that owns this
// object (the desktop program's window thread) never answers requests.
class Tfrm_server : public QObject {
  Q_OBJECT
 public:
  enum class StartError { None, NoDatabaseFile, DatabaseOpen, Listen, Certificate };

  explicit Tfrm_server(QObject* parent = nullptr);
  ~Tfrm_server() override;

  bool Start(const KvServerOptions& opt, StartError* why, QString* error);
  // Stops listening, lets running requests finish (at most graceMs, then
  // cancels them), rolls back open cursors and detaches every connection.
  void Stop(int graceMs = 10000);
  quint16 Port() const;
  int ClientCount() const;

  // Frame helper shared with the client side.
  static QByteArray Frame(const QByteArray& payload);

 private:
  std::shared_ptr<KvServerCore> core_;
};
