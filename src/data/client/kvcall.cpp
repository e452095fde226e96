/*
 * Wraps the server functions that stand outside datasets. Each one builds a JSON request with a
 * "function" field and sends it through the connection, and StatusOf reads the answer's status. A
 * null connection throws zsub::Abort before anything is sent. Call and Checked hand a failed
 * status to HandleRequestError and then throw, so a caller only ever gets back a successful
 * answer. Login and ChangePassword first look for a 429 answer themselves, so that the wait after
 * failed logins is not reported as a plain error.
 */
#include "data/client/kvcall.h"

#include <QJsonArray>

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"

// Worked cases: {"status":200} gives code 0 (ok). {"status":400,"error":7} gives 7. {"status":404}
// gives 404. An answer with no status at all gives 500, so a missing status still counts as a
// failure.
KvStatus StatusOf(const QJsonObject& answer) {
  const int status = answer.value(QLatin1String("status")).toInt();
  if (status == 200) return {};
  int code = answer.value(QLatin1String("error")).toInt();
  if (code == 0) code = status ? status : 500;
  return {code, answer.value(QLatin1String("message")).toString()};
}

namespace {
// HandleRequestError reports the failure and throws. The throw that follows makes sure a failed
// answer is never returned, whatever the handler does.
QJsonObject Checked(const QJsonObject& answer) {
  const KvStatus st = StatusOf(answer);
  if (!st.ok()) {
    HandleRequestError(st.code, st.message);
    throw zsub::Abort();
  }
  return answer;
}

QJsonObject Send(TdbOClientConnection* connection, const QJsonObject& request) {
  if (!connection) throw zsub::Abort();
  return connection->Send(request);
}

// Send then Checked, so a failed status never comes back to the caller as an answer.
QJsonObject Call(TdbOClientConnection* connection, const QJsonObject& request) {
  return Checked(Send(connection, request));
}
}  // namespace

KvLoginReply RequestLogin(TdbOClientConnection* connection, const QString& user, const QString& password,
                          bool testingServer) {
  const QJsonObject sent = Send(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("Login")},
                                                       {QStringLiteral("user"), user},
                                                       {QStringLiteral("password"), password},
                                                       {QStringLiteral("testingServer"), testingServer}});
  // The 429 answer must be read before Checked, which would otherwise report it as a failure and
  // abort the login.
  KvLoginReply reply;
  // Too soon after failed logins: an outcome the login window words itself.
  if (sent.value(QLatin1String("status")).toInt() == 429) {
    reply.outcome = QStringLiteral("WAIT");
    // A missing or zero retryAfter still gives a wait of 1 second.
    reply.waitSeconds = qMax(1, sent.value(QLatin1String("retryAfter")).toInt());
    return reply;
  }
  const QJsonObject a = Checked(sent);
  reply.outcome = a.value(QLatin1String("outcome")).toString();
  const QJsonArray cols = a.value(QLatin1String("columns")).toArray();
  // Only the first row counts. With no rows, each column is still inserted, but with a null
  // QVariant.
  const QJsonArray r = a.value(QLatin1String("rows")).toArray().at(0).toArray();
  // Names are upper-cased, so "user_name" becomes the key "USER_NAME".
  for (int i = 0; i < cols.size(); ++i)
    reply.row.insert(cols[i].toObject().value(QLatin1String("name")).toString().toUpper(), r.at(i).toVariant());
  return reply;
}

QString LoginWaitText(int seconds) {
  // The qMax makes a seconds value of 0 or below read as 1.
  return QStringLiteral("错误:登录失败次数过多,请 %1 秒后再试!").arg(qMax(1, seconds));
}

QString RequestChangePassword(TdbOClientConnection* connection, const QString& user, const QString& oldPassword,
                              const QString& newPassword) {
  const QJsonObject sent = Send(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("ChangePassword")},
                                                       {QStringLiteral("user"), user},
                                                       {QStringLiteral("oldPassword"), oldPassword},
                                                       {QStringLiteral("newPassword"), newPassword}});
  // The old password is checked as a login is: too soon after wrong ones,
  // the server did not look at it.
  if (sent.value(QLatin1String("status")).toInt() == 429)
    throw zsub::UserError(LoginWaitText(sent.value(QLatin1String("retryAfter")).toInt()),
                          QStringLiteral("edt_oldpass"));
  // Any status other than 429 goes through Checked, which reports a failure and throws.
  return Checked(sent).value(QLatin1String("outcome")).toString();
}

QString RequestSetPassword(TdbOClientConnection* connection, const QString& user, const QString& newPassword) {
  // Call reports and throws any failed status. Only a successful answer's outcome is returned.
  const QJsonObject a = Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("SetPassword")},
                                                     {QStringLiteral("user"), user},
                                                     {QStringLiteral("newPassword"), newPassword}});
  return a.value(QLatin1String("outcome")).toString();
}

void RequestExecStatements(TdbOClientConnection* connection, const QStringList& statements) {
  QJsonArray list;
  // The statements are sent in the order given. An empty list still sends a request with an empty
  // array.
  for (const QString& sql : statements) list << sql;
  // The answer's content is ignored: only its status matters.
  Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("ExecCacheSQL")},
                               {QStringLiteral("statements"), list}});
}
