/*
 * Table-driven checks of the number, date, version and text helpers. Rounding and the amount
 * tolerances cover binary floating-point noise, and month arithmetic covers short months and leap
 * years. The text helpers cover padding, splitting, list joining, open ranges and case numbers,
 * whose bad input raises UserError. The last case switches developer mode through an environment
 * variable and through a client info file under KELVORA_HOME, restoring both variables on exit.
 */
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "CommonPgm/zsub_util.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace zsub;

TEST(RoundTo, HalvesGoAwayFromZeroDespiteBinaryNoise) {
  struct Case {
    int decimals;
    double value;
    double expected;
  };
  // Each case gives the places to keep, the input and the exact double expected. They include
  // negatives, a carry into the integer part, zero places, and amounts near 1e12 where a double
  // still holds the cents.
  const Case cases[] = {
      {2, 2.675, 2.68},      // stored as 2.67499999...
      {2, -2.675, -2.68},
      {2, 1.005, 1.01},
      {2, 3 * 0.895, 2.69},  // product lands just below the half
      {2, 2.6749999, 2.67},  // a real shortfall is not rounded up
      {2, 0.005, 0.01},
      {2, 0.0049, 0.0},
      {2, 0.000000001, 0.0},
      {2, 1234567.895, 1234567.9},
      {2, 99.995, 100.0},    // carry into the integer part
      {0, 2.5, 3.0},
      {0, -0.5, -1.0},
      {3, 1.0005, 1.001},
      {4, 0.00005, 0.0001},
      {2, 7.0, 7.0},
      {2, 0.0049999995, 0.01},               // within the bias of the half
      {2, 1e12 + 0.005, 1000000000000.01},  // large amounts keep their cents
      {2, -1e12 - 0.005, -1000000000000.01},
      {2, 123456789012.345, 123456789012.35},
  };
  for (const Case& c : cases) {
    // Exact equality: the result is the double a user's literal would give.
    EXPECT_EQ(RoundTo(c.decimals, c.value), c.expected)
        << "RoundTo(" << c.decimals << ", " << c.value << ")";
  }
  EXPECT_FALSE(std::signbit(RoundTo(2, -0.001)));  // no "-0.00" on screen
}

TEST(Tolerances, AmountBoundaries) {
  // The zero-amount margin lies between 0.0089 and 0.0091. The sign checks use a smaller margin
  // between 0.00009 and 0.0002, so -0.00009 is still not negative while 0.00009 is not yet
  // positive.
  EXPECT_TRUE(IsZeroAmount(0.0089));
  EXPECT_TRUE(IsZeroAmount(-0.0089));
  EXPECT_FALSE(IsZeroAmount(0.0091));
  EXPECT_TRUE(IsNotNegative(-0.00009));
  EXPECT_FALSE(IsNotNegative(-0.0002));
  EXPECT_TRUE(IsPositive(0.0002));
  EXPECT_FALSE(IsPositive(0.00009));
  // 96 pixels make one inch, so 96 px is 25.4 mm. 100 px is 100 / 96 × 25.4 = 26.458..., expected
  // as 26.46.
  EXPECT_EQ(PixelsToMm(96), 25.4);
  EXPECT_EQ(PixelsToMm(100), 26.46);
}

TEST(Dates, MonthArithmetic) {
  // The day is kept when the target month has it and otherwise clamped to that month's last day.
  // 31 January plus one month is 29 February in leap year 2012 but 28 February in 2011. Negative
  // counts go back across years, and the date-time form keeps its time of day.
  EXPECT_EQ(IncMonths(QDate(2012, 1, 31), 1), QDate(2012, 2, 29));
  EXPECT_EQ(IncMonths(QDate(2011, 1, 31), 1), QDate(2011, 2, 28));
  EXPECT_EQ(IncMonths(QDate(2011, 11, 15), 3), QDate(2012, 2, 15));
  EXPECT_EQ(IncMonths(QDate(2012, 3, 31), -13), QDate(2011, 2, 28));
  const QDateTime dt(QDate(2012, 1, 31), QTime(14, 30, 5));
  EXPECT_EQ(IncMonths(dt, 1), QDateTime(QDate(2012, 2, 29), QTime(14, 30, 5)));

  // The end-of-month helpers give the last day of the same, the previous or the next month,
  // including across year ends and into a leap February.
  EXPECT_EQ(EndOfMonth(QDate(2012, 2, 10)), QDate(2012, 2, 29));
  EXPECT_EQ(EndOfMonth(QDate(2011, 12, 1)), QDate(2011, 12, 31));
  EXPECT_EQ(EndOfPrevMonth(QDate(2012, 1, 15)), QDate(2011, 12, 31));
  EXPECT_EQ(EndOfNextMonth(QDate(2011, 12, 31)), QDate(2012, 1, 31));
  EXPECT_EQ(EndOfNextMonth(QDate(2012, 1, 31)), QDate(2012, 2, 29));
}

TEST(Dates, FiscalPeriodToCalendarMonth) {
  struct Case {
    int year, period, start;
    YearMonth expected;
  };
  // Period 1 is the start month. With start 4, period 10 is month 4 + 9 = 13, which is January of
  // the next year. With start 12, period 2 is likewise January of the next year, and start 0
  // leaves the calendar month as it is.
  const Case cases[] = {
      {2011, 10, 4, {2012, 1}},
      {2011, 9, 4, {2011, 12}},
      {2011, 1, 4, {2011, 4}},
      {2011, 12, 1, {2011, 12}},
      {2011, 1, 12, {2011, 12}},
      {2011, 2, 12, {2012, 1}},
      {2011, 1, 0, {2011, 1}},  // company without a fiscal start month
  };
  for (const Case& c : cases)
    EXPECT_EQ(FiscalToCalendar(c.year, c.period, c.start), c.expected)
        << c.year << "/" << c.period << " start " << c.start;
}

TEST(Dates, EnglishAndChineseTexts) {
  const std::pair<int, const char*> suffixes[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},
                                                  {11, "th"}, {12, "th"}, {13, "th"}, {21, "st"},
                                                  {22, "nd"}, {23, "rd"}, {31, "st"}, {111, "th"}};
  // 11, 12, 13 and 111 take th; otherwise the last digit picks st, nd or rd.
  for (const auto& [n, s] : suffixes) EXPECT_EQ(OrdinalSuffix(n), QString(s)) << n;

  // Month 6 comes back abbreviated while 9 and 1 are spelled out in full; 0 and 13 give ZZZ.
  EXPECT_EQ(MonthName(6), "Jun");
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(MonthName(0), "ZZZ");
  EXPECT_EQ(MonthName(13), "ZZZ");
  EXPECT_EQ(FormatEnglishDate(QDate(2011, 1, 1)), "1st January 2011");
  EXPECT_EQ(FormatEnglishDate(QDate(2011, 6, 23)), "23rd Jun 2011");
  EXPECT_EQ(FormatChineseDate(QDate(2011, 1, 5)), QStringLiteral("2011年1月5日"));
  EXPECT_EQ(FormatChineseDate(QDate(2011, 12, 25)), QStringLiteral("2011年12月25日"));
  // An invalid date formats as an empty string.
  EXPECT_TRUE(FormatEnglishDate(QDate()).isEmpty());
}

TEST(Dates, DelayWaits) {
  QElapsedTimer t;
  t.start();
  // The argument is in seconds. The check allows 45 ms, not 50, to leave room for timer
  // granularity.
  Delay(0.05);
  EXPECT_GE(t.elapsed(), 45);
}

TEST(Versions, NumberAndComparison) {
  EXPECT_EQ(VersionNumber(""), 0);
  EXPECT_EQ(VersionNumber("1.0.0.11"), 10011);
  EXPECT_EQ(VersionNumber("1.0.0"), 10000);
  EXPECT_EQ(VersionNumber("1.2.3.4.5"), 12305);  // the fourth part adds nothing
  // A non-numeric or empty part makes the whole text invalid, giving no value rather than 0; only
  // an empty string gives 0.
  EXPECT_EQ(VersionNumber("1.a.0"), std::nullopt);
  EXPECT_EQ(VersionNumber("1..0"), std::nullopt);

  // Surrounding blanks are ignored, and missing trailing parts match zeros.
  EXPECT_TRUE(SameVersion("1.0.0", "1.0.0.0"));
  EXPECT_TRUE(SameVersion("1.0.0", " 1.0 "));
  EXPECT_FALSE(SameVersion("1.0.0", "1.0.1"));
  EXPECT_FALSE(SameVersion("1.10.0", "2.0.0"));  // their numbers meet, the versions do not
  EXPECT_FALSE(SameVersion("1.0.0", "abc"));
  EXPECT_FALSE(SameVersion("1.0.0", ""));
  // Parts are compared as numbers, so 1.2 comes before 1.10.
  EXPECT_EQ(CompareVersions("1.2", "1.10"), -1);

  // The program's own version must parse, and both display texts are built from it.
  EXPECT_FALSE(ProgramVersion().isEmpty());
  EXPECT_TRUE(VersionNumber(ProgramVersion()).has_value());
  EXPECT_EQ(GetExeVersion(), "Ver: " + ProgramVersion());
  EXPECT_TRUE(GetExeVersionText().text.startsWith("Version: " + ProgramVersion() + " on "));
}

TEST(Text, SmallHelpers) {
  EXPECT_EQ(RightStr("ABCDEF", 2), "EF");
  EXPECT_EQ(RightStr("AB", 5), "AB");
  // PadNumber(7, 2) comes out as 07 after ZeroPad, and a number wider than the width is returned
  // whole.
  EXPECT_EQ(ZeroPad(PadNumber(7, 2)), "07");
  EXPECT_EQ(PadNumber(123, 2), "123");
  EXPECT_EQ(ZeroPad(" 1 2"), "01 2");  // only the leading blanks
  EXPECT_EQ(YesNo(true), "Y");
  EXPECT_EQ(YesNo(false), "N");
  // Rights are a Y/N string counted from position 1. Positions 2 and 12 hold Y and position 1
  // holds N; 0 and a position past the end give false.
  EXPECT_TRUE(HasRight("NYNNNNNNNNNY", 2));
  EXPECT_TRUE(HasRight("NYNNNNNNNNNY", 12));
  EXPECT_FALSE(HasRight("NYNNNNNNNNNY", 1));
  EXPECT_FALSE(HasRight("NY", 0));
  EXPECT_FALSE(HasRight("NY", 3));
}

TEST(Text, SplitAt) {
  // The text is trimmed and split at the first separator only. Without a separator the second part
  // is empty, and blank text gives two empty parts.
  EXPECT_EQ(SplitAt("  AB-12  ", u'-'), std::make_pair(QString("AB"), QString("12")));
  EXPECT_EQ(SplitAt("AB-12-3", u'-'), std::make_pair(QString("AB"), QString("12-3")));
  EXPECT_EQ(SplitAt(" AB ", u'-'), std::make_pair(QString("AB"), QString()));
  EXPECT_EQ(SplitAt("   ", u'-'), std::make_pair(QString(), QString()));
}

TEST(Text, ListsAndRanges) {
  // SplitList keeps empty and blank-padded items. JoinList drops the leading empty items but keeps
  // the empty one between a and b.
  EXPECT_EQ(SplitList(""), QStringList{""});
  EXPECT_EQ(SplitList("a, b,,c,"), (QStringList{"a", " b", "", "c", ""}));
  EXPECT_EQ(JoinList({"", "", "a", "", "b"}), "a,,b");
  EXPECT_EQ(JoinList({}), "");
  EXPECT_EQ(JoinList(SplitList("x,y")), "x,y");

  // An empty upper bound takes the lower one. With both empty, the lower stays empty and the upper
  // is set to a value that sorts above the text compared.
  EXPECT_EQ(RangeBounds("A", "C"), std::make_pair(QString("A"), QString("C")));
  EXPECT_EQ(RangeBounds("A", ""), std::make_pair(QString("A"), QString("A")));
  const auto all = RangeBounds("", "");
  EXPECT_TRUE(all.first.isEmpty());
  // The open top must sit above Chinese text, the usual content of names.
  EXPECT_GT(QString::compare(all.second, QStringLiteral("张三")), 0);

  // ZPGMDTL needs no filter. ZMSGDTL matches sender or receiver, with the quote in the user ID
  // doubled for SQL.
  EXPECT_TRUE(UserMessageFilter("ZPGMDTL", "ADMIN").isEmpty());
  EXPECT_EQ(UserMessageFilter("ZMSGDTL", "O'NEIL"),
            "(SendFromUserID='O''NEIL' or SendToUserID='O''NEIL')");
}

TEST(Text, CaseNumberRange) {
  using P = std::pair<QString, QString>;
  // Each side is number/year and only the number is returned. An empty From becomes 0; an empty To
  // becomes 2147483647 when From is also empty, and otherwise copies From's number.
  EXPECT_EQ(ParseCaseNoRange("", ""), P("0", "2147483647"));
  EXPECT_EQ(ParseCaseNoRange(" 12/2010 ", ""), P("12", "12"));
  EXPECT_EQ(ParseCaseNoRange("12/2010", "30/2011"), P("12", "30"));
  EXPECT_EQ(ParseCaseNoRange("", "30/2011"), P("0", "30"));
  // No slash, a non-numeric or empty number, and a number above the 32-bit limit all raise the
  // same UserError.
  for (const char* bad : {"12", "AB/2010", "/2010", "99999999999/2010"}) {
    try {
      ParseCaseNoRange(bad, "");
      ADD_FAILURE() << bad << " was accepted";
    } catch (const UserError& e) {
      EXPECT_EQ(e.text(), "Case No. is Error!");
    }
  }
  // A bad To text throws as well.
  EXPECT_THROW(ParseCaseNoRange("1/2010", "x"), UserError);
}

TEST(RangeChecks, TextAndDate) {
  // Ascending or equal bounds pass, as does a range with one side empty. The flag decides whether
  // two empty bounds pass, and a reversed range fails even with the flag set.
  EXPECT_TRUE(IsValidRange("A", "B", false));
  EXPECT_TRUE(IsValidRange("A", "", false));
  EXPECT_TRUE(IsValidRange("", "B", false));
  EXPECT_FALSE(IsValidRange("", "", false));
  EXPECT_TRUE(IsValidRange("", "", true));
  EXPECT_FALSE(IsValidRange("B", "A", true));
  EXPECT_TRUE(IsValidRange("A", "A", false));

  EXPECT_TRUE(IsValidDateRange(QDate(2011, 1, 1), QDate(2011, 1, 1)));
  EXPECT_FALSE(IsValidDateRange(QDate(2011, 1, 2), QDate(2011, 1, 1)));
  // An empty To date leaves the range open at the top.
  EXPECT_TRUE(IsValidDateRange(QDate(2011, 1, 2), QDate()));
}

TEST(DeveloperMode, EnvironmentOrClientInfoFile) {
  // Each switch is restored, whatever the outcome.
  struct Env {
    const char* name;
    QByteArray old;
    // qgetenv gives a null array for an unset variable, so the destructor can tell unset from
    // set-to-empty.
    explicit Env(const char* n) : name(n), old(qgetenv(n)) {}
    ~Env() { old.isNull() ? qunsetenv(name) : qputenv(name, old); }
  } dev("KELVORA_DEVELOPER"), home("KELVORA_HOME");
  QTemporaryDir dir;
  qputenv("KELVORA_HOME", dir.path().toUtf8());

  qputenv("KELVORA_DEVELOPER", "1");
  EXPECT_TRUE(IsDeveloperMode());
  qputenv("KELVORA_DEVELOPER", "0");
  EXPECT_FALSE(IsDeveloperMode());
  // Even with KELVORA_DEVELOPER at 0, DEVELOPER set to y in kvclientinfo.ini under KELVORA_HOME
  // turns developer mode on, so a lower-case y counts.
  ASSERT_TRUE(WriteIniValue(dir.filePath("kvclientinfo.ini"), "SYS", "DEVELOPER", "y"));
  EXPECT_TRUE(IsDeveloperMode());
  ASSERT_TRUE(WriteIniValue(dir.filePath("kvclientinfo.ini"), "SYS", "DEVELOPER", "N"));
  EXPECT_FALSE(IsDeveloperMode());
}
