/*
 * Builds a logged-in test session over a KvTestServer. The constructor makes a per-port work
 * folder and creates the three data modules. It points each module's client connection at the
 * server with the database's secret, certificate and the server client's SUPERVISOR session, then
 * fills the global session values. actAs later moves those connections to another user's login.
 * exec, rows and scalar always go through the server's own client, so arranging keeps supervisor
 * rights after actAs. The destructor body deletes the modules before the server_ member is
 * destroyed.
 */
#include "kvsession.h"

#include "data/server/kvlogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

KvTestSession::KvTestSession(const QString& userCode, const std::function<void(KvServerOptions&)>& tune)
    : server_(tune) {
  const QString port = QString::number(server_.port());
  // The folder lives under the database's temporary home and is named by port, e.g. port 54321
  // gives <home>/54321; report temp and output paths point here.
  workFolder_ = server_.db().home() + QLatin1Char('/') + port;
  QDir().mkpath(workFolder_);
  zdm_ = new Tzdm_master();
  ac_ = new Tdm_masterac();
  m1_ = new Tdm_master1();
  for (TdbOClientConnection* c : {zdm_->client_connection, ac_->client_connection, m1_->client_connection}) {
    c->setEndpoint(QStringLiteral("127.0.0.1"), port);
    c->Secret = server_.db().secret();
    c->Certificate = server_.db().certificate();
    c->Session = server_.session();
  }
  m1_->SessionLanguage = QStringLiteral("C");
  TMLglobal& g = global();
  g.setServerIp(QStringLiteral("127.0.0.1"));
  g.setServerPort(port);
  g.setUserCode(userCode);
  // Only the exact code SUPERVISOR gets level 99; any other user code starts at level 0 until
  // actAs sets one.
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

void KvTestSession::actAs(const QString& user, int level, const QList<QPair<QString, QString>>& rights) {
  // The user code is used as both USERID and NAME, with STATUS 'O'.
  exec(QStringLiteral("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('%1', '%1', %2, 'O')")
           .arg(user)
           .arg(level));
  // Each pair is (program, twelve Y/N flags) and becomes one update-or-insert keyed on user and
  // program, so a repeated program overwrites the earlier row.
  for (const auto& [pgm, r] : rights) exec(GrantSql(user, pgm, r));
  // The password is derived from the code, e.g. "Clerk" gives "pw-clerk", and set through the
  // login service before logging in.
  const QString password = QStringLiteral("pw-") + user.toLower();
  KvLoginService(server_.db().config()).SetPassword(user, password, {}, false);
  // actor_ is a separate wire client, so the server's own client keeps its SUPERVISOR session for
  // arranging.
  actor_.setEndpoint(QStringLiteral("127.0.0.1"), server_.port(), server_.db().secret());
  actor_.setCertificate(server_.db().certificate());
  const QByteArray token = LoginAs(actor_, user, password);
  // A refused login only records a failure; the connections below then receive the empty token.
  if (token.isEmpty()) ADD_FAILURE() << "the test server refused the login of " << user.toStdString();
  for (TdbOClientConnection* c : {zdm_->client_connection, ac_->client_connection, m1_->client_connection}) {
    c->Disconnect();
    c->Session = token;
  }
  global().setUserCode(user);
  global().setUserLevel(level);
}

void KvTestSession::exec(const QString& sql) {
  // Matches statements that begin, after optional whitespace and in any case, with
  // create/alter/recreate/drop/grant as a whole word. "  Create table X" goes to the owner;
  // "select ..." or "createx" goes through ExecSql.
  static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|recreate|drop|grant)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  if (ddl.match(sql).hasMatch()) {
    server_.db().ownerExec(sql);
    return;
  }
  const QJsonObject a = server_.request(QStringLiteral("ExecSql"), sql);
  // Any status other than 200 fails the current test with the server's message, but execution
  // continues.
  if (a.value(QLatin1String("status")).toInt() != 200)
    ADD_FAILURE() << "ExecSql failed: " << sql.toStdString() << ": "
                  << a.value(QLatin1String("message")).toString().toStdString();
}

QList<QVariantList> KvTestSession::rows(const QString& sql) {
  const QJsonObject a = server_.request(QStringLiteral("MetaSql"), sql);
  if (a.value(QLatin1String("status")).toInt() != 200)
    ADD_FAILURE() << "MetaSql failed: " << sql.toStdString() << ": "
                  << a.value(QLatin1String("message")).toString().toStdString();
  // Rows runs even after a failure; an answer without "rows" yields an empty list.
  return Rows(a);
}

QVariant KvTestSession::scalar(const QString& sql) {
  const QList<QVariantList> r = rows(sql);
  // An empty result gives an invalid QVariant, and so does a first row with no columns, since
  // value(0) then returns a default.
  return r.isEmpty() ? QVariant() : r[0].value(0);
}
