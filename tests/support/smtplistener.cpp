/*
 * Runs a one-conversation SMTP server on a worker thread. The constructor starts the thread and
 * blocks until the thread has picked a port. The thread accepts one connection, answers each
 * command and records commands and message lines in capture_. finish joins the thread before
 * returning capture_, which is the point after which the capture is complete.
 */
#include "smtplistener.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <memory>

namespace {
void RunListener(std::promise<quint16>& port, SmtpCapture& capture) {
  // SETUP.SMTPPORT is a small integer: stay below 32768.
  QTcpServer server;
  // Starts at a random port in 20000–29999 and tries upward until listen succeeds, staying below
  // 32768. If every port fails, serverPort() reports 0.
  for (quint16 p = 20000 + quint16(QRandomGenerator::global()->bounded(10000)); p < 32768; ++p)
    if (server.listen(QHostAddress::LocalHost, p)) break;
  // The value is set before waiting for a client, so the constructor's ready.get() returns and the
  // test can hand the port to the mail client.
  port.set_value(server.serverPort());
  // With no connection within 10 s, the thread ends and the capture stays empty.
  if (!server.waitForNewConnection(10000)) return;
  std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
  auto reply = [&](const char* line) {
    s->write(line);
    s->write("\r\n");
    s->waitForBytesWritten(5000);
  };
  reply("220 test ESMTP");
  bool inData = false;
  while (true) {
    if (!s->canReadLine()) {
      // Ten seconds without input ends the conversation.
      if (!s->waitForReadyRead(10000)) return;
      continue;
    }
    const QByteArray line = s->readLine();
    if (inData) {
      // Inside DATA, every line up to a lone ".\r\n" is appended as received, line endings
      // included.
      if (line == ".\r\n") {
        inData = false;
        reply("250 queued");
      } else {
        capture.data += line;
      }
      continue;
    }
    const QByteArray cmd = line.trimmed();
    capture.commands << cmd;
    // The verb is the first four characters uppercased, e.g. "mail from:<a@b>" gives "MAIL".
    const QByteArray verb = cmd.left(4).toUpper();
    if (verb == "EHLO" || verb == "HELO") {
      reply("250 localhost");
    } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
      reply("250 OK");
    } else if (verb == "DATA") {
      reply("354 go ahead");
      inData = true;
    } else if (verb == "QUIT") {
      reply("221 bye");
      return;
    } else {
      reply("502 not implemented");
    }
  }
}
}  // namespace

SmtpListener::SmtpListener() {
  std::promise<quint16> port;
  auto ready = port.get_future();
  // The promise lives on this constructor's stack; ready.get() keeps the constructor here until
  // the thread has set the value.
  thread_ = std::thread([this, &port] { RunListener(port, capture_); });
  port_ = ready.get();
}

SmtpListener::~SmtpListener() {
  if (thread_.joinable()) thread_.join();
}

SmtpCapture SmtpListener::finish() {
  thread_.join();
  return capture_;
}
