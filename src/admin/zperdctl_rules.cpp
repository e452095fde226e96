/*
 * Creates and removes the twelve ML_PERIOD rows of a fiscal year. CreateYear and RemoveYear each
 * ask the user first, then check the typed year with ReadYear and yearExists. Creation also needs
 * FiscalStartMonth from SETUP, lays out the months through PeriodsOf and sends all the inserts in
 * one request. Removal is a single delete by AccountYear.
 */
#include "admin/zperdctl_rules.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/kvcall.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

namespace {
// Thirty-two 'C' characters. Read back by TPerdDtlRules::BoxesOf, these tick every day box and the
// month-end box, so a new period starts closed for both trading and accounting.
const QString kAllClosed = QString(32, QLatin1Char('C'));

// A year typed as digits only (an optional sign is no year).
bool ReadYear(const QString& text, int& year) {
  const QString t = text.trimmed();
  // At most nine digits keeps toInt within int range, since 999999999 fits. A longer entry is
  // refused rather than overflowing, and blank or all-space text is refused too.
  if (t.isEmpty() || t.size() > 9) return false;
  for (QChar c : t)
    if (!c.isDigit() || c.unicode() > 127) return false;
  year = t.toInt();
  return true;
}
}  // namespace

const KvTextTable& TPerdCtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Create/Remove New Fiscal Year", "Create/Remove New Fiscal Year"},
      {"grp_create", "Create New Fiscal Year", "Create New Fiscal Year"},
      {"grp_remove", "Remove Fiscal Year", "Remove Fiscal Year"},
      {"lbl_year", "Fiscal Year", "Fiscal Year"},
      {"btn_create", "Create New Fiscal Year", "Create New Fiscal Year"},
      {"btn_remove", "Remove Fiscal Year", "Remove Fiscal Year"},
      {"ask_create", "Are you sure to create a New Fiscal Year?", "Are you sure to create a New Fiscal Year?"},
      {"ask_remove", "Are you sure to remove the Fiscal Year?", "Are you sure to remove the Fiscal Year?"},
      {"bad_year", "Fiscal Year input error!", "Fiscal Year input error!"},
      {"too_old", "Fiscal Year cannot back dated too long!", "Fiscal Year cannot back dated too long!"},
      {"exists", "Fiscal Year already exists, no CREATE!", "Fiscal Year already exists, no CREATE!"},
      {"not_exists", "Fiscal Year not exists, no REMOVE!", "Fiscal Year not exists, no REMOVE!"},
      {"created", "Create Fiscal Year: %1 is completed.", "Create Fiscal Year: %1 is completed."},
      {"removed", "Remove Fiscal Year: %1 is completed.", "Remove Fiscal Year: %1 is completed."},
      // Not worded by the system: a set-up without a usable start month.
      {"bad_start", "系统设置的财政年度起始月份必须是 1 至 12!", "The fiscal start month of the set-up must be 1 to 12!"},
  };
  return texts;
}

QString TPerdCtlRules::Period::TranYear() const {
  // Zero-padded, so year 5 month 3 gives "000503".
  return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QList<TPerdCtlRules::Period> TPerdCtlRules::PeriodsOf(int fiscalYear, int startMonth) {
  QList<Period> periods;
  for (int i = 1; i <= 12; ++i) {
    // Worked: PeriodsOf(Y, 4) gives period 1 = Y/04 and period 9 = Y/12. Period 10 (m = 13) is
    // Y+1/01 and period 12 is Y+1/03. With start 1, all twelve stay in Y.
    const int m = startMonth + i - 1;
    periods.append({m > 12 ? fiscalYear + 1 : fiscalYear, m > 12 ? m - 12 : m, i});
  }
  return periods;
}

QString TPerdCtlRules::DefaultNewYear(const QDate& today) { return QString::number(today.year() + 1); }

QString TPerdCtlRules::DefaultRemoveYear(const QString& tranYear) { return tranYear.left(tranYear.size() - 2); }

int TPerdCtlRules::FiscalStartMonth() const {
  const KvContext::Query q = ctx_.Select(QStringLiteral("select PeriodMonth from SETUP"));
  // Only the first SETUP row is read. No row gives 0, which the range check turns into the
  // bad_start error, so PeriodsOf never builds month 0 or shifted months from 13 on.
  const int month = q->RecordCount() > 0 ? q->AsInteger(QStringLiteral("PeriodMonth")) : 0;
  if (month < 1 || month > 12) throw zsub::UserError(Texts().Get("bad_start", SessionLanguage()));
  return month;
}

bool TPerdCtlRules::yearExists(int year) const {
  // Any row with that AccountYear counts. The year is an int, so it goes into the SQL unquoted.
  return ctx_.Exists(QStringLiteral("select TranYear from ml_period where AccountYear=") + QString::number(year));
}

QString TPerdCtlRules::CreateYear(const QString& yearText, const QDate& today) const {
  const QString lang = SessionLanguage();
  const QString field = QStringLiteral("edt_newyear");
  // The question comes before any check. Declining returns empty even for bad input, and a Yes can
  // still end in a refusal.
  if (ctx_.Ui().ShowMsg(Texts().Get("ask_create", lang), 2, lang) != KvUi::Yes) return {};
  int year = 0;
  if (!ReadYear(yearText, year)) throw zsub::UserError(Texts().Get("bad_year", lang), field);
  // Back-dating is limited to ten years: in year Y, Y-10 passes and Y-11 is refused. Later years
  // have no limit.
  if (year < today.year() - 10) throw zsub::UserError(Texts().Get("too_old", lang), field);
  if (yearExists(year)) throw zsub::UserError(Texts().Get("exists", lang), field);
  const int start = FiscalStartMonth();
  // All twelve or none: a failure part-way must not leave half a year.
  QStringList inserts;
  // Each row carries the period's yyyymm key, the fiscal year, its number 1 to 12, both status
  // strings fully closed, and the server time and session user as first and last update.
  for (const Period& p : PeriodsOf(year, start))
    inserts << QStringLiteral(
                   "insert into ml_period (TranYear,AccountYear,AccountPeriod,TradingMonthStatus,AccountMonthStatus,"
                   "FirstUpdate,FirstStaff,LastUpdate,LastStaff) values (") +
                   kvsql::Quote(p.TranYear()) + QLatin1Char(',') + QString::number(year) + QLatin1Char(',') +
                   QString::number(p.number) + QLatin1Char(',') + kvsql::Quote(kAllClosed) + QLatin1Char(',') +
                   kvsql::Quote(kAllClosed) + QStringLiteral(",CURRENT_TIMESTAMP,") +
                   kvsql::Quote(ctx_.Session().UserCode()) + QStringLiteral(",CURRENT_TIMESTAMP,") +
                   kvsql::Quote(ctx_.Session().UserCode()) + QLatin1Char(')');
  RequestExecStatements(ctx_.connection, inserts);
  return Texts().Get("created", lang).arg(year);
}

QString TPerdCtlRules::RemoveYear(const QString& yearText) const {
  const QString lang = SessionLanguage();
  const QString field = QStringLiteral("edt_removeyear");
  if (ctx_.Ui().ShowMsg(Texts().Get("ask_remove", lang), 2, lang) != KvUi::Yes) return {};
  int year = 0;
  if (!ReadYear(yearText, year)) throw zsub::UserError(Texts().Get("bad_year", lang), field);
  if (!yearExists(year)) throw zsub::UserError(Texts().Get("not_exists", lang), field);
  // One delete removes every period of the year, whatever its month or status. Unlike creation,
  // there is no age limit.
  ctx_.Exec(QStringLiteral("delete from ml_period where AccountYear=") + QString::number(year));
  return Texts().Get("removed", lang).arg(year);
}
