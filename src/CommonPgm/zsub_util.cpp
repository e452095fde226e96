/*
 * Implements the stateless helpers declared in zsub_util.h: amount tolerances, month-end and
 * fiscal-period arithmetic, English and Chinese date text, dotted-version parsing, text padding
 * and splitting, case-number ranges and range checks. Two anonymous-namespace parsers do the real
 * work for others: VersionParts feeds VersionNumber and CompareVersions (and through it
 * SameVersion), and CaseNumberPart feeds ParseCaseNoRange. Only Delay touches the event loop,
 * IsDeveloperMode reads the environment and an ini file, and GetExeVersionText reads the
 * executable's file time. Bad input gives an empty value, nullopt or a default, except a bad case
 * number, which throws UserError.
 */
#include "CommonPgm/zsub_util.h"

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "shell/kvpaths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#ifndef KV_VERSION
// When the build passes no KV_VERSION, ProgramVersion and both version texts report "0.0.0".
#define KV_VERSION "0.0.0"
#endif

namespace zsub {

// ---- Numbers ---------------------------------------------------------------

bool IsZeroAmount(double value) { return std::fabs(value) < 0.009; }
// A tiny negative such as -0.00005 still counts as not negative.
bool IsNotNegative(double value) { return value > -0.0001; }
bool IsPositive(double value) { return value > 0.0001; }

// 96 pixels make one inch of 25.4 mm, so 100 pixels give 26.458... and are rounded to two
// decimals.
double PixelsToMm(double pixels) { return RoundTo(2, pixels / 96.0 * 25.4); }

// ---- Dates -----------------------------------------------------------------

QDate IncMonths(const QDate& date, int months) { return date.addMonths(months); }

QDateTime IncMonths(const QDateTime& dateTime, int months) {
  return dateTime.addMonths(months);
}

// Going through day 1 avoids clamping: 2024-02-15 becomes 2024-02-01, then 2024-03-01, then
// 2024-02-29.
QDate EndOfMonth(const QDate& date) {
  if (!date.isValid()) return {};
  return QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
}

// The day before the first of the month: 2024-03-10 gives 2024-02-29.
QDate EndOfPrevMonth(const QDate& date) {
  if (!date.isValid()) return {};
  return QDate(date.year(), date.month(), 1).addDays(-1);
}

// 2024-01-31 becomes 2024-01-01, then 2024-03-01, then 2024-02-29.
QDate EndOfNextMonth(const QDate& date) {
  if (!date.isValid()) return {};
  return QDate(date.year(), date.month(), 1).addMonths(2).addDays(-1);
}

int YearOf(const QDate& date) { return date.year(); }
int MonthOf(const QDate& date) { return date.month(); }
int DayOf(const QDate& date) { return date.day(); }

YearMonth FiscalToCalendar(int fiscalYear, int period, int fiscalStartMonth) {
  if (fiscalStartMonth < 1 || fiscalStartMonth > 12) fiscalStartMonth = 1;
  // Zero-based month count from January of the fiscal year; floor division
  // keeps odd periods (0, 13, ...) on the right calendar month.
  const int index = period + fiscalStartMonth - 2;
  int years = index / 12;
  int month = index % 12;
  // C++ division truncates toward zero, so a negative index is corrected here. Period 0 with start
  // 1 gives index -1, month -1 becomes 11 and the year drops by one, so the result is December of
  // the previous year. Period 10 with start 4 gives index 12, which is January of the next year.
  if (month < 0) {
    month += 12;
    --years;
  }
  return {fiscalYear + years, month + 1};
}

QString MonthName(int month) {
  static const char* const names[] = {"January", "February", "March",     "April",
                                      "May",     "Jun",      "July",      "August",
                                      "September", "October", "November", "December"};
  if (month < 1 || month > 12) return QStringLiteral("ZZZ");
  return QString::fromLatin1(names[month - 1]);
}

QString OrdinalSuffix(int number) {
  // The sign is ignored, so -1 gives "st".
  const int n = std::abs(number);
  // 11th to 13th, also in 111th, 212th...
  if (n % 100 >= 11 && n % 100 <= 13) return QStringLiteral("th");
  // 22 gives "nd" and 101 gives "st", because the 11 to 13 test above only catches the last two
  // digits 11, 12 and 13.
  switch (n % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
  }
}

QString FormatEnglishDate(const QDate& date) {
  if (!date.isValid()) return {};
  // 2011-01-05 gives "5th January 2011", with no zero padding of the day.
  return QString::number(date.day()) + OrdinalSuffix(date.day()) + u' ' +
         MonthName(date.month()) + u' ' + QString::number(date.year());
}

QString FormatChineseDate(const QDate& date) {
  if (!date.isValid()) return {};
  return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) +
         QStringLiteral("月") + QString::number(date.day()) + QStringLiteral("日");
}

void Delay(double seconds) {
  // Zero or negative seconds wait 0 ms. The value is rounded to the nearest millisecond, so 0.0004
  // s also waits 0.
  const int ms = seconds > 0 ? static_cast<int>(std::lround(seconds * 1000.0)) : 0;
  // Without an application object there is no event loop, so the thread simply sleeps.
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  QEventLoop loop;
  // The timer is parented to the local loop, so it quits that loop. Events keep being handled
  // until then.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// ---- Versions --------------------------------------------------------------

namespace {

// The numeric parts of a dotted version, or nullopt when a part is not a
// plain number. Empty text gives no parts.
std::optional<QList<int>> VersionParts(const QString& text) {
  const QString t = text.trimmed();
  QList<int> parts;
  if (t.isEmpty()) return parts;
  for (const QString& p : t.split(u'.')) {
    // An empty part ("1..2" or a trailing dot) is rejected. The limit of 9 digits keeps toInt
    // inside the int range.
    if (p.isEmpty() || p.size() > 9) return std::nullopt;
    for (QChar c : p)
      if (c < u'0' || c > u'9') return std::nullopt;
    parts.append(p.toInt());
  }
  return parts;
}

}  // namespace

std::optional<int> VersionNumber(const QString& text) {
  auto parts = VersionParts(text);
  if (!parts) return std::nullopt;
  if (parts->isEmpty()) return 0;
  while (parts->size() < 4) parts->append(0);
  // The sum uses 64 bits, so a 9-digit major part times 10000 cannot overflow before the check
  // below.
  const qint64 n =
      qint64(parts->at(0)) * 10000 + qint64(parts->at(1)) * 1000 + qint64(parts->at(2)) * 100 +
      parts->last();
  if (n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<int> CompareVersions(const QString& a, const QString& b) {
  const auto pa = VersionParts(a);
  const auto pb = VersionParts(b);
  if (!pa || !pb) return std::nullopt;
  // The shorter list is padded with zeros, so "1.2" and "1.2.0" compare equal.
  const qsizetype n = std::max(pa->size(), pb->size());
  for (qsizetype i = 0; i < n; ++i) {
    const int x = i < pa->size() ? pa->at(i) : 0;
    const int y = i < pb->size() ? pb->at(i) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool SameVersion(const QString& programVersion, const QString& required) {
  const auto c = CompareVersions(programVersion, required);
  // Text that is not a version never counts as the same.
  return c && *c == 0;
}

QString ProgramVersion() { return QStringLiteral(KV_VERSION); }

QString GetExeVersion() { return QStringLiteral("Ver: ") + ProgramVersion(); }

ExeVersionText GetExeVersionText() {
  const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                    : QStringLiteral("/proc/self/exe");
  // The executable's modification time serves as the build stamp in the text.
  const QDateTime modified = QFileInfo(path).lastModified();
  ExeVersionText r;
  r.version = ProgramVersion();
  r.text = QStringLiteral("Version: ") + r.version + QStringLiteral(" on ") +
           modified.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
  return r;
}

bool IsDeveloperMode() {
  // The environment is checked first, so the ini file is read only when the variable is not
  // exactly "1".
  if (qEnvironmentVariable("KELVORA_DEVELOPER") == QLatin1String("1")) return true;
  const QString v =
      ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("DEVELOPER"))
          .trimmed()
          .toUpper();
  return v == QLatin1String("Y") || v == QLatin1String("1");
}

// ---- Text ------------------------------------------------------------------

QString RightStr(const QString& text, int count) {
  if (count <= 0) return {};
  return text.size() <= count ? text : text.right(count);
}

std::pair<QString, QString> RangeBounds(const QString& from, const QString& to) {
  if (!to.isEmpty()) return {from, to};
  // ("A", "") gives ("A", "A"), a range of one value.
  return {from, from.isEmpty() ? kTextRangeTop : from};
}

// The field width pads on the left: PadNumber(42, 5) gives "   42". A longer number is not cut.
QString PadNumber(qint64 number, int width) { return QStringLiteral("%1").arg(number, width); }

QString ZeroPad(const QString& text) {
  QString r = text;
  // Stops at the first non-blank, so "   42" becomes "00042" and blanks further on stay.
  for (qsizetype i = 0; i < r.size() && r[i] == u' '; ++i) r[i] = u'0';
  return r;
}

std::pair<QString, QString> SplitAt(const QString& text, QChar separator) {
  const QString t = text.trimmed();
  const qsizetype at = t.indexOf(separator);
  if (at < 0) return {t, QString()};
  // Only the whole text is trimmed, so " AB - 12 " gives ("AB ", " 12").
  return {t.left(at), t.mid(at + 1)};
}

namespace {

// The number before the "/" of a case number, as canonical digits.
QString CaseNumberPart(const QString& caseNo) {
  const QString t = caseNo.trimmed();
  const qsizetype slash = t.indexOf(u'/');
  bool ok = false;
  // Text without "/" leaves ok false and throws, as does "/A". " 007 /B" gives "7".
  const int n = slash < 0 ? 0 : t.left(slash).trimmed().toInt(&ok);
  if (!ok) throw UserError(QStringLiteral("Case No. is Error!"));
  return QString::number(n);
}

}  // namespace

std::pair<QString, QString> ParseCaseNoRange(const QString& from, const QString& to) {
  const QString lo = from.trimmed().isEmpty() ? QStringLiteral("0") : CaseNumberPart(from);
  QString hi;
  if (!to.trimmed().isEmpty())
    hi = CaseNumberPart(to);
  else
    hi = lo != QLatin1String("0") ? lo : QStringLiteral("2147483647");
  return {lo, hi};
}

QString YesNo(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

bool HasRight(const QString& rights, int position) {
  // Positions outside the string are false: "YNY" grants 3 but not 4.
  return position >= 1 && position <= rights.size() && rights[position - 1] == u'Y';
}

QStringList SplitList(const QString& text) { return text.split(u','); }

QString JoinList(const QStringList& items) {
  qsizetype first = 0;
  while (first < items.size() && items[first].isEmpty()) ++first;
  // Only leading empty items are dropped: ("", "A", "", "B") gives "A,,B".
  return items.mid(first).join(u',');
}

QString UserMessageFilter(const QString& programId, const QString& userId) {
  // The program ID is trimmed and compared without regard to case.
  if (programId.trimmed().compare(QLatin1String("ZMSGDTL"), Qt::CaseInsensitive) != 0) return {};
  QString quoted = userId;
  // Single quotes are doubled for the SQL literal, so AB'C becomes 'AB''C'.
  quoted.replace(u'\'', QStringLiteral("''"));
  quoted = u'\'' + quoted + u'\'';
  return QStringLiteral("(SendFromUserID=") + quoted + QStringLiteral(" or SendToUserID=") +
         quoted + u')';
}

// ---- Range checks ----------------------------------------------------------

bool IsValidRange(const QString& from, const QString& to, bool allowEmpty) {
  // Both ends empty is valid only when allowed. A single empty end is always valid.
  if (from.isEmpty() && to.isEmpty()) return allowEmpty;
  // QString::compare is case-sensitive by UTF-16 code unit, so "B" sorts before "a".
  if (!from.isEmpty() && !to.isEmpty()) return QString::compare(from, to) <= 0;
  return true;
}

bool IsValidDateRange(const QDate& from, const QDate& to) {
  // An invalid (null) date leaves that end open.
  if (!from.isValid() || !to.isValid()) return true;
  return from <= to;
}

}  // namespace zsub
