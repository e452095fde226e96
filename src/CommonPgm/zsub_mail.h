#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// Asks for the recipient, reads the SMTP settings of the setup row and sends.
// Cancel or an empty address ends silently; a missing setup row or incomplete
// SMTP settings throw UserError; "sent" or "failed" is reported in a box.
void SendReportMail(const QString& subject, const QStringList& bodyLines, const QStringList& attachments);
// The same with the recipient already known.
void SendReportMailTo(const QString& recipient, const QString& subject, const QStringList& bodyLines,
                      const QStringList& attachments);

// Replaces the recipient input box (tests); nullopt is a cancel.
using RecipientPrompt = std::function<std::optional<QString>()>;
RecipientPrompt SetRecipientPrompt(RecipientPrompt prompt);  // returns the previous one

}  // namespace zsub
