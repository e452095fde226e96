/*
 * Pins down how kvmoney turns values into text. Amounts get two decimals and thousands separators.
 * Quantities get up to four decimals with trailing zeros dropped. Neither shows a negative zero.
 * The tests also check the amount and quantity tolerances, the display rule for each field kind,
 * and how the server's type names map to field kinds.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "CommonPgm/kvfieldkind.h"
#include "CommonPgm/kvmoney.h"

using namespace kvmoney;

TEST(Money, AmountsAndQuantitiesAsText) {
  struct Case {
    double value;
    const char* amount;
    const char* quantity;
  } cases[] = {
      {0.1 + 0.2, "0.30", "0.3"},
      {1234567.005, "1,234,567.01", "1,234,567.005"},
      {2.675, "2.68", "2.675"},  // stored just below the half
      {-2.675, "-2.68", "-2.675"},
      {-0.001, "0.00", "-0.001"},
      {-0.00001, "0.00", "0"},  // never "-0"
      {999.995, "1,000.00", "999.995"},
      {100, "100.00", "100"},
      {-1234.5, "-1,234.50", "-1,234.5"},
      {123.45678, "123.46", "123.4568"},
      {1e12 + 0.005, "1,000,000,000,000.01", "1,000,000,000,000.005"},
  };
  for (const Case& c : cases) {
    // 2.675 is stored just under the half, yet it formats as 2.68, and 999.995 rolls over to
    // 1,000.00, so amount rounding does not follow the binary value alone.
    EXPECT_EQ(FormatAmount(c.value), c.amount) << c.value;
    EXPECT_EQ(FormatQuantity(c.value), c.quantity) << c.value;
  }
}

TEST(Money, Tolerances) {
  EXPECT_TRUE(SameAmount(0.1 + 0.2, 0.3));
  // A difference of 0.0089 matches and one of 0.0091 does not, which puts the amount tolerance
  // between the two; the quantity tolerance lies between 0.0000998 and 0.0001.
  EXPECT_TRUE(SameAmount(10.0, 10.0089));
  EXPECT_FALSE(SameAmount(10.0, 10.0091));
  EXPECT_TRUE(SameQuantity(1.0, 1.0000998));
  EXPECT_FALSE(SameQuantity(1.0, 1.0001));
}

TEST(Money, DisplayByKind) {
  struct Case {
    KvFieldKind kind;
    QVariant value;
    const char* text;
  } cases[] = {
      {KvFieldKind::Float, 0.1 + 0.2, "0.30"},
      {KvFieldKind::Money, 1234567.005, "1,234,567.01"},
      {KvFieldKind::Quantity, 1.23456, "1.2346"},
      {KvFieldKind::Integer, qint64(9007199254740993LL), "9007199254740993"},
      {KvFieldKind::String, 0.1 + 0.2, "0.30000000000000004"},  // a number in a text column stays exact
      {KvFieldKind::Float, QVariant(), ""},
      {KvFieldKind::Date, QDate(2024, 2, 29), "2024/02/29"},
      {KvFieldKind::DateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024/02/29"},
      {KvFieldKind::DateTime, QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)), "2024/02/29 13:05:09"},
      {KvFieldKind::Time, QTime(13, 5, 9), "13:05:09"},
      {KvFieldKind::Boolean, true, "True"},
      {KvFieldKind::Blob, QByteArray("x"), "(BLOB)"},
  };
  // A number in a String column keeps full double precision, a null value shows as empty, and a
  // DateTime at midnight drops its time part.
  for (const Case& c : cases) EXPECT_EQ(FormatForKind(c.kind, c.value), c.text) << c.text;
}

TEST(FieldKind, FromTheServersTypeNames) {
  struct Case {
    const char* type;
    KvFieldKind kind;
  } cases[] = {
      {"ftString", KvFieldKind::String},  {"ftmemo", KvFieldKind::Memo},        {"ftsmallint", KvFieldKind::Integer},
      {"ftinteger", KvFieldKind::Integer}, {"FTLARGEINT", KvFieldKind::Integer}, {"ftfloat", KvFieldKind::Float},
      {"ftbcd", KvFieldKind::Money},       {"ftcurrency", KvFieldKind::Money},   {"ftdate", KvFieldKind::Date},
      {"fttime", KvFieldKind::Time},       {"ftdatetime", KvFieldKind::DateTime}, {"ftboolean", KvFieldKind::Boolean},
      {"ftblob", KvFieldKind::Blob},       {"", KvFieldKind::Other},             {"ftnothing", KvFieldKind::Other},
  };
  // Type names match regardless of case, and an empty or unknown name falls back to Other.
  for (const Case& c : cases) EXPECT_EQ(ParseFieldKind(c.type), c.kind) << c.type;
}
