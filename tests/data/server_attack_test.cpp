// What a low-rights user speaking the protocol from a script may try: each
// request is refused with its code, and nothing in the database changed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "data/kvsql.h"
#include "data/kvcatalogue.h"
#include "data/server/kvlogin.h"
#include "kvtest.h"

namespace {

QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }
QJsonObject exec(const QString& sql, const QJsonArray& params = {}) {
  return {{"function", "ExecSql"}, {"sql", sql}, {"params", params}};
}
int Status(const QJsonObject& a) { return a.value("status").toInt(); }

// A server with a user CLERK of level 0 besides the test's SUPERVISOR.
struct ClerkServer {
  KvTestServer t;
  KvWireClient clerk;

  ClerkServer() {
    t.request("ExecSql", "insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 0, 'O')");
    KvLoginService(t.db().config()).SetPassword("CLERK", "clerk", {}, false);
    clerk.setEndpoint("127.0.0.1", t.port(), t.db().secret());
    if (LoginAs(clerk, "CLERK", "clerk").isEmpty()) throw std::runtime_error("CLERK could not log in");
  }
  ~ClerkServer() { clerk.disconnectFromServer(); }

  // What the attacks below could have changed, as the SUPERVISOR reads it.
  QString state() {
    QString s;
    for (const char* sql : {"select USERID, LEVELNO, FAILLOGINCOUNT, SUCCESSLOGINCOUNT, STATUS, SECTION from ML_USR "
                            "order by USERID",
                            "select REMARKID, DESCRIPTION from ML_REMARK order by REMARKID",
                            "select CURRENCYID from ML_CUR order by CURRENCYID"})
      s += QString::fromUtf8(QJsonDocument(t.request("MetaSql", sql).value("rows").toArray()).toJson());
    return s;
  }
};

}  // namespace

TEST(ServerAttacks, ClientTextIsRefusedAndChangesNothing) {
  ClerkServer s;
  const QString before = s.state();
  const QString nul = QStringLiteral("update ML_USR set LEVELNO = 99") + QChar(0) + QStringLiteral(" where 1 = 0");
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
      // Numbers beyond a column's range: never stored as 0 or wrapped.
      {exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'",
            {QJsonValue::fromVariant(QVariant(1.2345678901234567e39))}),
       500},
      {exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'", {70000}), 500},
      {exec("update ML_USR set FAILLOGINCOUNT = ? where USERID = 'CLERK'", {"1234567890123456789012345678901234567890"}),
       500},
      {exec("update ML_USR set LEVELNO = ? where USERID = 'CLERK'", {-32769}), 500},
      {exec("update ML_USR set FAILLOGINCOUNT = 1234567890123456789012345678901234567890 where USERID = 'CLERK'"), 500},
      {exec("update ML_USR set FAILLOGINCOUNT = '1234567890123456789012345678901234567890' where USERID = 'CLERK'"),
       500},
  };
  for (const auto& c : cases) {
    const QJsonObject a = s.clerk.request(c.request);
    SCOPED_TRACE(QJsonDocument(c.request).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(Status(a), c.status) << a.value("message").toString().toStdString();
    EXPECT_EQ(a.value("error").toInt(), c.status);
    if (c.status == 500 && c.request.value("params").toArray().size() > 0)
      EXPECT_TRUE(a.value("message").toString().contains("out of range")) << a.value("message").toString().toStdString();
  }
  EXPECT_EQ(s.state(), before);
}

// The same words inside literals, comments and values run; the program's
// own catalogue lookups are answered by the server's fixed statements.
TEST(ServerAttacks, LookalikeTextStillRuns) {
  ClerkServer s;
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
  for (const auto& c : cases) {
    const QJsonObject a = s.clerk.request(c.request);
    SCOPED_TRACE(QJsonDocument(c.request).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_EQ(Status(a), 200) << a.value("message").toString().toStdString();
    if (c.request.value("function") == "GETDBTABLES")
      EXPECT_TRUE(a.value("rows").toArray().at(0).toArray().contains("ML_USR"));
    else if (c.request.value("function") == "MetaSql")
      EXPECT_EQ(QJsonDocument(a.value("rows").toArray()).toJson(QJsonDocument::Compact),
                QJsonDocument(c.rows).toJson(QJsonDocument::Compact));
  }
  EXPECT_EQ(s.t.request("MetaSql", "select FAILLOGINCOUNT, LEVELNO from ML_USR where USERID = 'CLERK'")["rows"],
            (QJsonArray{QJsonArray{32767, -32768}}));
}
