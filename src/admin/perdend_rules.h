#pragma once
#include <QDate>
#include <QString>

#include <functional>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "PERDEND": the month end of a calendar month and the year end of a
// fiscal year, run by the database (SP_UPDATE_ACCMONTHEND, SP_UPDATE_ACCYEAREND)
// for accounting ("A") and then trading ("T").
class TPerdEndRules {
 public:
  explicit TPerdEndRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // The month ("yyyymm") and the fiscal year the window offers for the
  // list's period.
  static QString DefaultMonth(const QString& tranYear) { return tranYear; }
  static QString DefaultYear(const QString& tranYear) { return tranYear.left(tranYear.size() - 2); }

  struct Month {
    int year = 0;
    int month = 0;
  };
  // "yyyymm": not a number gives "Input Error", a year outside 2000 to 2500
  // or a month outside 1 to 12 "Input Month Error" (UserError on "edt_month").
  static Month ParseMonth(const QString& text);

  // The days of the month after `today` ("15-31", "31", or "1-31" for a
  // month still to begin); empty once the month has reached its last day.
  static QString DaysToCome(const Month& month, const QDate& today);

  // Checks, asks, runs the month end; the status line, empty when declined.
  // A month not over yet is asked about with the days still to come, which
  // the month end closes as well.
  QString MonthEnd(const QString& monthText, const QDate& today) const;
  // Asks, checks, runs the month ends of the year's twelve periods when
  // `doMonthEnd`, then the year end; the status line, empty when declined.
  // A failing month end stops before the year end.
  QString YearEnd(const QString& yearText, bool doMonthEnd) const;

  // Called once the user has agreed, before the first procedure runs.
  std::function<void()> OnProcessing;

 private:
  // The procedure's ORESULT for the kind.
  QString run(const QString& sql) const;
  void monthEnd(int year, int month) const;
  KvContext ctx_;
};
