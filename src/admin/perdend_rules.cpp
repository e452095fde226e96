/*
 * Runs month end and year end through stored procedures. ParseMonth checks the "yyyymm" text, and
 * DaysToCome names any days of that month still ahead. MonthEnd confirms with the user and then
 * calls the month procedure, kind "A" then "T". YearEnd confirms, checks the year, optionally runs
 * each fiscal period's month end and then the year procedure in the same A-then-T order. Bad input
 * and a non-empty "A" result both surface as zsub::UserError, which stops every later step.
 */
#include "admin/perdend_rules.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/zperdctl_rules.h"
#include "data/client/dbclient.h"
#include "shell/kvsession.h"

namespace {
// Empty text fails, and so does any non-ASCII character that QChar counts as a digit, so only 0-9
// pass.
bool AllDigits(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (!c.isDigit() || c.unicode() > 127) return false;
  return true;
}
}  // namespace

const KvTextTable& TPerdEndRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Period End", "Period End"},
      {"grp_month", "Month End", "Month End"},
      {"grp_year", "Year End", "Year End"},
      {"lbl_month", "(yyyymm)", "(yyyymm)"},
      {"lbl_year", "(yyyy)", "(yyyy)"},
      {"chk_monthend", "Do month end", "Do month end"},
      {"btn_month", "Month End", "Month End"},
      {"btn_year", "Year End", "Year End"},
      {"input_error", "Input Error", "Input Error"},
      {"month_error", "Input Month Error", "Input Month Error"},
      {"year_error", "Input Year Error", "Input Year Error"},
      {"ask_month", "Process Year %1 Month:%2 ?", "Process Year %1 Month:%2 ?"},
      {"ask_month_open", "%1年%2月还没有结束: %3日还未到, 月结会把这些日子也一起关闭。确定处理 %1年%2月 吗?",
       "Month %2/%1 is not over: days %3 are still to come and the month end closes them too. Process Year %1 "
       "Month:%2 ?"},
      {"ask_year", "Are you sure to do the Year End?", "Are you sure to do the Year End?"},
      {"error", "Error: %1", "Error: %1"},
      {"month_done", "Year: %1/%2 is Processed successfully", "Year: %1/%2 is Processed successfully"},
      {"year_done", "Year End for %1 is Processed successfully", "Year End for %1 is Processed successfully"},
  };
  return texts;
}

TPerdEndRules::Month TPerdEndRules::ParseMonth(const QString& text) {
  const QString lang = SessionLanguage();
  const QString t = text.trimmed();
  const QString field = QStringLiteral("edt_month");
  // Capping the text at nine digits keeps toInt within int range, since 999999999 is below 2^31.
  if (!AllDigits(t) || t.size() > 9) throw zsub::UserError(Texts().Get("input_error", lang), field);
  // Six digits, year then month: any other length has no month to read.
  Month m;
  // Only exactly six digits fill m; any other length leaves year and month at 0, so "20245" ends
  // in "month_error", as does "202413" with its month 13.
  if (t.size() == 6) m = {t.left(4).toInt(), t.mid(4).toInt()};
  if (m.year < 2000 || m.year > 2500 || m.month < 1 || m.month > 12)
    throw zsub::UserError(Texts().Get("month_error", lang), field);
  return m;
}

QString TPerdEndRules::run(const QString& sql) const {
  const KvContext::Query q = ctx_.Select(sql);
  // No row comes back as empty, which callers treat as success.
  return q->RecordCount() > 0 ? q->AsString(QStringLiteral("oresult")).trimmed() : QString();
}

void TPerdEndRules::monthEnd(int year, int month) const {
  const auto call = [&](const char* kind) {
    return run(QStringLiteral("select oresult from SP_UPDATE_ACCMONTHEND('%1',%2,%3)")
                   .arg(QLatin1String(kind))
                   .arg(year)
                   .arg(month));
  };
  // A non-empty "A" result throws before the "T" call runs.
  const QString result = call("A");
  if (!result.isEmpty()) throw zsub::UserError(Texts().Get("error", SessionLanguage()).arg(result));
  call("T");  // its result is not looked at
}

QString TPerdEndRules::DaysToCome(const Month& month, const QDate& today) {
  const QDate first(month.year, month.month, 1);
  const int last = first.daysInMonth();
  const bool within = today.year() == month.year && today.month() == month.month;
  // A month not yet begun counts from day 1, the current month counts from tomorrow, and a past
  // month from last+1. For June 2024 with today on the 15th this gives "16-30", on the 29th "30",
  // and on the 30th 31>30, so the result is empty.
  const int from = today < first ? 1 : within ? today.day() + 1 : last + 1;
  if (from > last) return {};
  return from == last ? QString::number(last) : QStringLiteral("%1-%2").arg(from).arg(last);
}

QString TPerdEndRules::MonthEnd(const QString& monthText, const QDate& today) const {
  const QString lang = SessionLanguage();
  const Month m = ParseMonth(monthText);
  const QString toCome = DaysToCome(m, today);
  const QString ask = toCome.isEmpty() ? Texts().Get("ask_month", lang).arg(m.year).arg(m.month)
                                       : Texts().Get("ask_month_open", lang).arg(m.year).arg(m.month).arg(toCome);
  // Anything but Yes returns an empty status line and runs nothing.
  if (ctx_.Ui().ShowMsg(ask, 2, lang) != KvUi::Yes) return {};
  if (OnProcessing) OnProcessing();
  monthEnd(m.year, m.month);
  return Texts().Get("month_done", lang).arg(m.year).arg(m.month);
}

QString TPerdEndRules::YearEnd(const QString& yearText, bool doMonthEnd) const {
  const QString lang = SessionLanguage();
  // The question comes before the year is checked, so bad year text is reported only after the
  // user has agreed.
  if (ctx_.Ui().ShowMsg(Texts().Get("ask_year", lang), 2, lang) != KvUi::Yes) return {};
  const QString t = yearText.trimmed();
  if (!AllDigits(t) || t.size() > 9)
    throw zsub::UserError(Texts().Get("year_error", lang), QStringLiteral("edt_year"));
  // Unlike ParseMonth, the year has no range check.
  const int year = t.toInt();
  if (OnProcessing) OnProcessing();
  if (doMonthEnd) {
    // The periods follow the fiscal start month, and any monthEnd that throws stops the loop
    // before the year end.
    const int start = TPerdCtlRules(ctx_).FiscalStartMonth();
    for (const TPerdCtlRules::Period& p : TPerdCtlRules::PeriodsOf(year, start)) monthEnd(p.year, p.month);
  }
  const QString result = run(QStringLiteral("select oresult from SP_UPDATE_ACCYEAREND('A',%1)").arg(year));
  if (!result.isEmpty()) throw zsub::UserError(Texts().Get("error", lang).arg(result));
  run(QStringLiteral("select oresult from SP_UPDATE_ACCYEAREND('T',%1)").arg(year));
  return Texts().Get("year_done", lang).arg(year);
}
