#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <memory>

// The client end of the wire: one TCP connection to an application server,
// greeted with the installation's secret. A request waits for its answer in
// a local event loop, so a server living in the same thread still answers
// and windows stay painted.
class KvWireClient {
 public:
  // Client-side error codes, besides the server's own.
  static constexpr int ConnectionRefused = 10061;
  static constexpr int ConnectionLost = 10054;
  static constexpr int TimedOut = 10060;

  KvWireClient();
  ~KvWireClient();

  void setEndpoint(const QString& host, quint16 port, const QByteArray& secret);
  // The session a login answered; a new connection presents it with Hello
  // instead of logging in again.
  void setSession(const QByteArray& token);
  QByteArray session() const { return session_; }
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  bool isConnected() const;
  void disconnectFromServer();

  // Sends one request (connecting and greeting first when needed) and returns
  // the decoded answer. On a transport failure the answer is synthesised with
  // "status" and "error" set to one of the codes above and a message.
  QJsonObject request(const QJsonObject& req);
  // The raw JSON bytes of the answer (for large results parsed elsewhere).
  QByteArray requestRaw(const QJsonObject& req, int* transportError, QString* transportMessage);

  static QJsonObject FailureAnswer(int code, const QString& message);

 private:
  bool ensureConnected(int* code, QString* message);
  bool exchange(const QByteArray& payload, QByteArray* answer, int* code, QString* message);

  QString host_;
  quint16 port_ = 0;
  QByteArray secret_;
  QByteArray session_;
  int timeoutMs_ = 120000;
  std::unique_ptr<QTcpSocket> socket_;
  qint64 maxAnswerBytes_ = qint64(1) << 31;
};
