// Error paths of the wire protocol, driven in-process. The server answers on
// this thread, so raw sockets are driven through the event loop, never with
// blocking waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <optional>

#include "kvtest.h"

namespace {

// Runs the event loop until done() holds or more than timeoutMs have passed, and returns which of
// the two happened. The server answers on this same thread, so it can only read and reply during
// processEvents. done() is checked before the clock, so a condition that already holds returns
// true without handling any events.
template <typename Pred>
bool SpinUntil(Pred done, int timeoutMs = 15000) {
  QTimer tick;  // wakes the wait below even when nothing happens
  tick.start(10);
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Waits ms milliseconds by turning the event loop instead of sleeping, so the server keeps serving
// meanwhile. The extra 1000 ms on the timeout lets the elapsed check pass before SpinUntil gives
// up.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  SpinUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// Compact JSON is the payload form that every request in these tests puts on the wire.
QByteArray Json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A client that writes whatever bytes a test wants.
class RawClient {
 public:
  // The handlers are connected before the connection starts, so no data, disconnect or error can
  // slip past them. The wait ends as soon as the socket is encrypted or closed_ is set. connected_
  // is true only when the socket really ended up encrypted, so a failed handshake gives false
  // rather than a hang.
  explicit RawClient(quint16 port) {
    // Everything that arrives is appended to buf_. answer() cuts whole frames off its front, so a
    // frame split over several reads is rebuilt here.
    QObject::connect(&s_, &QTcpSocket::readyRead, [this] { buf_.append(s_.readAll()); });
    QObject::connect(&s_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    // An error also counts as closed, so a refused connection or failed handshake ends every
    // pending wait early instead of running to the timeout.
    QObject::connect(&s_, &QTcpSocket::errorOccurred, [this] { closed_ = true; });
    ConnectTls(s_, port);
    connected_ = SpinUntil([this] { return s_.isEncrypted() || closed_; }) &&
                 s_.isEncrypted();
  }
  bool connected() const { return connected_; }

  // Bytes go out unframed, which is how the tests send bad length prefixes and feed a frame one
  // byte at a time.
  void sendRaw(const QByteArray& bytes) { s_.write(bytes); }
  // Payloads are wrapped with the server's own framing, so only sendRaw can put malformed frames
  // on the wire.
  void send(const QByteArray& payload) { sendRaw(Tfrm_server::Frame(payload)); }
  void send(const QJsonObject& o) { send(Json(o)); }

  // The next answer, or nothing when the connection ended first.
  std::optional<QJsonObject> answer() {
    // A frame is complete once the 4-byte big-endian length is present and the buffer holds that
    // many bytes after it. For example, a length of 10 needs 14 bytes. The length is widened to
    // qint64 before 4 is added, so a length of 0xFFFFFFFF cannot wrap around to a small number.
    auto complete = [this] {
      return buf_.size() >= 4 && buf_.size() >= 4 + qint64(qFromBigEndian<quint32>(buf_.constData()));
    };
    // The wait's own result is not used; completeness is checked again. An answer that arrived
    // just before the close is therefore still returned, and only a missing answer gives nullopt.
    SpinUntil([&] { return complete() || closed_; });
    if (!complete()) return std::nullopt;
    const qint64 n = qFromBigEndian<quint32>(buf_.constData());
    // A body that is not a JSON object comes back as an empty object, not as nullopt.
    const QJsonObject o = QJsonDocument::fromJson(buf_.mid(4, n)).object();
    // Only this frame is removed. A second answer that arrived in the same read stays in buf_ for
    // the next call.
    buf_.remove(0, n + 4);
    return o;
  }
  std::optional<QJsonObject> ask(const QJsonObject& o) {
    send(o);
    return answer();
  }
  // The session is added only when one is given. Success means an answer with status 200, so a
  // closed connection or any refusal returns false.
  bool hello(const QByteArray& secret, const QByteArray& session = {}) {
    QJsonObject h{{"function", "Hello"}, {"secret", QString::fromUtf8(secret)}};
    if (!session.isEmpty()) h.insert("session", QString::fromLatin1(session));
    auto a = ask(h);
    return a && (*a)["status"].toInt() == 200;
  }
  // The socket's own unconnected state is accepted as well as closed_, in case the socket is
  // already down without the handler having run.
  bool waitClosed(int timeoutMs = 15000) {
    return SpinUntil([this] { return closed_ || s_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
  }
  bool isClosed() const { return closed_; }

 private:
  QSslSocket s_;
  QByteArray buf_;
  bool closed_ = false;
  bool connected_ = false;
};

// Builds a bare 4-byte big-endian length with no body after it. For example, Length(0) is four
// zero bytes. It is used to send frame headers the server has to reject.
QByteArray Length(quint32 n) {
  QByteArray b(4, Qt::Uninitialized);
  qToBigEndian<quint32>(n, b.data());
  return b;
}

// The first entry of fields names the method and the rest are its arguments, as the cases below
// use it. For example, SQUARE with 3 and 4 answers 12.
QJsonObject Rpc(const QJsonArray& fields) { return {{"function", "RPC"}, {"fields", fields}}; }

// An answer with no status reads as 0, which matches no expected status.
int Status(const QJsonObject& a) { return a["status"].toInt(); }
std::string Msg(const QJsonObject& a) { return a["message"].toString().toStdString(); }

// Runs the SQL through the test server's own request and takes the first column of the first row.
// The status check is EXPECT, not ASSERT, so the calling test carries on and reports its own
// mismatch.
QVariant Scalar(KvTestServer& t, const QString& sql) {
  const QJsonObject a = t.request("MetaSql", sql);
  EXPECT_EQ(Status(a), 200) << Msg(a);
  return Rows(a).value(0).value(0);
}

}  // namespace

// Each bad length goes on a fresh connection that has already said Hello. The server must answer
// 400 and close that connection, while the bystander connection keeps being served.
TEST(ServerErrors, MalformedFramesCloseOnlyThatConnection) {
  KvTestServer t;
  RawClient bystander(t.port());
  ASSERT_TRUE(bystander.hello(t.db().secret(), t.session()));
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The middle case is 16*1024*1024+1 = 16777217 bytes. With the zero case and the largest 32-bit
  // value, the three cases cover the low end, one step past the limit given in the case name, and
  // the top end.
  const Case cases[] = {
      {"zero length", Length(0)},
      {"one past the maximum", Length(16 * 1024 * 1024 + 1)},
      {"largest length", Length(0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // raw lives inside the loop, so each case's socket is destroyed before the next case connects.
    RawClient raw(t.port());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(raw.hello(t.db().secret(), t.session()));
    raw.sendRaw(c.bytes);
    const auto a = raw.answer();
    ASSERT_TRUE(a.has_value()) << "closed without an answer";
    EXPECT_EQ(Status(*a), 400);
    EXPECT_EQ((*a)["error"].toInt(), 400);
    EXPECT_TRUE(raw.waitClosed());
    // Asking the bystander after every case shows that only the offending connection was dropped.
    // SQUARE of 2 and 5 must still give 10.
    const auto b = bystander.ask(Rpc({"SQUARE", "2", "5"}));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ((*b)["rows"].toArray(), QJsonArray{QJsonArray{10}});
  }
  // Left: the bystander and the test server's own logged-in client.
  EXPECT_TRUE(SpinUntil([&] { return t.server().ClientCount() == 2; }));
}

TEST(ServerErrors, FramesSplitOrJoinedAreReadWhole) {
  KvTestServer t;
  RawClient raw(t.port());
  ASSERT_TRUE(raw.hello(t.db().secret(), t.session()));
  // Byte by byte through the event loop.
  const QByteArray one = Tfrm_server::Frame(Json(Rpc({"SQUARE", "3", "3"})));
  // A 1 ms spin after each byte gives the server a separate read for almost every byte, so it must
  // buffer a partial header and a partial body.
  for (char b : one) {
    raw.sendRaw(QByteArray(1, b));
    Spin(1);
  }
  auto a = raw.answer();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)["rows"].toArray(), QJsonArray{QJsonArray{9}});
  // Two requests in one write: two answers, in order.
  raw.sendRaw(Tfrm_server::Frame(Json(Rpc({"SQUARE", "2", "2"}))) + Tfrm_server::Frame(Json(Rpc({"SQUARE", "4", "4"}))));
  // The answers must come back in request order, 2*2 = 4 and then 4*4 = 16. answer() leaves the
  // second frame in buf_ while it returns the first.
  for (int want : {4, 16}) {
    a = raw.answer();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ((*a)["rows"].toArray(), QJsonArray{QJsonArray{want}});
  }
}

TEST(ServerErrors, HelloMustComeFirstWithTheSecret) {
  KvTestServer t;
  struct Case {
    const char* name;
    QByteArray payload;
    int status;
  };
  const QByteArray secret = t.db().secret();
  // Each refusal is checked together with the close that follows it. Text that is not JSON is
  // refused with 400, not the 401 given to a bad or missing Hello. The wrong secret keeps the real
  // secret's length and changes only its characters.
  const Case cases[] = {
      {"request before Hello", Json({{"function", "MetaSql"}, {"sql", "select USERID from ML_USR"}}), 401},
      {"wrong secret", Json({{"function", "Hello"}, {"secret", QString(secret.size(), QLatin1Char('0'))}}), 401},
      {"no secret", Json({{"function", "Hello"}}), 401},
      {"secret of another case", Json({{"function", "Hello"}, {"secret", QString::fromUtf8(secret.toUpper())}}), 401},
      {"not JSON", QByteArray("Hello"), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case ends with the connection closed, so each one needs its own client.
    RawClient raw(t.port());
    raw.send(c.payload);
    const auto a = raw.answer();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(Status(*a), c.status);
    // A refused request carries no rows.
    EXPECT_TRUE((*a)["rows"].toArray().isEmpty());
    EXPECT_TRUE(raw.waitClosed());
  }
  // The function code is not case-sensitive, and a second Hello is harmless.
  RawClient raw(t.port());
  EXPECT_TRUE(raw.hello(secret));
  // The second Hello carries no secret at all and is still answered 200 on a connection that has
  // already been accepted.
  const auto again = raw.ask({{"function", "hello"}});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(Status(*again), 200);
}

// Every case runs on one connection that has said Hello. Each bad request must get its status in
// both status and error, with a message containing the expected text, and the connection must stay
// open.
TEST(ServerErrors, BadRequestsAnswer400AndTheConnectionGoesOn) {
  KvTestServer t;
  RawClient raw(t.port());
  ASSERT_TRUE(raw.hello(t.db().secret(), t.session()));
  struct Case {
    QByteArray payload;
    int status;
    const char* says;
  };
  // An unknown function code gets 501 instead of 400, and the message shows the code upper-cased:
  // GetFile becomes GETFILE.
  const Case cases[] = {
      {"{not json", 400, "not a JSON object"},
      {"[1,2]", 400, "not a JSON object"},
      {"{}", 400, "Missing field: function"},
      {R"({"function":"MetaSql"})", 400, "Missing field: sql"},
      {R"({"function":"MetaSql","sql":"  "})", 400, "Missing SQL text"},
      {R"({"function":"ExecSql"})", 400, "Missing field: sql"},
      {R"({"function":"ExecCacheSQL","statements":"update X set A=1"})", 400, "Missing field: statements"},
      {R"({"function":"ExecCacheSQL","statements":[]})", 400, "No statements"},
      {R"({"function":"ExecCacheSQL","statements":[{"params":[1]}]})", 400, "must be a string"},
      {R"({"function":"SQL"})", 400, "Missing field: table"},
      {R"({"function":"SQL","table":"ML_USR where 1=1"})", 400, "Invalid table name"},
      {R"({"function":"NextPacket"})", 400, "No query is waiting"},
      {R"({"function":"RPC"})", 400, "Missing field: fields"},
      {R"({"function":"Login"})", 400, "Missing field: user"},
      {R"({"function":"ChangePassword"})", 400, "Missing field: user"},
      {R"({"function":"GetFile"})", 501, "Unknown function code: GETFILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.toStdString());
    raw.send(c.payload);
    const auto a = raw.answer();
    ASSERT_TRUE(a.has_value()) << "connection closed";
    EXPECT_EQ(Status(*a), c.status);
    EXPECT_EQ((*a)["error"].toInt(), c.status);
    EXPECT_TRUE((*a)["message"].toString().contains(QLatin1String(c.says))) << Msg(*a);
  }
  // A normal query after all the bad ones shows the connection survived every case.
  const auto a = raw.ask({{"function", "MetaSql"}, {"sql", "select 1 from SETUP"}});
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)["rows"].toArray(), QJsonArray{QJsonArray{1}});
}

// Every case starts with the same insert of T1, and a failure in a later statement must undo it.
// expectRows gives each statement's required row count. "row gone" changes 0 rows where 1 is
// expected. "too many rows" changes T1, ADMIN and SUPERVISOR, which is 3 rows.
TEST(ServerErrors, ExecCacheSqlIsAllOrNothing) {
  KvTestServer t;
  const QString ins = "insert into ML_USR (USERID, NAME) values ('T1', 'first')";
  struct Case {
    const char* name;
    QJsonArray statements;
    QJsonArray expectRows;
    const char* says;  // nullptr: succeeds
  };
  // The successful case must come last, because it leaves T1 in place and any later case's insert
  // of T1 would then fail on the key.
  const Case cases[] = {
      {"second statement fails", {ins, "insert into ML_USR (USERID) values ('SUPERVISOR')"}, {}, "PK_ML_USR"},
      {"second statement is not SQL", {ins, "updat ML_USR"}, {}, "Token unknown"},
      {"row gone", {ins, "update ML_USR set NAME = 'x' where USERID = 'NOPE'"}, {1, 1}, "no longer exists"},
      {"too many rows", {ins, "update ML_USR set NAME = NAME"}, {1, 1}, "changed 3 rows instead of 1"},
      {"bound value too long", {ins, QJsonObject{{"sql", "update ML_USR set NAME = ? where USERID = ?"},
                                                 {"params", QJsonArray{QString(21, 'n'), "T1"}}}}, {}, "truncation"},
      {"bound values", {ins, QJsonObject{{"sql", "update ML_USR set NAME = ? where USERID = ?"},
                                         {"params", QJsonArray{"bound", "T1"}}}}, {1, 1}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject a = t.client().request(
        {{"function", "ExecCacheSQL"}, {"statements", c.statements}, {"expectRows", c.expectRows}});
    if (c.says) {
      EXPECT_EQ(Status(a), 500);
      EXPECT_TRUE(a["message"].toString().contains(QLatin1String(c.says))) << Msg(a);
      // A count of 0 shows the first statement's insert was rolled back together with the failing
      // one.
      EXPECT_EQ(Scalar(t, "select count(*) from ML_USR where USERID = 'T1'").toInt(), 0) << "first statement kept";
    } else {
      EXPECT_EQ(Status(a), 200) << Msg(a);
      // The 1 row inserted plus the 1 row updated make 2.
      EXPECT_EQ(a["rowsAffected"].toInt(), 2);
      EXPECT_EQ(Scalar(t, "select NAME from ML_USR where USERID = 'T1'").toString(), "bound");
    }
  }
  // The connection's later requests run in their own transactions.
  EXPECT_EQ(Status(t.client().request({{"function", "ExecSql"}, {"sql", "delete from ML_USR where USERID = 'T1'"}})), 200);
  // Deleting T1 leaves only ADMIN and SUPERVISOR, which is 2 rows.
  EXPECT_EQ(Scalar(t, "select count(*) from ML_USR").toInt(), 2);
}

TEST(ServerErrors, RpcMethodsAndFailureTexts) {
  KvTestServer t;
  const QString prefix = "Unable to process request for method: ";
  struct Case {
    QJsonArray fields;
    int status;
    QJsonArray rows;  // when 200
    QString message;  // when 400
  };
  // Worked results: 3*4 = 12, 1.5*-2 = -3, and 1234567*0.5 = 617283.5. VALID with six entries
  // fails on the missing index 5. With seven it answers true or false. A value full of quotes is
  // treated as data and gives false. A name with extra SQL is refused as an invalid name. An empty
  // list fails before any method is chosen, so its message names RPC itself.
  const Case cases[] = {
      {{"SQUARE", "3", "4"}, 200, {QJsonArray{12}}, {}},
      {{"square", "1.5", "-2"}, 200, {QJsonArray{-3}}, {}},
      {{"SQUARE", 1234567, 0.5}, 200, {QJsonArray{617283.5}}, {}},  // numbers, not only text
      {{"SQUARE", "3"}, 400, {}, prefix + "SQUARE in class RPC: List index out of bounds (1)"},
      {{"VALID", "ML_USR", "USERID", "USERID", "", "'"}, 400, {},
       prefix + "VALID in class RPC: List index out of bounds (5)"},
      {{"VALID", "ML_USR", "USERID", "USERID", "", "'", "SUPERVISOR"}, 200, {QJsonArray{true}}, {}},
      {{"valid", "ML_USR", "USERID,NAME", "USERID", "x", "'", "NOPE"}, 200, {QJsonArray{false}}, {}},
      // Quoted into the statement this would match every row.
      {{"VALID", "ML_USR", "USERID", "USERID", "", "'", "'or''='"}, 200, {QJsonArray{false}}, {}},
      {{"VALID", "ML_USR", "USERID", "USERID or 1=1", "", "'", "x"}, 400, {},
       prefix + "VALID in class RPC: Invalid name: USERID or 1=1"},
      {{"GETID", "NO_SUCH_TABLE", "ID", "ID"}, 200, {QJsonArray{0}}, {}},
      {{"GETID", "ML_USR"}, 200, {QJsonArray{0}}, {}},
      {{"getid", "ML_USR", "LEVELNO", "LEVELNO"}, 200, {QJsonArray{100}}, {}},
      {{"NOSUCH", "1"}, 400, {}, prefix + "NOSUCH in class RPC: Unable to locate requested method"},
      {{}, 400, {}, "Unable to process request for RPC: List index out of bounds (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QJsonDocument(c.fields).toJson(QJsonDocument::Compact).toStdString());
    const QJsonObject a = t.client().request(Rpc(c.fields));
    EXPECT_EQ(Status(a), c.status) << Msg(a);
    // Rows are compared only for successful answers. For failures the whole message text must
    // match.
    if (c.status == 200)
      EXPECT_EQ(a["rows"].toArray(), c.rows);
    else
      EXPECT_EQ(a["message"].toString(), c.message);
  }
}

// The first row describes the columns as name;type;size, and the user rows follow. This gives 3
// rows for the two users, with USERPASSWORD null in each.
TEST(ServerErrors, GetMetaSqlDescriptorRow) {
  KvTestServer t;
  QJsonObject a = t.client().request(
      Rpc({"GETMETASQL", "", "select USERID, USERPASSWORD, LEVELNO, LASTLOGINTIME from ML_USR order by USERID"}));
  ASSERT_EQ(Status(a), 200) << Msg(a);
  const QJsonArray rows = a["rows"].toArray();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toArray(), (QJsonArray{"USERID;ftString;10", "USERPASSWORD;ftString;128", "LEVELNO;ftsmallint;2",
                                           "LASTLOGINTIME;ftdatetime;8"}));
  EXPECT_EQ(rows[1].toArray(), (QJsonArray{"ADMIN", QJsonValue::Null, 90, QJsonValue::Null}));
  EXPECT_EQ(rows[2].toArray(), (QJsonArray{"SUPERVISOR", QJsonValue::Null, 99, QJsonValue::Null}));
  // No rows: no descriptor either; a failing select still answers 200.
  for (const char* sql : {"select USERID from ML_USR where 1 = 2", "select NO_SUCH_COLUMN from ML_USR"}) {
    SCOPED_TRACE(sql);
    a = t.client().request(Rpc({"GETMETASQL", "", sql}));
    EXPECT_EQ(Status(a), 200);
    EXPECT_TRUE(a["rows"].toArray().isEmpty());
  }
}

TEST(ServerErrors, StoredPasswordNeverLeaves) {
  KvTestServer t;
  // The column stays (always null: the hashes have a table of their own) and stays masked.
  const QJsonObject requests[] = {
      {{"function", "MetaSql"}, {"sql", "select USERID, USERPASSWORD from ML_USR"}},
      {{"function", "METASQL"}, {"sql", "select u.userpassword from ML_USR u"}},
      {{"function", "SQL"}, {"table", "ML_USR"}, {"orderBy", "USERID"}},
      {{"function", "MetaSql"}, {"sql", "select * from ML_USR"}, {"packetSize", 1}},
      {{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}},  // only a success has the row
  };
  for (const QJsonObject& r : requests) {
    SCOPED_TRACE(Json(r).toStdString());
    const QJsonObject a = t.client().request(r);
    ASSERT_EQ(Status(a), 200) << Msg(a);
    const QJsonArray cols = a["columns"].toArray();
    // Finds the USERPASSWORD column by name, ignoring case. The ASSERT requires the column to be
    // there, so the null check below cannot pass just because the column is missing.
    int at = -1;
    for (int i = 0; i < cols.size(); ++i)
      if (cols[i].toObject()["name"].toString().compare("USERPASSWORD", Qt::CaseInsensitive) == 0) at = i;
    ASSERT_GE(at, 0);
    ASSERT_FALSE(a["rows"].toArray().isEmpty());
    for (const QJsonValue& row : a["rows"].toArray()) EXPECT_TRUE(row.toArray()[at].isNull());
  }
  // Renamed or wrapped in an expression, the hash is still held back.
  for (const char* sql : {"select USERPASSWORD as P from ML_USR", "select trim(USERPASSWORD) from ML_USR",
                          "select 'x' || USERPASSWORD from ML_USR where 1=0 union all "
                          "select USERPASSWORD from ML_USR"}) {
    SCOPED_TRACE(sql);
    const QJsonObject a = t.client().request({{"function", "MetaSql"}, {"sql", sql}});
    ASSERT_EQ(Status(a), 200) << Msg(a);
    for (const QJsonValue& row : a["rows"].toArray()) EXPECT_TRUE(row.toArray()[0].isNull());
  }
}

TEST(ServerErrors, ValuesKeepTheirForm) {
  KvTestServer t;
  // The length is passed explicitly because the literal starts with a zero byte. The 3 escaped
  // bytes and " binary" make 10 bytes.
  const QByteArray bytes("\x00\x01\xff binary", 10);
  struct Case {
    const char* table;
    const char* column;
    QJsonValue in;   // bound value
    const char* type;
    QJsonValue out;  // as answered
  };
  // A blob is bound as an object holding base64 text and comes back as the plain base64 string.
  // Memo text and nulls come back exactly as they were bound.
  const Case cases[] = {
      {"ML_REMARK", "REMARKCONTENT", QJsonValue::Null, "ftmemo", QJsonValue::Null},
      {"ML_REMARK", "REMARKCONTENT", "zwei\nZeilen \u00fc", "ftmemo", "zwei\nZeilen \u00fc"},
      {"ML_IMAGE", "IMAGECONTENT", QJsonObject{{"base64", QString::fromLatin1(bytes.toBase64())}}, "ftblob",
       QString::fromLatin1(bytes.toBase64())},
      {"ML_IMAGE", "IMAGECONTENT", QJsonValue::Null, "ftblob", QJsonValue::Null},
      // (not an audit column: the database writes those itself)
      {"ML_USR", "LASTLOGINTIME", "2024-02-29T13:14:15.123", "ftdatetime", "2024-02-29T13:14:15.123"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + QJsonDocument(QJsonArray{c.in}).toJson().toStdString());
    // PT1, PT2 and so on give each case its own key, so cases that use the same table do not
    // collide.
    const QString key = QStringLiteral("PT%1").arg(++n);
    // The key column depends on the table: IMAGEID, USERID, or REMARKID for ML_REMARK.
    const QString id = QString::fromLatin1(c.table) == "ML_IMAGE" ? "IMAGEID"
                       : QString::fromLatin1(c.table) == "ML_USR" ? "USERID"
                                                                  : "REMARKID";
    QJsonObject a = t.client().request(
        {{"function", "ExecSql"},
         {"sql", QStringLiteral("insert into %1 (%2, %3) values (?, ?)").arg(c.table, id, c.column)},
         {"params", QJsonArray{key, c.in}}});
    ASSERT_EQ(Status(a), 200) << Msg(a);
    // The row is read back through a separate request, so both the reported column type and the
    // value come from the answer encoding.
    a = t.request("MetaSql", QStringLiteral("select %1 from %2 where %3 = '%4'").arg(c.column, c.table, id, key));
    ASSERT_EQ(Status(a), 200) << Msg(a);
    EXPECT_EQ(a["columns"].toArray()[0].toObject()["type"].toString(), c.type);
    EXPECT_EQ(a["rows"].toArray(), QJsonArray{QJsonArray{c.out}});
  }
}

// Each kind of value as the answer writes it, read back by a JSON parser.
TEST(ServerErrors, ValueEncoding) {
  KvTestServer t;
  struct Case {
    const char* expr;
    QJsonValue want;
  };
  const Case cases[] = {
      {"cast('2024-02-29' as date)", "2024-02-29"},
      {"cast('0001-01-01' as date)", "0001-01-01"},
      {"cast('9999-12-31 23:59:59.999' as timestamp)", "9999-12-31T23:59:59.999"},
      {"cast('07:08:09.010' as time)", "07:08:09.010"},
      {"cast(0.1 as double precision)", 0.1},
      {"cast(-2.5e300 as double precision)", -2.5e300},
      {"cast(12 as double precision)", 12},
      {"cast(-1234567890123 as bigint)", -1234567890123.0},
      {"cast(-32768 as smallint)", -32768},
      {"cast(1234.56 as numeric(15,2))", 1234.56},
      {"true", true},
      {"cast('' as varchar(5))", ""},
      {"'quote \" backslash \\ tab' || ascii_char(9) || 'nl' || ascii_char(10) || ascii_char(1) || 'end'",
       "quote \" backslash \\ tab\tnl\n\u0001end"},
      {"cast('Gr\u00fc\u00dfe \u4f60\u597d \U0001F600' as varchar(20))", "Gr\u00fc\u00dfe \u4f60\u597d \U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // Each case expects exactly one row, so SETUP must hold a single row.
    const QJsonObject a = t.request("MetaSql", QStringLiteral("select %1 from SETUP").arg(c.expr));
    ASSERT_EQ(Status(a), 200) << Msg(a);
    EXPECT_EQ(a["rows"].toArray(), QJsonArray{QJsonArray{c.want}});
  }
}

TEST(ServerErrors, IdleConnectionsAreClosed) {
  KvTestDb db;
  KvServerOptions opt = TestServerOptions(db);
  // Connections unused for 1 second become subject to closing by the server.
  opt.idleTimeoutSec = 1;
  Tfrm_server server;
  Tfrm_server::StartError why;
  QString err;
  ASSERT_TRUE(server.Start(opt, &why, &err)) << err.toStdString();

  RawClient busy(server.Port());
  ASSERT_TRUE(busy.hello(db.secret()));
  // The ASSERT reads the outcome through the optional, so it relies on this answer having arrived.
  ASSERT_EQ((*busy.ask({{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}}))["outcome"], "OK");
  // Connected only now: the login's hashing can outlast the 1 s idle limit on a loaded machine.
  RawClient silent(server.Port());
  ASSERT_TRUE(silent.hello(db.secret()));
  QElapsedTimer since;
  since.start();
  // Each request restarts the clock.
  while (since.elapsed() < 2500) {
    const auto a = busy.ask(Rpc({"SQUARE", "1", "1"}));
    ASSERT_TRUE(a.has_value()) << "a busy connection was closed";
    Spin(300);
  }
  EXPECT_TRUE(silent.isClosed());
  // Once busy stops asking it becomes idle too, and it must be closed within 5 s.
  EXPECT_TRUE(busy.waitClosed(5000));
  // 0 clients means the server has also dropped both connections from its own count.
  EXPECT_TRUE(SpinUntil([&] { return server.ClientCount() == 0; }));

  // The client end reopens a dropped connection for a read.
  KvWireClient client;
  client.setEndpoint("127.0.0.1", server.Port(), db.secret());
  client.setCertificate(db.certificate());
  ASSERT_FALSE(LoginAs(client, "SUPERVISOR", "SUPERVISOR").isEmpty());
  EXPECT_EQ(Status(client.request({{"function", "RPC"}, {"fields", QJsonArray{"SQUARE", "2", "2"}}})), 200);
  // Two seconds of quiet is past the 1 s limit, so the server drops this client's connection
  // before the next request.
  Spin(2000);
  const QJsonObject a = client.request({{"function", "MetaSql"}, {"sql", "select 1 from SETUP"}});
  EXPECT_EQ(Status(a), 200) << Msg(a);
}

TEST(ServerErrors, LoginOutcomes) {
  KvTestServer t;
  // Logins on a connection of their own: locking ADMIN would end the
  // session of a connection logged in as ADMIN.
  KvWireClient guest;
  guest.setEndpoint("127.0.0.1", t.port(), t.db().secret());
  guest.setCertificate(t.db().certificate());
  auto login = [&](const QString& user, const QString& password) {
    const QJsonObject a = guest.request({{"function", "Login"}, {"user", user}, {"password", password}});
    EXPECT_EQ(Status(a), 200) << Msg(a);
    return a["outcome"].toString();
  };
  auto exec = [&](const QString& sql) { ASSERT_EQ(Status(t.request("ExecSql", sql)), 200) << sql.toStdString(); };
  auto user = [&](const QString& column) {
    return Scalar(t, QStringLiteral("select %1 from ML_USR where USERID = 'ADMIN'").arg(column));
  };

  // An unknown user is answered as a wrong password.
  EXPECT_EQ(login("NOBODY", "x"), "BADPASSWORD");
  EXPECT_EQ(login("admin", "ADMIN"), "BADPASSWORD");  // the user ID is matched exactly
  // Neither the unknown user nor the wrong-case ID touched ADMIN's failure count.
  EXPECT_EQ(user("FAILLOGINCOUNT").toInt(), 0);

  EXPECT_EQ(login("ADMIN", "wrong"), "BADPASSWORD");
  EXPECT_EQ(user("FAILLOGINCOUNT").toInt(), 1);
  EXPECT_EQ(user("LASTLOGINSTATUS").toString(), "Fail");
  EXPECT_EQ(user("LASTLOGINTIME").toDate(), QDate::currentDate());

  EXPECT_EQ(login("ADMIN", " admin "), "OK");  // blanks and case do not matter
  EXPECT_EQ(user("SUCCESSLOGINCOUNT").toInt(), 1);
  // A successful login leaves the failure count at 1 rather than clearing it.
  EXPECT_EQ(user("FAILLOGINCOUNT").toInt(), 1);

  // The limit from SETUP locks the user, even with the right password.
  exec("update SETUP set USERLOGINMAXTRY = 3");
  // Two more failures take the count from 1 to 3, which is the limit. After that even the right
  // password answers LOCKED, and further tries leave the count at 3.
  EXPECT_EQ(login("ADMIN", "wrong"), "BADPASSWORD");
  EXPECT_EQ(login("ADMIN", "wrong"), "BADPASSWORD");
  EXPECT_EQ(user("FAILLOGINCOUNT").toInt(), 3);
  EXPECT_EQ(login("ADMIN", "ADMIN"), "LOCKED");
  EXPECT_EQ(login("ADMIN", "wrong"), "LOCKED");
  EXPECT_EQ(user("FAILLOGINCOUNT").toInt(), 3);
  // Limit 0: no limit.
  exec("update SETUP set USERLOGINMAXTRY = 0");
  // With the limit at 0, the count of 3 no longer locks ADMIN.
  EXPECT_EQ(login("ADMIN", "ADMIN"), "OK");

  exec("update ML_USR set STATUS = 'X' where USERID = 'ADMIN'");
  // A STATUS other than the normal one gives INVALID even with the right password.
  EXPECT_EQ(login("ADMIN", "ADMIN"), "INVALID");

  const QJsonObject a = guest.request(
      {{"function", "Login"}, {"user", "ADMIN"}, {"password", "ADMIN"}, {"testingServer", true}});
  // The testingServer flag alone changes the outcome for the same user and password.
  EXPECT_EQ(a["outcome"].toString(), "TESTSERVER");
  // ADMIN's lock, status and failures leave SUPERVISOR's login untouched.
  EXPECT_EQ(login("SUPERVISOR", "SUPERVISOR"), "OK");
}

TEST(ServerErrors, ChangePasswordOutcomes) {
  KvTestServer t;
  auto change = [&](const QString& user, const QString& oldPw, const QString& newPw) {
    const QJsonObject a = t.client().request(
        {{"function", "ChangePassword"}, {"user", user}, {"oldPassword", oldPw}, {"newPassword", newPw}});
    EXPECT_EQ(Status(a), 200) << Msg(a);
    return a["outcome"].toString();
  };
  EXPECT_EQ(change("NOBODY", "a", "b"), "NOUSER");
  EXPECT_EQ(change("ADMIN", "", "b"), "EMPTY");
  // A new password made only of a blank counts as empty.
  EXPECT_EQ(change("ADMIN", "ADMIN", " "), "EMPTY");
  EXPECT_EQ(change("ADMIN", "wrong", "b"), "BADOLD");
  EXPECT_EQ(change("ADMIN", "ADMIN", "NEW"), "OK");
  // The password was changed to "NEW" and the login uses "new", so the new password is also
  // matched without regard to case.
  const QJsonObject a = t.client().request({{"function", "Login"}, {"user", "ADMIN"}, {"password", "new"}});
  EXPECT_EQ(a["outcome"].toString(), "OK");
}
