// What a low-rights user speaking the protocol from a script may try: each
// request is refused with its code, and nothing in the database changed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <functional>

#include "data/kvsql.h"
#include "data/kvcatalogue.h"
#include "data/server/kvlogin.h"
#include "kvtest.h"

namespace {

// A MetaSql request, the function these tests use for reads.
QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }
// An ExecSql request; params bind in order to the statement's "?" placeholders.
QJsonObject exec(const QString& sql, const QJsonArray& params = {}) {
  return {{"function", "ExecSql"}, {"sql", sql}, {"params", params}};
}
// The answer's status code, 0 when the field is absent.
int Status(const QJsonObject& a) { return a.value("status").toInt(); }

// A server with a user CLERK of level 0 besides the test's SUPERVISOR
// (admin), both logged in.
struct ClerkServer {
  // Declared in this order, the database is built before the server and destroyed after it, and
  // the clients go first.
  KvTestDb db;
  Tfrm_server server;
  KvWireClient admin, clerk;

  // tune may change the options before the start, e.g. session lifetimes. The admin logs in and
  // adds CLERK through the wire, then CLERK's password is set on the database directly and CLERK
  // logs in; any failure throws, so no test runs against a half-built server.
  explicit ClerkServer(const std::function<void(KvServerOptions&)>& tune = {}) {
    KvServerOptions opt = TestServerOptions(db);
    if (tune) tune(opt);
    Tfrm_server::StartError why;
    QString err;
    if (!server.Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
    connect(admin);
    LoginForArranging(admin);
    admin.request(exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 0, 'O')"));
    KvLoginService(db.config()).SetPassword("CLERK", "clerk", {}, false);
    connect(clerk);
    if (LoginAs(clerk, "CLERK", "clerk").isEmpty()) throw std::runtime_error("CLERK could not log in");
  }
  ~ClerkServer() {
    clerk.disconnectFromServer();
    admin.disconnectFromServer();
  }
  // Points a client at this server with the test database's secret and certificate; a non-empty
  // session token makes it resume that session.
  void connect(KvWireClient& c, const QByteArray& session = {}) {
    c.setEndpoint("127.0.0.1", server.Port(), db.secret());
    c.setCertificate(db.certificate());
    if (!session.isEmpty()) c.setSession(session);
  }
  // A read as the SUPERVISOR through MetaSql.
  QJsonObject sup(const QString& sql) { return admin.request(meta(sql)); }

  // What the attacks below could have changed, as the SUPERVISOR reads it.
  QString state() {
    QString s;
    for (const char* sql : {"select USERID, LEVELNO, FAILLOGINCOUNT, SUCCESSLOGINCOUNT, STATUS, SECTION from ML_USR "
                            "order by USERID",
                            "select REMARKID, DESCRIPTION from ML_REMARK order by REMARKID",
                            "select CURRENCYID from ML_CUR order by CURRENCYID"})
      s += QString::fromUtf8(QJsonDocument(sup(sql).value("rows").toArray()).toJson());
    return s;
  }
};

}  // namespace

TEST(ServerAttacks, ClientTextIsRefusedAndChangesNothing) {
  ClerkServer s;
  const QString before = s.state();
  // A server that cut the text at the NUL would run the update without its where clause and raise
  // every user to 99.
  const QString nul = QStringLiteral("update ML_USR set LEVELNO = 99") + QChar(0) + QStringLiteral(" where 1 = 0");
  // System tables (RDB$, MON$, SEC$) in any case, quoted or after a comment, context functions and
  // execute block are refused with 403 through every function: MetaSql, ExecSql, ExecCacheSQL, SQL
  // and RPC.
  const struct {
    QJsonObject request;
    int status;
  } cases[] = {
      {meta("select * from RDB$RELATIONS"), 403},
      {meta("select * from rdb$relations"), 403},
      {meta("select * from \"RDB$RELATIONS\""), 403},
      {meta("select * from/**/Rdb$Users"), 403},
      {meta("select rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') from SETUP"), 403},
      {meta("select rdb$set_context('USER_SESSION', 'X', '1') from SETUP"), 403},
      {meta("select 1 from SETUP where 1 = 1 -- comment\n and exists (select 1 from rdb$database)"), 403},
      {meta("select 1 from SETUP where 'a' = 'a' and exists (select 1 from mon$attachments)"), 403},
      {meta("select * from SEC$USERS"), 403},
      {meta("select 1rdb$database from SETUP"), 403},
      {meta("execute block as begin update ML_USR set LEVELNO = 99; end"), 403},
      {meta("EXECUTE\n/* between */ BLOCK returns (X integer) as begin X = 1; suspend; end"), 403},
      {exec("execute block as begin update ML_USR set LEVELNO = 99 where USERID = 'CLERK'; end"), 403},
      {exec("update ML_USR set LEVELNO = 99 where USERID = 'CLERK' and exists (select 1 from MON$ATTACHMENTS)"), 403},
      {{{"function", "ExecCacheSQL"},
        {"statements", QJsonArray{"update ML_USR set LEVELNO = 99 where USERID = 'CLERK'",
                                  "select rdb$set_context('USER_TRANSACTION', 'X', 1) from SETUP"}}},
       403},
      {{{"function", "SQL"}, {"table", "RDB$RELATIONS"}}, 403},
      {{{"function", "SQL"}, {"table", "SETUP"}, {"filter", "exists (select 1 from rdb$database)"}}, 403},
      {{{"function", "RPC"}, {"fields", QJsonArray{"GETMETASQL", "", "select * from RDB$RELATIONS"}}}, 403},
      {{{"function", "RPC"}, {"fields", QJsonArray{"VALID", "RDB$RELATIONS", "RDB$RELATION_NAME", "RDB$RELATION_NAME", "",
                                                  "", "ML_USR"}}},
       403},
      // A NUL would have cut the statement before its "where".
      {exec(nul), 400},
      {meta(nul), 400},
      {{{"function", "ExecCacheSQL"}, {"statements", QJsonArray{nul}}}, 400},
  };
  // Sent as CLERK; the code must appear in both "status" and "error".
  for (const auto& c : cases) {
    const QJsonObject a = s.clerk.request(c.request);
    SCOPED_TRACE(QJsonDocument(c.request).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(Status(a), c.status) << a.value("message").toString().toStdString();
    EXPECT_EQ(a.value("error").toInt(), c.status);
  }
  // Refused requests left users, remarks and currencies as they were.
  EXPECT_EQ(s.state(), before);

  // Numbers beyond a column's range: never stored as 0 or wrapped, even for
  // a user who may write the column.
  const QJsonObject ranges[] = {
      exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'",
           {QJsonValue::fromVariant(QVariant(1.2345678901234567e39))}),
      exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'", {70000}),
      exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'", {"1234567890123456789012345678901234567890"}),
      exec("update ML_USR set LEVELNO = ? where USERID = 'CLERK'", {-32769}),
      exec("update ML_USR set FAILLOGINCOUNT = 1234567890123456789012345678901234567890 where USERID = 'CLERK'"),
      exec("update ML_USR set FAILLOGINCOUNT = '1234567890123456789012345678901234567890' where USERID = 'CLERK'"),
  };
  // Sent by the admin, who may write these columns, so only the range check stops them. 32767 and
  // -32768 pass in the next test, so 70000 and -32769 sit just past that range.
  for (const QJsonObject& r : ranges) {
    const QJsonObject a = s.admin.request(r);
    SCOPED_TRACE(QJsonDocument(r).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(Status(a), 500) << a.value("message").toString().toStdString();
    // Bound parameters must fail with "out of range"; the two literal statements need only the
    // status 500.
    if (r.value("params").toArray().size() > 0)
      EXPECT_TRUE(a.value("message").toString().contains("out of range")) << a.value("message").toString().toStdString();
  }
  // state covers FAILLOGINCOUNT and LEVELNO, so no failed write left a value behind.
  EXPECT_EQ(s.state(), before);
}

// The same words inside literals, comments and values run (sent by a user
// who may write those tables); the program's own catalogue lookups are
// answered by the server's fixed statements.
TEST(ServerAttacks, LookalikeTextStillRuns) {
  ClerkServer s;
  // Rows are compared only for MetaSql; writes expect none.
  const struct {
    QJsonObject request;
    QJsonArray rows;
  } cases[] = {
      {exec("insert into ML_REMARK (REMARKID, DESCRIPTION) values ('RDB$x', 'execute block -- mon$')"), {}},
      {exec("insert into ML_REMARK (REMARKID, DESCRIPTION) values (?, ?)", {"SEC$y", "rdb$get_context()"}), {}},
      {meta("select REMARKID from ML_REMARK where DESCRIPTION = 'execute block -- mon$' /* rdb$relations */"),
       {QJsonArray{"RDB$x"}}},
      {meta("select trim(q'{it's rdb$}') from SETUP"), {QJsonArray{"it's rdb$"}}},
      {exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'", {32767}), {}},
      {exec("update ML_USR set LEVELNO = ? where USERID = 'CLERK'", {"-32768"}), {}},
      {meta(kvsql::CatalogueLookupSql("RELATION", "ML_USR")), {QJsonArray{1}}},
      {meta(kvsql::CatalogueLookupSql("PROCEDURE", "NO_SUCH'PROC")), {}},
      {meta("select 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME='F_STRBLOB'"), {QJsonArray{1}}},
      {{{"function", "GETDBTABLES"}}, {}},
  };
  // Every case must answer 200: the words inside literals, comments, parameters and q'{}' strings
  // are not taken for system access.
  for (const auto& c : cases) {
    const QJsonObject a = s.admin.request(c.request);
    SCOPED_TRACE(QJsonDocument(c.request).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_EQ(Status(a), 200) << a.value("message").toString().toStdString();
    // GETDBTABLES lists the tables in its first row; only ML_USR's presence is checked.
    if (c.request.value("function") == "GETDBTABLES")
      EXPECT_TRUE(a.value("rows").toArray().at(0).toArray().contains("ML_USR"));
    else if (c.request.value("function") == "MetaSql")
      EXPECT_EQ(QJsonDocument(a.value("rows").toArray()).toJson(QJsonDocument::Compact),
                QJsonDocument(c.rows).toJson(QJsonDocument::Compact));
  }
  // The boundary values were stored exactly as sent.
  EXPECT_EQ(s.sup("select FAILLOGINCOUNT, LEVELNO from ML_USR where USERID = 'CLERK'")["rows"],
            (QJsonArray{QJsonArray{32767, -32768}}));
}

// A session ends with its user's password, status or lock, after its
// lifetime, and with a newer login on its connection; a connection that
// held it is logged out at its next request.
TEST(ServerAttacks, SessionsEndWithTheirUser) {
  // Sets sessionCheckSec to 0; the checks below expect an ended session to be refused at the very
  // next request.
  ClerkServer s([](KvServerOptions& o) { o.sessionCheckSec = 0; });
  const QByteArray clerkToken = s.clerk.session();
  // A fresh connection resumes the token; 401 means the session is gone.
  auto ended = [&](const QByteArray& token) {
    KvWireClient c;
    s.connect(c, token);
    const QJsonObject a = c.request(meta("select 1 from SETUP"));
    c.disconnectFromServer();
    return Status(a) == 401;
  };
  // Drops clerk's connection and token, logs in again and returns the new token, empty on failure.
  auto relogin = [&] {
    s.clerk.disconnectFromServer();
    s.clerk.setSession({});
    return LoginAs(s.clerk, "CLERK", "clerk");
  };
  // Baseline: clerk's first token is still live.
  ASSERT_FALSE(ended(clerkToken));

  // A second login on one connection ends the first session.
  const QByteArray second = LoginAs(s.clerk, "CLERK", "clerk");
  ASSERT_FALSE(second.isEmpty());
  EXPECT_TRUE(ended(clerkToken));
  EXPECT_FALSE(ended(second));

  const struct {
    const char* what;
    std::function<void()> act;
  } enders[] = {
      {"password set by the administrator",
       [&] {
         EXPECT_EQ(s.admin.request({{"function", "SetPassword"}, {"user", "CLERK"}, {"newPassword", "clerk"}})["outcome"],
                   "OK");
       }},
      {"deactivated", [&] { s.sup("update ML_USR set STATUS = 'X' where USERID = 'CLERK'"); }},
      {"locked by wrong passwords",
       [&] {
         KvWireClient guesser;
         s.connect(guesser);
         // Three wrong logins, the test database's USERLOGINMAXTRY of 3, lock CLERK.
         for (int i = 0; i < 3; ++i) LoginAs(guesser, "CLERK", "wrong");
         guesser.disconnectFromServer();
       }},
  };
  // For each: a fresh login, a second connection working with the same token, the action, then 401
  // on that connection and a dead token.
  for (const auto& e : enders) {
    SCOPED_TRACE(e.what);
    const QByteArray token = relogin();
    ASSERT_FALSE(token.isEmpty());
    KvWireClient other;  // a second connection of the same program
    s.connect(other, token);
    ASSERT_EQ(Status(other.request(meta("select 1 from SETUP"))), 200);
    e.act();
    EXPECT_EQ(Status(other.request(meta("select 1 from SETUP"))), 401);
    EXPECT_TRUE(ended(token));
    other.disconnectFromServer();
    // Reactivates and unlocks CLERK for the next ender; the password is still "clerk", since the
    // administrator set it to the same value.
    s.sup("update ML_USR set STATUS = 'O', FAILLOGINCOUNT = 0 where USERID = 'CLERK'");
  }

  // The user's own password change ends the other sessions and gives its
  // connection a new one.
  const QByteArray before = relogin();
  // A successful change answers with a new session token for this connection.
  const QJsonObject changed = s.clerk.request(
      {{"function", "ChangePassword"}, {"user", "CLERK"}, {"oldPassword", "clerk"}, {"newPassword", "clerk2"}});
  ASSERT_EQ(changed["outcome"], "OK");
  EXPECT_TRUE(ended(before));
  EXPECT_FALSE(ended(changed["session"].toString().toLatin1()));
  // clerk's own connection carries on under the new session.
  EXPECT_EQ(Status(s.clerk.request(meta("select 1 from SETUP"))), 200);
}

TEST(ServerAttacks, SessionsHaveAnAbsoluteLifetime) {
  ClerkServer s([](KvServerOptions& o) { o.sessionMaxSec = 1; });
  ASSERT_EQ(Status(s.clerk.request(meta("select 1 from SETUP"))), 200);
  // 2100 ms clears the 1-second sessionMaxSec with margin; the use at 705 did not extend it.
  QThread::msleep(2100);  // past the lifetime, though used a moment ago
  EXPECT_EQ(Status(s.clerk.request(meta("select 1 from SETUP"))), 401);
}
