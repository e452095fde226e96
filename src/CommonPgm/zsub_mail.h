#pragma once
#include <QString>
#include <QStringList>

// Sending a report by e-mail over SMTP.
namespace zsub {

struct SmtpSettings {
  QString server;
  int port = 0;
  QString account;   // log-in name, used only together with a password
  QString password;  // from KELVORA_SMTP_PASSWORD; never stored or logged
  QString senderName;
  QString senderAddress;
  int timeoutMs = 10000;
};

struct MailMessage {
  QString recipient;
  QString subject;
  QStringList bodyLines;
  QStringList attachments;  // file paths
};

// Sends one plain-text message with its attachments. False, with a reason in
// `error` (never containing the password), when connecting or sending fails.
bool SmtpSend(const SmtpSettings& settings, const MailMessage& message, QString* error = nullptr);

}  // namespace zsub
