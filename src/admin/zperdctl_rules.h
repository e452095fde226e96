#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "ZPERDCTL": creates and removes the twelve periods of a fiscal year
// in ML_PERIOD.
class TPerdCtlRules {
 public:
  explicit TPerdCtlRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // One period of a fiscal year: its calendar month and its number in the year.
  struct Period {
    int year = 0;
    int month = 0;
    int number = 0;  // 1 to 12
    QString TranYear() const;  // "yyyymm"
  };
  // The twelve periods of `fiscalYear` when it starts in `startMonth` (1 to
  // 12): period i is month start + i - 1, after December in the next year.
  static QList<Period> PeriodsOf(int fiscalYear, int startMonth);

  // The years the window offers: next year for a new one, the given period's
  // year ("yyyymm" without its month) for removing.
  static QString DefaultNewYear(const QDate& today);
  static QString DefaultRemoveYear(const QString& tranYear);

  // The fiscal start month of the set-up row. Throws UserError when it is
  // not 1 to 12 (months would be made up otherwise).
  int FiscalStartMonth() const;

  // After the user's Yes: the twelve periods, all closed, in one request.
  // Returns the status line; empty when the user declined. Refusals throw
  // UserError with the field "edt_newyear".
  QString CreateYear(const QString& yearText, const QDate& today) const;
  // After the user's Yes: deletes the year's periods. Returns the status
  // line; empty when declined. Refusals name "edt_removeyear".
  QString RemoveYear(const QString& yearText) const;

 private:
  bool yearExists(int year) const;
  KvContext ctx_;
};
