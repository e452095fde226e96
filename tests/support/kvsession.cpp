#include "kvsession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

KvTestSession::KvTestSession(const QString& userCode) {
  const QString port = QString::number(server_.port());
  workFolder_ = server_.db().home() + QLatin1Char('/') + port;
  QDir().mkpath(workFolder_);
  zdm_ = new Tzdm_master();
  ac_ = new Tdm_masterac();
  m1_ = new Tdm_master1();
  for (TdbOClientConnection* c : {zdm_->client_connection, ac_->client_connection, m1_->client_connection}) {
    c->setEndpoint(QStringLiteral("127.0.0.1"), port);
    c->Secret = server_.db().secret();
    c->Session = server_.session();
  }
  m1_->SessionLanguage = QStringLiteral("C");
  TMLglobal& g = global();
  g.setServerIp(QStringLiteral("127.0.0.1"));
  g.setServerPort(port);
  g.setUserCode(userCode);
  g.setUserLevel(userCode == QLatin1String("SUPERVISOR") ? 99 : 0);
  g.setUserSection(QStringLiteral("ADMIN"));
  g.setCompAliasName(QStringLiteral("My Company"));
  g.setCompName(QStringLiteral("My Company"));
  g.setCompCur(QStringLiteral("CNY"));
  g.setCompFiscalMon(1);
  g.setRptDateFormat(QStringLiteral("yyyy/mm/dd"));
  g.setRptTempPath(workFolder_);
  g.setRptOutputPath(workFolder_);
}

KvTestSession::~KvTestSession() {
  // Reverse start-up order, before the server goes.
  delete m1_;
  delete ac_;
  delete zdm_;
}

void KvTestSession::exec(const QString& sql) {
  static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|recreate|drop|grant)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  if (ddl.match(sql).hasMatch()) {
    server_.db().ownerExec(sql);
    return;
  }
  const QJsonObject a = server_.request(QStringLiteral("ExecSql"), sql);
  if (a.value(QLatin1String("status")).toInt() != 200)
    ADD_FAILURE() << "ExecSql failed: " << sql.toStdString() << ": "
                  << a.value(QLatin1String("message")).toString().toStdString();
}

QList<QVariantList> KvTestSession::rows(const QString& sql) {
  const QJsonObject a = server_.request(QStringLiteral("MetaSql"), sql);
  if (a.value(QLatin1String("status")).toInt() != 200)
    ADD_FAILURE() << "MetaSql failed: " << sql.toStdString() << ": "
                  << a.value(QLatin1String("message")).toString().toStdString();
  return Rows(a);
}

QVariant KvTestSession::scalar(const QString& sql) {
  const QList<QVariantList> r = rows(sql);
  return r.isEmpty() ? QVariant() : r[0].value(0);
}
