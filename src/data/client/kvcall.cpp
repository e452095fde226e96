#include "data/client/kvcall.h"

#include <QJsonArray>

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"

KvStatus StatusOf(const QJsonObject& answer) {
  const int status = answer.value(QLatin1String("status")).toInt();
  if (status == 200) return {};
  int code = answer.value(QLatin1String("error")).toInt();
  if (code == 0) code = status ? status : 500;
  return {code, answer.value(QLatin1String("message")).toString()};
}

namespace {
QJsonObject Call(TdbOClientConnection* connection, const QJsonObject& request) {
  if (!connection) throw zsub::Abort();
  const QJsonObject answer = connection->Send(request);
  const KvStatus st = StatusOf(answer);
  if (!st.ok()) {
    HandleRequestError(st.code, st.message);
    throw zsub::Abort();
  }
  return answer;
}
}  // namespace

KvLoginReply RequestLogin(TdbOClientConnection* connection, const QString& user, const QString& password,
                          bool testingServer) {
  const QJsonObject a = Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("Login")},
                                                     {QStringLiteral("user"), user},
                                                     {QStringLiteral("password"), password},
                                                     {QStringLiteral("testingServer"), testingServer}});
  KvLoginReply reply;
  reply.outcome = a.value(QLatin1String("outcome")).toString();
  const QJsonArray cols = a.value(QLatin1String("columns")).toArray();
  const QJsonArray r = a.value(QLatin1String("rows")).toArray().at(0).toArray();
  for (int i = 0; i < cols.size(); ++i)
    reply.row.insert(cols[i].toObject().value(QLatin1String("name")).toString().toUpper(), r.at(i).toVariant());
  return reply;
}

QString RequestChangePassword(TdbOClientConnection* connection, const QString& user, const QString& oldPassword,
                              const QString& newPassword) {
  const QJsonObject a = Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("ChangePassword")},
                                                     {QStringLiteral("user"), user},
                                                     {QStringLiteral("oldPassword"), oldPassword},
                                                     {QStringLiteral("newPassword"), newPassword}});
  return a.value(QLatin1String("outcome")).toString();
}

QString RequestSetPassword(TdbOClientConnection* connection, const QString& user, const QString& newPassword) {
  const QJsonObject a = Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("SetPassword")},
                                                     {QStringLiteral("user"), user},
                                                     {QStringLiteral("newPassword"), newPassword}});
  return a.value(QLatin1String("outcome")).toString();
}

void RequestExecStatements(TdbOClientConnection* connection, const QStringList& statements) {
  QJsonArray list;
  for (const QString& sql : statements) list << sql;
  Call(connection, QJsonObject{{QStringLiteral("function"), QStringLiteral("ExecCacheSQL")},
                               {QStringLiteral("statements"), list}});
}
