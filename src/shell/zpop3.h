#pragma once
#include <QString>
#include <QStringList>

// The POP3 mailbox of server discovery. Host, port and account come from
// kvclientinfo.ini, section "POP3" (keys "Host", "Port", "User"); the
// password only from the environment (KELVORA_POP3_PASSWORD), so it is never
// kept in a file in the clear.
struct Pop3Settings {
  QString host;
  int port = 110;
  QString user;
  QString password;
  bool useTls = false;  // "TLS=Y": pop3s
  int timeoutSec = 10;

  static Pop3Settings FromClientInfo();
  bool isComplete() const { return !host.isEmpty() && !user.isEmpty(); }
};

// Fetches every waiting message and returns the bodies of those whose
// subject, upper-cased, equals `subject`. A message that cannot be fetched is
// skipped; a mailbox failure returns what was gathered and sets error.
QStringList FetchMailBodies(const Pop3Settings& s, const QString& subject, QString* error);

// Splits a raw message into its subject and body (exposed for tests).
void SplitMail(const QByteArray& raw, QString* subject, QString* body);
