#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TdbOClientConnection;

// An answer's status, read here for every caller: code 0 when the server
// answered 200, else its error code (or the status when it gave none).
struct KvStatus {
  int code = 0;
  QString message;
  bool ok() const { return code == 0; }
};
KvStatus StatusOf(const QJsonObject& answer);

// Requests of their own function code, outside datasets. A failed request
// goes to HandleRequestError, which reports it and throws.
struct KvLoginReply {
  QString outcome;  // "OK", "INVALID", "LOCKED", "BADPASSWORD", "TESTSERVER", or "WAIT" (too many failed logins)
  QVariantMap row;  // the user's row (after "OK"), column names in upper case
  int waitSeconds = 0;  // "WAIT": how long before the next try
};
KvLoginReply RequestLogin(TdbOClientConnection* connection, const QString& user, const QString& password,
                          bool testingServer);
// What a user is told who tries again too soon after failed logins.
QString LoginWaitText(int seconds);
// "OK", "NOUSER", "BADOLD", "EMPTY", "LOCKED" or "INVALID". Too soon after
// failed tries it throws zsub::UserError with LoginWaitText.
QString RequestChangePassword(TdbOClientConnection* connection, const QString& user, const QString& oldPassword,
                              const QString& newPassword);

// Sets another user's password without the old one (user maintenance; the
// session's user needs the right to maintain users): "OK", "NOUSER",
// "DENIED" or "EMPTY".
QString RequestSetPassword(TdbOClientConnection* connection, const QString& user, const QString& newPassword);

// Runs the statements in one transaction ("ExecCacheSQL"): all are kept or,
// when one fails, none. A failure is reported (HandleRequestError) and throws.
void RequestExecStatements(TdbOClientConnection* connection, const QStringList& statements);
