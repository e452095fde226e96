/*
 * Exercises the shared zsub routines in two groups: pure SQL and date builders that need no
 * server, and lookups, number generators and copies that run against the test session's database.
 * A Boxes object installs a message hook for its lifetime, so a test can count and read the boxes
 * a routine would have shown. ErrorText turns a thrown UserError into its text. The session tests
 * seed rows with exec or ownerExec, call a routine, and read the outcome back with scalar, so each
 * test's expectations rest on the rows it inserts itself as well as on the session's starting
 * data.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "CommonPgm/zsub.h"
#include "data/client/zrequest.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "kvsession.h"

using namespace zsub;

namespace {

// Collects every message box instead of showing it.
struct Boxes {
  // Texts and kinds are appended together, so one index refers to one box in both lists.
  QStringList texts;
  QList<int> kinds;
  // Declared after texts and kinds, so both lists exist before the hook can fire; the hook answers
  // 0 to every box, and it goes away with the Boxes object.
  ScopedShowMsgHook hook{[this](const QString& t, int k) {
    texts << t;
    kinds << k;
    return 0;
  }};
};

// Returns an empty string when f finishes normally; any exception other than UserError passes
// through to the test.
QString ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const UserError& e) {
    return e.text();
  }
  return QString();
}

}  // namespace

// ---- SQL builders (no server) ----------------------------------------------------

TEST(SqlBuilders, ConditionsOpenWithWhereThenAndAndDoubleQuotes) {
  bool where = false;
  // The flag records whether a where has been written: the first condition opens with where and
  // later ones with and; single quotes in values are doubled, so O'Brien becomes O''Brien.
  QString sql = AddCondition(where, "NAME", "=", "O'Brien");
  EXPECT_EQ(sql, " where (NAME='O''Brien')");
  EXPECT_TRUE(where);
  // QuoteList splits on commas and quotes each item, so X' becomes 'X'''.
  sql = AddInCondition(where, "STATUS", QuoteList("O,X'"));
  EXPECT_EQ(sql, " and (STATUS in ('O','X'''))");
  // Dates in conditions are written month first, in quotes.
  EXPECT_EQ(AddDateCondition(where, "BOOKDATE", "<", QDate(2011, 3, 5)), " and (BOOKDATE<'03/05/2011')");
}

TEST(SqlBuilders, TextRanges) {
  struct Case {
    const char* from;
    const char* to;
    const char* sql;
  };
  const Case cases[] = {
      {"", "", ""},
      {"A", "A", " where (C='A')"},
      {"A", "", " where (C='A')"},
      {"", "Z", " where (C>='') and (C<='Z')"},
      {"A", "Z", " where (C>='A') and (C<='Z')"},
  };
  // A from bound alone, or equal bounds, becomes one equality test, while a to bound alone still
  // bounds from the empty string upward.
  for (const Case& c : cases) {
    bool where = false;
    EXPECT_EQ(AddRangeCondition(where, "C", c.from, c.to), c.sql) << c.from << "-" << c.to;
    // The flag flips only when some SQL is produced.
    EXPECT_EQ(where, *c.sql != 0) << "an empty range must leave the flag alone";
  }
}

TEST(SqlBuilders, DateRangesTreatANullDateAsOpen) {
  const QDate may1(2011, 5, 1), may31(2011, 5, 31);
  struct Case {
    QDate from, to;
    const char* sql;
  };
  const Case cases[] = {
      {QDate(), QDate(), ""},
      {may1, QDate(), " where (D>='05/01/2011')"},
      {may1, may1, " where (D='05/01/2011')"},
      {may1, may31, " where (D>='05/01/2011') and (D<='05/31/2011')"},
      // No bound on an empty literal, which the database cannot read as a date.
      {QDate(), may31, " where (D<='05/31/2011')"},
  };
  // Unlike a text range, a missing from date drops the lower bound altogether.
  for (const Case& c : cases) {
    bool where = false;
    EXPECT_EQ(AddDateRangeCondition(where, "D", c.from, c.to), c.sql);
  }
}

TEST(SqlBuilders, QuotedDatesAndLists) {
  EXPECT_EQ(QuoteDate(QDate(2011, 3, 5)), "'03/05/2011'");
  EXPECT_EQ(QuoteDateTime(QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9))), "'03/05/2011 14:07:09'");
  EXPECT_EQ(QuoteList("a,b"), "'a','b'");
  // QtDateFormat maps the mm month token to Qt's MM and the nn minute token to Qt's mm.
  EXPECT_EQ(QtDateFormat("yyyy/mm/dd"), "yyyy/MM/dd");
  EXPECT_EQ(QtDateFormat("dd/mm/yy hh:nn"), "dd/MM/yy hh:mm");
}

TEST(SqlBuilders, ReportDateFollowsTheSessionFormat) {
  KvTestSession s;
  // The report format is read on each call, so changing the session setting between calls changes
  // the quoted text.
  s.global().setRptDateFormat("dd/mm/yyyy");
  EXPECT_EQ(QuoteReportDate(QDate(2011, 3, 5)), "'05/03/2011'");
  s.global().setRptDateFormat("yyyy/mm/dd");
  EXPECT_EQ(QuoteReportDate(QDate(2011, 3, 5)), "'2011/03/05'");
}

// ---- Date macros and due dates (no server) ----------------------------------------

TEST(DateMacros, Words) {
  // Month steps clamp to the last day of the target month, so NEXTMONDATE from day 31 of a 31-day
  // month gives the last day of February.
  const QDate jan31(2011, 1, 31), mar31(2011, 3, 31);
  struct Case {
    const char* word;
    QDate base;
    QVariant value;
  };
  const Case cases[] = {
      {"BEGCURMONDATE", jan31, QDate(2011, 1, 1)},
      {"BEGNEXTMONDATE", jan31, QDate(2011, 2, 1)},
      {"BEGPREVMONDATE", jan31, QDate(2010, 12, 1)},
      {"CURDATE", jan31, jan31},
      {"CURMON", jan31, 1},
      {"CURYEAR", jan31, 2011},
      {"ENDCURMONDATE", QDate(2012, 2, 3), QDate(2012, 2, 29)},
      {"ENDNEXTMONDATE", jan31, QDate(2011, 2, 28)},
      {"ENDPREVMONDATE", mar31, QDate(2011, 2, 28)},
      {"NEXTMON", QDate(2011, 12, 5), 1},
      {"NEXTMONDATE", jan31, QDate(2011, 2, 28)},
      {"NEXTYEAR", jan31, 2012},
      {"PREVMONDATE", mar31, QDate(2011, 2, 28)},
      {"PREV2MONDATE", mar31, jan31},
      {"PREVMON", jan31, 12},
      {"PREVYEAR", jan31, 2010},
      {"SELECT", jan31, true},
      {"UNSELECT", jan31, false},
      {"curdate", jan31, QString("curdate")},
      {"", jan31, QString("")},
  };
  // Lower-case words and the empty word come back unchanged as strings rather than being resolved.
  for (const Case& c : cases) {
    const QVariant v = ResolveDateMacro(c.word, c.base);
    // The type is checked first, so a value with the right content but the wrong type, such as an
    // int where a bool is expected, still fails.
    EXPECT_EQ(v.typeId(), c.value.typeId()) << c.word;
    EXPECT_EQ(v, c.value) << c.word << ": " << v.toString().toStdString();
  }
  // Day numbers count from 30 December 1899.
  EXPECT_DOUBLE_EQ(ResolveDateMacro("NEXTDATE", QDate(1900, 1, 1)).toDouble(), 3.0);
  // NEXTDATE and PREVDATE return a Double day number rather than a QDate; the NEXTDATE base is day
  // 2, so the following day is 3.
  EXPECT_DOUBLE_EQ(ResolveDateMacro("PREVDATE", QDate(2011, 1, 31)).toDouble(), 40573.0);
  EXPECT_EQ(ResolveDateMacro("PREVDATE", jan31).typeId(), QMetaType::Double);
}

TEST(DueDates, Terms) {
  struct Case {
    PaymentTerm term;
    QDate date, due;
  };
  const Case cases[] = {
      {{"C", 0, 30, "D"}, QDate(2011, 5, 15), QDate(2011, 6, 14)},
      {{"M", 25, 10, "D"}, QDate(2011, 5, 26), QDate(2011, 7, 10)},
      {{"M", 25, 10, "D"}, QDate(2011, 5, 25), QDate(2011, 7, 10)},
      {{"M", 25, 10, "D"}, QDate(2011, 5, 20), QDate(2011, 6, 10)},
      {{"M", 0, 10, "D"}, QDate(2011, 5, 31), QDate(2011, 6, 10)},
      // Credit counted in months: end of the month reached.
      {{"M", 0, 1, "M"}, QDate(2011, 1, 31), QDate(2011, 2, 28)},
      {{"M", 0, 0, "M"}, QDate(2011, 5, 3), QDate(2011, 5, 31)},
  };
  // Method C adds the credit days to the date. Method M with a cutoff of 25 moves a date on or
  // after day 25 one month further, which puts the due day two months on, while an earlier date is
  // due in the next month. Credit type M gives the end of the month reached, so 0 months gives the
  // end of the same month.
  for (const Case& c : cases) EXPECT_EQ(DueDateForTerm(c.term, c.date), c.due) << c.date.toString().toStdString();
}

// ---- Numbers and keys ----------------------------------------------------------------

TEST(NumbersAndKeys, DocumentNumbersAdvanceAndAnUnknownTypeIsRefused) {
  KvTestSession s;
  const QString a = GetNewDocNo("SALE", "", QDate(2011, 3, 5));
  const QString b = GetNewDocNo("SALE", "", QDate(2011, 3, 5));
  // SALE numbers start with SO followed by the two-digit year and month of the date, and two calls
  // with the same date still return different numbers.
  EXPECT_TRUE(a.startsWith("SO1103")) << a.toStdString();
  EXPECT_NE(a, b);
  // The prefix goes third, the date second.
  EXPECT_TRUE(GetNewDocNo("VODTL", "BI", QDate(2012, 7, 1)).startsWith("BI1207"));
  // A quote in the type travels as data: the database answers, no request fails.
  EXPECT_EQ(ErrorText([] { GetNewDocNo("NO'SUCH", "", QDate(2011, 3, 5)); }), "Sequence No. Error, contact EDP!");
}

TEST(NumbersAndKeys, KeyNamesAreTrimmedAndLowerCased) {
  KvTestSession s;
  const QString a = GetNewKey("  GenNo ");
  const QString b = GetNewKey("");
  const QString c = GetNewKey("genno");
  // Keys are strings that compare in call order, with a length that depends on the key name: 15
  // characters here and 8 for ITEMNO.
  EXPECT_EQ(a.size(), 15);
  EXPECT_LT(a, b);  // one generator for all three spellings
  EXPECT_LT(b, c);
  EXPECT_EQ(GetNewKey(" ITEMNO").size(), 8);
  EXPECT_TRUE(GetServerTime().isValid());
}

// A caller looping over a data module's dataset keeps its rows while the
// shared routines run their own requests (they used to share the scratch
// datasets and replaced the caller's rows).
TEST(NumbersAndKeys, RoutinesLeaveTheCallersDatasetAlone) {
  KvTestSession s;
  for (TdbOClientDataset* ds : {s.zdm().cds_query1, s.zdm().cds_query2, s.zdm().cds_query3}) {
    // Fills each scratch dataset in turn, then walks it while calling routines that issue their
    // own requests; the walk must still see every ML_USR row starting from the smallest USERID,
    // and every key drawn must be distinct.
    RunRequest(s.zdm().client_connection, "MetaSql", ds, "select USERID from ML_USR order by USERID");
    // Requiring at least two rows lets a dataset replaced mid-walk show up as a short or shifted
    // list.
    ASSERT_GT(ds->RecordCount(), 1);
    QStringList users, keys;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      users << ds->AsString("USERID");
      keys << GetNewKey("");
      GetUserRights("ZPASS", ds->AsString("USERID"));
      IsPeriodOpen("T", QDate(2011, 3, 5));
      CurrencyExists("HKD");
    }
    EXPECT_EQ(users.size(), s.scalar("select count(*) from ML_USR").toInt()) << ds->objectName().toStdString();
    EXPECT_EQ(users.first(), s.scalar("select min(USERID) from ML_USR").toString());
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
  }
}

// ---- Lookups ----------------------------------------------------------------------------

TEST(Lookups, LookupValueReadsTheFirstRowAndFillsEmptyValues) {
  KvTestSession s;
  // The seeded row has a null ACCOUNTYEAR and an empty TRADINGMONTHSTATUS for the empty-value
  // cases below.
  s.exec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, TRADINGMONTHSTATUS) values ('201101', null, '')");
  TdbOClientDataset* ds = s.zdm().cds_query2;
  QVariant v;
  EXPECT_TRUE(
      LookupValue(s.zdm().client_connection, ds, "select USERID, LEVELNO from ML_USR order by USERID", "LEVELNO", v));
  EXPECT_EQ(v.toInt(), 90);  // ADMIN first
  EXPECT_TRUE(LookupValue(s.zdm().client_connection, ds, "select ACCOUNTYEAR from ML_PERIOD where TRANYEAR='201101'",
                          "ACCOUNTYEAR", v));
  // The null ACCOUNTYEAR comes back as 0, and the empty status as an empty string.
  EXPECT_EQ(v, QVariant(0));
  EXPECT_TRUE(LookupValue(s.zdm().client_connection, ds,
                          "select TRADINGMONTHSTATUS from ML_PERIOD where TRANYEAR='201101'", "TRADINGMONTHSTATUS", v));
  EXPECT_EQ(v, QVariant(QString()));
  v = "kept";
  // With no row the call returns false, leaves v untouched and closes the dataset.
  EXPECT_FALSE(LookupValue(s.zdm().client_connection, ds, "select USERID from ML_USR where 1=2", "USERID", v));
  EXPECT_EQ(v, QVariant("kept"));
  EXPECT_FALSE(ds->Active());
}

TEST(Lookups, LookupValueSwallowsAFailedRequestAndRestoresTheDataset) {
  KvTestSession s;
  Boxes boxes;
  TdbOClientDataset* ds = s.zdm().cds_query2;
  TdbOClientConnection other;
  other.Server = "10.9.9.9";
  other.Port = "2106";
  // The dataset is pointed at another connection first, so the test can see that LookupValue puts
  // the dataset's own server, port and connection back.
  ds->ClientConnection = &other;
  ds->Server = "10.9.9.9";
  ds->Port = "2106";
  QVariant v;
  // The bad column fails on the server: the call returns false instead of throwing, and only one
  // box appears.
  EXPECT_FALSE(LookupValue(s.zdm().client_connection, ds, "select NOSUCHCOLUMN from ML_USR", "X", v));
  EXPECT_EQ(boxes.texts.size(), 1);  // the request handler's box only
  EXPECT_EQ(ds->Port, "2106");
  EXPECT_EQ(ds->Server, "10.9.9.9");
  EXPECT_EQ(ds->ClientConnection.data(), &other);

  // Server gone: the connection error is shown, not thrown.
  TdbOClientConnection dead;
  // The endpoint gets the real secret and certificate, so reaching the server is the only step
  // that fails.
  dead.setEndpoint("127.0.0.1", "1");
  dead.Secret = s.server().db().secret();
  dead.Certificate = s.server().db().certificate();
  EXPECT_FALSE(LookupValue(&dead, ds, "select USERID from ML_USR", "USERID", v));
  ASSERT_EQ(boxes.texts.size(), 2);
  EXPECT_EQ(boxes.texts[1], "错误:链接数据库失败,可能是服务器程序没有打开!");
}

TEST(Lookups, CheckKeyValueMessages) {
  KvTestSession s;
  Boxes boxes;
  TdbOClientConnection* c = s.zdm().client_connection;
  TdbOClientDataset* ds = s.zdm().cds_query2;
  const QString sql = "select USERID from ML_USR where USERID='ADMIN'";
  const QString none = "select USERID from ML_USR where 1=2";
  const QString bad = "select USERID from NOSUCHTABLE";
  struct Case {
    QString sql, value, field;
    bool mustExist;
    QString error;
  };
  // mustExist true requires a row whose key field equals the value, and false requires that no
  // such row exist. A failed query counts as no row. When a field name is given, it appears in the
  // message.
  const Case cases[] = {
      {sql, "ADMIN", "USERID", true, ""},
      {sql, "ADMIN", "USERID", false, "Input Field: 'USERID' value already exists, try again!"},
      {sql, "ADMIN", "", false, "Input value already exists, try again!"},
      {sql, "OTHER", "", true, "Input value not found, try again!"},  // a row, but another value
      {none, "ADMIN", "USERID", true, "Input Field: 'USERID' value not found, try again!"},
      {none, "ADMIN", "USERID", false, ""},
      {bad, "ADMIN", "", true, "Input value not found, try again!"},
      {bad, "ADMIN", "", false, ""},
  };
  for (const Case& k : cases) {
    // field stays empty when nothing is thrown; the check below runs only for cases that expect an
    // error.
    QString field;
    try {
      CheckKeyValue(c, ds, k.sql, "USERID", k.value, k.field, k.mustExist);
    } catch (const UserError& e) {
      EXPECT_EQ(e.text(), k.error) << k.sql.toStdString();
      field = e.field();
    }
    if (!k.error.isEmpty()) EXPECT_EQ(field, k.field) << "the field to focus travels with the error";
  }
  // Numbers compare as numbers.
  EXPECT_NO_THROW(CheckKeyValue(c, ds, "select LEVELNO from ML_USR where USERID='ADMIN'", "LEVELNO", "90", "", true));
}

TEST(Lookups, CurrencyRates) {
  KvTestSession s;
  // USD has rates on two days: a date between them takes the earlier rate, a date before both
  // gives 0, and CNY gives 1.
  s.exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('USD', '03/01/2011', 6.5)");
  s.exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('USD', '03/10/2011', 6.6)");
  EXPECT_DOUBLE_EQ(GetCurrencyRate("CNY", QDate(2011, 3, 5)), 1.0);
  EXPECT_DOUBLE_EQ(GetCurrencyRate("USD", QDate(2011, 3, 5)), 6.5);
  EXPECT_DOUBLE_EQ(GetCurrencyRate("USD", QDate(2011, 3, 10)), 6.6);
  EXPECT_DOUBLE_EQ(GetCurrencyRate("USD", QDate(2011, 2, 28)), 0.0);
}

TEST(Lookups, PeriodStatusByDay) {
  KvTestSession s;
  //                      day: 1234567...
  s.exec(
      "insert into ML_PERIOD (TRANYEAR, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) values "
      "('201103', 'CCCCOCCCCCCCCCCCCCCCCCCCCCCCCCCC', 'OOOOCOOOOOOOOOOOOOOOOOOOOOOOOOOO')");
  // The status strings hold one letter per day of the month, with O meaning open. Days past the
  // end of a short string count as closed, as do a null status, an unknown kind and a month with
  // no row.
  s.exec("insert into ML_PERIOD (TRANYEAR, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) values ('201104', 'OOO', null)");
  struct Case {
    const char* kind;
    QDate date;
    bool open;
  };
  const Case cases[] = {
      {"T", QDate(2011, 3, 5), true},  {"T", QDate(2011, 3, 4), false}, {"A", QDate(2011, 3, 5), false},
      {"A", QDate(2011, 3, 4), true},  {"X", QDate(2011, 3, 5), false}, {"T", QDate(2011, 5, 1), false},
      {"T", QDate(2011, 4, 3), true},  {"T", QDate(2011, 4, 4), false},  // past the end of a short status
      {"A", QDate(2011, 4, 1), false},
  };
  // T reads the trading status column and A reads the account status column.
  for (const Case& c : cases)
    EXPECT_EQ(IsPeriodOpen(c.kind, c.date), c.open) << c.kind << " " << c.date.toString().toStdString();
}

TEST(Lookups, RightsAndVisiblePrograms) {
  KvTestSession s;
  // A user with full rights gets twelve Y flags and the function names in order, a program with no
  // rights row gives twelve N flags, and SUPERVISOR sees every program as *.
  const UserRights sup = GetUserRights("ZPASS", "SUPERVISOR");
  EXPECT_EQ(sup.rights, "YYYYYYYYYYYY");
  EXPECT_TRUE(sup.functions.startsWith("帮助,新增,修改")) << sup.functions.toStdString();
  EXPECT_EQ(GetUserRights("NOPGM", "ADMIN").rights, "NNNNNNNNNNNN");
  EXPECT_EQ(GetUserDisplayPrograms("SUPERVISOR"), "*");
  EXPECT_TRUE(GetUserDisplayPrograms("ADMIN").contains("ZPASS"));
}

TEST(Lookups, InUseAndCatalogueChecks) {
  KvTestSession s;
  Boxes boxes;
  // The quoted name yields a plain false with no box.
  EXPECT_TRUE(IsItemInUse("ML_USR", "USERID", "ADMIN"));
  EXPECT_FALSE(IsItemInUse("ML_USR", "USERID", "O'NOBODY"));
  EXPECT_TRUE(TableExists("ML_PGM", true));
  EXPECT_TRUE(ProcedureExists("SP_GETNEWDOCNO", true));
  EXPECT_TRUE(boxes.texts.isEmpty());
  // The last argument controls only whether a missing object is reported: with true, each missing
  // table, procedure or function shows one box of kind 4.
  EXPECT_FALSE(TableExists("NOPE", false));
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_FALSE(TableExists("NOPE", true));
  EXPECT_FALSE(ProcedureExists("SP_NOPE", true));
  EXPECT_FALSE(FunctionExists("UDF_NOPE", true));
  EXPECT_EQ(boxes.texts, QStringList({"Table: NOPE is missing!", "Stored Procedure: SP_NOPE is missing!",
                                      "UDF: UDF_NOPE is missing!"}));
  EXPECT_EQ(boxes.kinds, QList<int>({4, 4, 4}));
}

TEST(Lookups, DocumentPrefixesInColumnOrder) {
  KvTestSession s;
  // The prefixes come back in column-number order with empty ones skipped, and the list is cleared
  // before filling, so an unknown document leaves it empty.
  s.exec("update ML_DOC set PREFIXID30 = 'ZZ', PREFIXID4 = '' where DOCID = 'VODTL'");
  QStringList list{"stale"};
  GetDocPrefixes("VODTL", list);
  EXPECT_EQ(list, QStringList({"JV", "BI", "BO", "TO", "ZZ"}));
  GetDocPrefixes("NOSUCH", list);
  EXPECT_TRUE(list.isEmpty());
}

TEST(Lookups, ExeVersionCheck) {
  KvTestSession s;
  Boxes boxes;
  QString result = "OK";
  CheckExeVersion(s.zdm().client_connection, "VersionNo", result);  // the database was made by this build
  EXPECT_EQ(result, "OK");
  EXPECT_TRUE(boxes.texts.isEmpty());

  // Each version mismatch gives ERROR and one box, written in Chinese by default and in English
  // once SessionLanguage is E.
  s.global().setCompVersionNo("0.9.1");
  CheckExeVersion(s.zdm().client_connection, "VersionNo", result);
  EXPECT_EQ(result, "ERROR");
  s.m1().SessionLanguage = "E";
  result.clear();
  s.global().setCompVersionNo("");
  s.exec("update SETUP set VERSIONNO = 'x.y'");
  CheckExeVersion(s.zdm().client_connection, "VersionNo", result);
  EXPECT_EQ(result, "ERROR");
  EXPECT_EQ(boxes.texts, QStringList({"版本错误:请到管理员处获得版本:0.9.1 的程序!",
                                      "Exe Version Error: pls. get Version x.y from Administrator!"}));
}

// ---- Remarks --------------------------------------------------------------------------

TEST(Remarks, CopyWithTheProcedureAndOnTheClient) {
  KvTestSession s;
  // The copy is stamped with the session's user (the database's stamps),
  // not the original's nor whatever user the client names.
  s.global().setUserCode("ADMIN");
  s.ownerExec(
      "insert into ML_REMARK2 (REMARKID, DESCRIPTION, CONTENTWIDTH, REMARKCONTENT, LINELIMIT, REMARKFONTNAME, "
      "REMARKFONTSIZE, FIRSTSTAFF, LASTSTAFF) values ('R1', 'Terms', 80, 'Line one''s text', 5, 'SimSun', 9, "
      "'OLDHAND', 'OLDHAND')");
  // Joins the copied columns with bars, so one scalar compares them all; REMARKCONTENT is cast to
  // varchar so it can be concatenated.
  const QString content =
      "select DESCRIPTION || '|' || CONTENTWIDTH || '|' || cast(REMARKCONTENT as varchar(200)) || '|' || LINELIMIT || "
      "'|' || REMARKFONTNAME || '|' || REMARKFONTSIZE || '|' || FIRSTSTAFF || '|' || LASTSTAFF "
      "from ML_REMARK2 where REMARKID = ";
  const QString expected = "Terms|80|Line one's text|5|SimSun|9|SUPERVISOR|SUPERVISOR";

  const QString viaProcedure = CopyRemark("R1");
  ASSERT_FALSE(viaProcedure.isEmpty());
  EXPECT_EQ(s.scalar(content + "'" + viaProcedure + "'").toString().toStdString(), expected.toStdString());
  EXPECT_EQ(CopyRemark("NONE"), "");

  // Dropping the procedure makes CopyRemark copy on the client; that copy must match the
  // procedure's copy field for field under a new id, and it must set both update stamps.
  s.exec("drop procedure SP_ZCOPYREMARK");
  const QString onClient = CopyRemark("R1");
  ASSERT_FALSE(onClient.isEmpty());
  EXPECT_NE(onClient, viaProcedure);
  EXPECT_EQ(s.scalar(content + "'" + onClient + "'").toString().toStdString(), expected.toStdString());
  EXPECT_EQ(s.scalar("select count(*) from ML_REMARK2 where REMARKID = '" + onClient +
                     "' and FIRSTUPDATE is not null and LASTUPDATE is not null")
                .toInt(),
            1);
  EXPECT_EQ(CopyRemark("NO'NE"), "");
  // Three rows: the source and the two copies, because the missing id and the quoted id add
  // nothing.
  EXPECT_EQ(s.scalar("select count(*) from ML_REMARK2").toInt(), 3);
}

// ---- Ledger lookups --------------------------------------------------------------------

TEST(Ledger, ExistenceLookupsAndDueDates) {
  KvTestSession s;
  // The ledger masters the lookups read.
  s.exec("create table CUSTM (CUSTOMERID varchar(10) not null primary key, STATUS varchar(1))");
  s.exec("create table VENDM (VENDORID varchar(10) not null primary key, STATUS varchar(1))");
  s.exec(
      "create table PTERMM (TERMID varchar(10) not null primary key, METHODTYPE varchar(1), CUTOFFDAY smallint, "
      "CREDITDAY smallint, CREDITTYPE varchar(1))");
  s.exec("create table CUSTTYPE (TYPEID varchar(10) not null primary key, ARACCOUNTNO varchar(10))");
  s.exec("create table VENDTYPE (TYPEID varchar(10) not null primary key, APACCOUNTNO varchar(10))");
  // Account 1002 has status X, so the extra condition STATUS='O' leaves it out.
  s.exec("insert into ACCM (ACCOUNTNO, STATUS) values ('1001', 'O')");
  s.exec("insert into ACCM (ACCOUNTNO, STATUS) values ('1002', 'X')");
  // The customer id contains a quote, so CustomerExists must escape it to find the row.
  s.exec("insert into CUSTM values ('C''1', 'O')");
  s.exec("insert into VENDM values ('V1', 'O')");
  s.exec("insert into PTERMM values ('COD30', 'C', 0, 30, 'D')");
  s.exec("insert into PTERMM values ('EOM10', 'M', 25, 10, 'D')");
  s.exec("insert into CUSTTYPE values ('T1', '1130')");
  s.exec("insert into VENDTYPE values ('T1', '2120')");

  EXPECT_TRUE(AccountExists("1001"));
  EXPECT_TRUE(AccountExists("1001", "STATUS='O'"));
  EXPECT_FALSE(AccountExists("1002", "STATUS='O'"));
  EXPECT_FALSE(AccountExists("9999"));
  EXPECT_TRUE(CustomerExists("C'1"));
  EXPECT_FALSE(CustomerExists("V1"));
  EXPECT_TRUE(VendorExists("V1"));
  EXPECT_TRUE(TermExists("COD30"));
  EXPECT_TRUE(CurrencyExists("CNY"));
  EXPECT_FALSE(CurrencyExists("USD"));
  // An account counts as a type account when a customer type names it as the AR account or a
  // vendor type names it as the AP account.
  EXPECT_TRUE(IsTypeAccount("1130"));
  EXPECT_TRUE(IsTypeAccount("2120"));
  EXPECT_FALSE(IsTypeAccount("1001"));

  // GetDueDate reads the term from PTERMM and gives the same dates as the DueDates cases; an
  // unknown term gives an invalid date.
  EXPECT_EQ(GetDueDate("COD30", QDate(2011, 5, 15)), QDate(2011, 6, 14));
  EXPECT_EQ(GetDueDate("EOM10", QDate(2011, 5, 26)), QDate(2011, 7, 10));
  EXPECT_FALSE(GetDueDate("NONE", QDate(2011, 5, 26)).isValid());
}
