#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <memory>

class KvUi;
class QEventLoop;

// The client end of the wire: one TCP connection to an application server,
// greeted with the installation's secret. With the installation's
// certificate set, the connection speaks TLS and trusts only a server that
// presents exactly that certificate. A request waits for its answer in
// a local event loop, so windows stay painted; the installed KvUi is told
// when the wait begins, ticks and ends, and may cancel it. One request at a
// time: a request started while another waits is refused (Busy), never
// interleaved on the socket.
class KvWireClient {
 public:
  // Client-side error codes, besides the server's own.
  static constexpr int ConnectionRefused = 10061;
  static constexpr int ConnectionLost = 10054;
  static constexpr int TimedOut = 10060;
  static constexpr int Cancelled = 10004;  // the user stopped the wait; the connection is dropped
  static constexpr int Busy = 10035;       // another request of this client is still waiting

  KvWireClient();
  ~KvWireClient();

  void setEndpoint(const QString& host, quint16 port, const QByteArray& secret);
  // The server's certificate (PEM) to pin; empty: plain TCP.
  void setCertificate(const QByteArray& pem);
  // The session a login answered; a new connection presents it with Hello
  // instead of logging in again.
  void setSession(const QByteArray& token);
  QByteArray session() const { return session_; }
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  bool isConnected() const;
  // During a wait the socket is only aborted (the wait then ends as lost).
  void disconnectFromServer();
  // A request of this client is waiting for its answer.
  bool isWaiting() const { return waitUi_ != nullptr; }

  // Sends one request (connecting and greeting first when needed) and returns
  // the decoded answer. On a transport failure the answer is synthesised with
  // "status" and "error" set to one of the codes above and a message. A
  // cancelled request is not sent again.
  QJsonObject request(const QJsonObject& req);
  // The raw JSON bytes of the answer (for large results parsed elsewhere).
  QByteArray requestRaw(const QJsonObject& req, int* transportError, QString* transportMessage);

  static QJsonObject FailureAnswer(int code, const QString& message);

 private:
  enum class Wake { Quit, TimedOut, Cancelled };
  // Runs the loop until it quits, ticking the UI; ends it on a cancel or
  // once timeoutMs have passed.
  Wake waitIn(QEventLoop& loop, int timeoutMs);
  void dropSocket();
  bool ensureConnected(int* code, QString* message);
  bool exchange(const QByteArray& payload, QByteArray* answer, int* code, QString* message);

  QString host_;
  quint16 port_ = 0;
  QByteArray secret_;
  QByteArray certificate_;
  QByteArray session_;
  int timeoutMs_ = 120000;
  std::unique_ptr<QTcpSocket> socket_;
  qint64 maxAnswerBytes_ = qint64(1) << 31;
  KvUi* waitUi_ = nullptr;  // set while a request waits
  QElapsedTimer waitClock_;
};
