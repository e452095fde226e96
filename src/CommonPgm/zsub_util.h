#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "CommonPgm/kvmoney.h"

#include <optional>
#include <utility>

// Small routines shared by the windows and data modules. None of them keeps
// state between calls and none needs a widget.
namespace zsub {

// ---- Numbers ---------------------------------------------------------------

// Rounding lives with the money routines (kvmoney.h).
using kvmoney::RoundTo;

// Tolerances for amounts.
bool IsZeroAmount(double value);   // |x| < 0.009
bool IsNotNegative(double value);  // x > -0.0001
bool IsPositive(double value);     // x > 0.0001

// Screen pixels at 96 dpi to millimetres, two decimals.
double PixelsToMm(double pixels);

// ---- Dates -----------------------------------------------------------------

// Adds months, keeping the day clamped to the last day of the target month
// (and, for the date-time form, the time of day).
QDate IncMonths(const QDate& date, int months);
QDateTime IncMonths(const QDateTime& dateTime, int months);
QDate EndOfMonth(const QDate& date);
QDate EndOfPrevMonth(const QDate& date);
QDate EndOfNextMonth(const QDate& date);
int YearOf(const QDate& date);
int MonthOf(const QDate& date);
int DayOf(const QDate& date);

struct YearMonth {
  int year = 0;
  int month = 0;
  bool operator==(const YearMonth&) const = default;
};
// Calendar year and month of a fiscal period. The fiscal year starts in
// `fiscalStartMonth` (the company's CompFiscalMon); a start month outside
// 1..12 (an unset company) is taken as January.
YearMonth FiscalToCalendar(int fiscalYear, int period, int fiscalStartMonth);

// English month names as printed on letters ("Jun" is deliberately short);
// "ZZZ" outside 1..12.
QString MonthName(int month);
QString OrdinalSuffix(int number);         // st, nd, rd, th
QString FormatEnglishDate(const QDate& date);  // 1st January 2011; empty for an invalid date
QString FormatChineseDate(const QDate& date);  // 2011年1月5日; empty for an invalid date

// Waits while the event loop keeps running (requests and repaints go on).
void Delay(double seconds);

// ---- Versions --------------------------------------------------------------

// Dotted version text to a number: major*10000 + minor*1000 + release*100 +
// build, where a missing part is 0 ("1.0.0" is 1.0.0.0 = 10000,
// "1.0.0.11" = 10011) and parts between the fourth and the last add nothing.
// Empty text gives 0; a part that is not a plain number gives nullopt.
std::optional<int> VersionNumber(const QString& text);
// Compares two dotted versions part by part, missing parts counting as 0, so
// "1.10.0" and "2.0.0" differ although their VersionNumbers meet. Returns
// -1, 0 or 1, or nullopt when either text is not a version.
std::optional<int> CompareVersions(const QString& a, const QString& b);
// The version check at login: the program is usable on a database that
// requires `required` (SETUP.VERSIONNO) when both versions are equal.
bool SameVersion(const QString& programVersion, const QString& required);

QString ProgramVersion();  // the build's version, e.g. "1.0.0"
QString GetExeVersion();   // "Ver: " + version
struct ExeVersionText {
  QString version;
  QString text;  // "Version: 1.0.0 on 2024/05/01 10:20:30"
};
ExeVersionText GetExeVersionText();

// True on a developer's machine: KELVORA_DEVELOPER=1 in the environment, or
// DEVELOPER=Y (or 1) in section SYS of the client information file
// (kvclientinfo.ini in the program folder).
bool IsDeveloperMode();

// ---- Text ------------------------------------------------------------------

QString RightStr(const QString& text, int count);

// Upper end of an open text range. Chinese text sorts above every Latin-1
// character, so the top is the last character of the basic plane.
inline const QString kTextRangeTop = QString(QChar(0xFFFF));
// An empty `to` becomes `from`, or kTextRangeTop when `from` is empty too.
std::pair<QString, QString> RangeBounds(const QString& from, const QString& to);

QString PadNumber(qint64 number, int width);  // right-aligned with blanks
QString ZeroPad(const QString& text);         // leading blanks become "0"

// Trims the text and cuts it at the first separator: ("AB", "12") for " AB-12 ".
std::pair<QString, QString> SplitAt(const QString& text, QChar separator);

// Case numbers are number + "/" + suffix. Returns the numbers of a from/to
// range as text: empty from gives "0"; empty to gives from, or "2147483647"
// when from is "0". Throws UserError "Case No. is Error!" for a bad number.
std::pair<QString, QString> ParseCaseNoRange(const QString& from, const QString& to);

QString YesNo(bool value);
// Character `position` (1-based) of a right string is "Y".
bool HasRight(const QString& rights, int position);

// Cut at every comma, untrimmed; "" gives one empty item.
QStringList SplitList(const QString& text);
// Joined with ","; empty items at the start are left out.
QString JoinList(const QStringList& items);

// Messages the user sent or received, for the message list; empty for other programs.
QString UserMessageFilter(const QString& programId, const QString& userId);

// ---- Range checks ----------------------------------------------------------

// A text range needs at least one end (unless empty is allowed) and from must
// not sort after to. A date range only needs from <= to; a null date is open.
bool IsValidRange(const QString& from, const QString& to, bool allowEmpty);
bool IsValidDateRange(const QDate& from, const QDate& to);

}  // namespace zsub
