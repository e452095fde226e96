/*
 * Checks KvAnswerReader, which parses the server's JSON answer into typed columns, QVariant rows,
 * Status(), more and rowsAffected. Each value is converted by its column's kind. The tests cover
 * exact 64-bit integers and timestamps, and tolerance of field order and unknown fields. They also
 * cover how server errors reach Status(), and the refusal of malformed text with rows and columns
 * left empty. A TdbOClientDataset given the same bad text keeps its old rows and reports
 * ConnectionLost. The last test checks the wire form of parameters.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "data/client/dbclient.h"
#include "data/client/kvanswerreader.h"
#include "kvtest.h"

namespace {

// Builds an answer with status 200 and error 0. The more value is spliced in as raw text, so
// callers pass a JSON literal such as "true".
QByteArray Answer(const QByteArray& columns, const QByteArray& rows, const QByteArray& more = "false") {
  return R"({"status":200,"error":0,"message":"","columns":[)" + columns + R"(],"rows":[)" + rows +
         R"(],"more":)" + more + "}";
}

// Four columns (integer, float, datetime, string), so each row of the malformed cases must hold
// exactly four values.
const QByteArray kColumns =
    R"({"name":"ID","type":"ftinteger","size":8},{"name":"AMOUNT","type":"ftfloat","size":8},)"
    R"({"name":"UPDATED","type":"ftdatetime","size":8},{"name":"NAME","type":"ftString","size":20})";

}  // namespace

TEST(AnswerReader, ConvertsEachValueForItsColumnKind) {
  KvAnswerReader r;
  // The extra columns add date, time, boolean, blob and an unknown type name, which maps to
  // KvFieldKind::Other. The unknown column still yields LongLong for 12 and a double for 1.5.
  ASSERT_TRUE(r.Read(Answer(kColumns + R"(,{"name":"BOOKDATE","type":"ftdate","size":4},)"
                                       R"({"name":"T","type":"fttime","size":4},{"name":"OK","type":"ftboolean","size":1},)"
                                       R"({"name":"PIC","type":"ftblob","size":8},{"name":"X","type":"ftweird","size":0})",
                            R"([9007199254740993,0.30000000000000004,"2024-02-29T13:05:09.123","a\"\u00e9\ud83d\ude00\n",)"
                            R"("2024-02-29","23:59:59.999",true,"AAEC",12],)"
                            R"([-9223372036854775808,1e-400,"2024-02-29 13:05:09.123",null,null,null,false,"",1.5])",
                            "true")))
      << r.Error().toStdString();
  ASSERT_TRUE(r.Status().ok());
  EXPECT_TRUE(r.more);
  ASSERT_EQ(r.columns.size(), 9);
  EXPECT_EQ(r.columns[0].kind, KvFieldKind::Integer);
  EXPECT_EQ(r.columns[8].kind, KvFieldKind::Other);
  ASSERT_EQ(r.rows.size(), 2);
  const QVariantList& a = r.rows[0];
  EXPECT_EQ(a[0].typeId(), QMetaType::LongLong);
  EXPECT_EQ(a[0].toLongLong(), 9007199254740993LL);  // above 2^53: no double in between
  // The text is the shortest decimal form of 0.1 + 0.2, so exact equality holds only if the double
  // is parsed directly.
  EXPECT_EQ(a[1].toDouble(), 0.1 + 0.2);
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 9, 123));
  EXPECT_EQ(a[2].toDateTime(), when);
  EXPECT_EQ(a[3].toString(), QString::fromUtf8("a\"é\xF0\x9F\x98\x80\n"));
  EXPECT_EQ(a[4].toDate(), QDate(2024, 2, 29));
  EXPECT_EQ(a[5].toTime(), QTime(23, 59, 59, 999));
  EXPECT_EQ(a[6], QVariant(true));
  // The blob's text arrives as base64 and comes back as raw bytes.
  EXPECT_EQ(a[7].toByteArray(), QByteArray("\x00\x01\x02", 3));
  EXPECT_EQ(a[8].typeId(), QMetaType::LongLong);
  const QVariantList& b = r.rows[1];
  EXPECT_EQ(b[0].toLongLong(), std::numeric_limits<qint64>::min());
  // 1e-400 underflows to 0.0 and is accepted, whereas 1e400 in the malformed cases is refused.
  EXPECT_EQ(b[1].toDouble(), 0.0);
  EXPECT_EQ(b[2].toDateTime(), when);  // the older space form still reads
  // null reads as a null QVariant even in a string column.
  EXPECT_TRUE(b[3].isNull());
  EXPECT_EQ(b[8].toDouble(), 1.5);
}

TEST(AnswerReader, FieldOrderAndUnknownFieldsDoNotMatter) {
  KvAnswerReader r;
  // Rows come before columns, and "extra" holds nested arrays and a "]" inside a string. The
  // reader has to skip these as JSON, not by counting brackets in raw text.
  ASSERT_TRUE(r.Read(R"( {"rows":[[1,2.5,null,"x"]],"extra":{"a":[1,{"b":[]}],"c":"]"},"columns":[)" + kColumns +
                     R"(],"outcome":"OK","status":200,"error":0,"message":null,"rowsAffected":3} )"))
      << r.Error().toStdString();
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0][0].toLongLong(), 1);
  EXPECT_EQ(r.rows[0][3].toString(), "x");
  // rowsAffected is read even though the answer has no "more" field.
  EXPECT_EQ(r.rowsAffected, 3);
}

TEST(AnswerReader, ServerErrorsComeThroughTheStatus) {
  KvAnswerReader r;
  // Read succeeds here because a server error is still a well-formed answer; the failure appears
  // only in Status().
  ASSERT_TRUE(r.Read(R"({"status":500,"error":500,"message":"Table unknown","columns":[],"rows":[],"more":false})"));
  EXPECT_EQ(r.Status().code, 500);
  EXPECT_EQ(r.Status().message, "Table unknown");
  ASSERT_TRUE(r.Read(R"({"status":400,"error":0,"message":"x"})"));
  EXPECT_EQ(r.Status().code, 400);  // no error code: the status stands for it
}

TEST(AnswerReader, RefusesMalformedAnswersWithoutKeepingRows) {
  const QByteArray good = Answer(kColumns, R"([1,2.5,null,"x"],[2,3.5,null,"y"])");
  // 100000 nested arrays, used for the "nested too deeply" case.
  QByteArray deep = R"({"status":200,"x":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
  // The cases cover truncation at several points and trailing or repeated text. They also cover
  // status, rows or columns of the wrong JSON type, rows whose length differs from the four
  // columns, and lists or objects as values. The rest are numbers beyond a 64-bit integer or a
  // double, a fraction in an integer column, a leading zero, and broken literals, escapes and
  // separators.
  struct Case {
    const char* what;
    QByteArray json;
  } cases[] = {
      {"empty", ""},
      {"not an object", "[1,2]"},
      {"cut in the rows", good.left(good.indexOf("[2,3.5") + 4)},
      {"cut in a text", good.left(good.indexOf("\"y\"") + 2)},
      {"cut before the end", good.chopped(1)},
      {"text after the end", good + "x"},
      {"two answers", good + good},
      {"status is text", R"({"status":"200","columns":[],"rows":[]})"},
      {"rows is an object", Answer(kColumns, "").replace(R"("rows":[])", R"("rows":{})")},
      {"columns is text", R"({"status":200,"columns":"ID","rows":[]})"},
      {"a row is a value", Answer(kColumns, R"(1,2,3,4)")},
      {"a row too short", Answer(kColumns, R"([1,2.5,null])")},
      {"a row too long", Answer(kColumns, R"([1,2.5,null,"x",5])")},
      {"a value is a list", Answer(kColumns, R"([[1],2.5,null,"x"])")},
      {"a value is an object", Answer(kColumns, R"([1,{"base64":""},null,"x"])")},
      {"number in a timestamp", Answer(kColumns, R"([1,2.5,7,"x"])")},
      {"integer beyond 64 bits", Answer(kColumns, R"([9223372036854775808,2.5,null,"x"])")},
      {"float beyond a double", Answer(kColumns, R"([1,1e400,null,"x"])")},
      {"huge fraction in an integer", Answer(kColumns, R"([1e30,2.5,null,"x"])")},
      {"bad number", Answer(kColumns, R"([01,2.5,null,"x"])")},
      {"bad literal", Answer(kColumns, R"([1,2.5,nul,"x"])")},
      {"bad escape", Answer(kColumns, R"([1,2.5,null,"\q"])")},
      {"missing comma", Answer(kColumns, R"([1 2.5,null,"x"])")},
      {"nested too deeply", deep},
  };
  for (const Case& c : cases) {
    KvAnswerReader r;
    EXPECT_FALSE(r.Read(c.json)) << c.what;
    EXPECT_FALSE(r.Error().isEmpty()) << c.what;
    // After a failed Read both lists are empty, so no partial rows survive.
    EXPECT_TRUE(r.rows.isEmpty() && r.columns.isEmpty()) << c.what;

    // A dataset keeps what it had and reports a lost connection.
    TdbOClientDataset ds;
    // Two rows are loaded first so the test can see that the failed LoadAnswer replaces neither
    // rows nor fields.
    ds.LoadRows({{"ID", "ftinteger"}}, {{1}, {2}});
    int code = 0;
    QString message;
    EXPECT_FALSE(ds.LoadAnswer(c.json, &code, &message)) << c.what;
    // A malformed answer is reported with the same code as a dropped connection.
    EXPECT_EQ(code, KvWireClient::ConnectionLost) << c.what;
    EXPECT_EQ(ds.RecordCount(), 2) << c.what;
    EXPECT_EQ(ds.Fields().size(), 1) << c.what;
  }
}

TEST(AnswerReader, ParametersTravelInTheWireForm) {
  // Values above 2^53 stay JSON integers, datetimes use a "T" separator with milliseconds, and a
  // null QVariant becomes JSON null.
  EXPECT_EQ(KvValueToJson(QVariant(qint64(9007199254740993LL))).toInteger(), 9007199254740993LL);
  EXPECT_EQ(KvValueToJson(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9, 123))).toString(), "2024-02-29T13:05:09.123");
  EXPECT_EQ(KvValueToJson(QDate(2024, 2, 29)).toString(), "2024-02-29");
  EXPECT_TRUE(KvValueToJson(QVariant()).isNull());
  EXPECT_EQ(KvValueFromJson(QJsonValue(qint64(9007199254740993LL)), KvFieldKind::Integer).toLongLong(),
            9007199254740993LL);
  EXPECT_EQ(KvValueFromJson(QJsonValue("2024-02-29T13:05:09.123"), KvFieldKind::DateTime).toDateTime(),
            QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9, 123)));
}
