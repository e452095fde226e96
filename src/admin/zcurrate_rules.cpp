/*
 * Adds one exchange rate to ML_RATE for a currency and an effective day after three checks, each
 * raising a UserError aimed at edt_rate. The text must parse as a finite number, the company
 * currency's rate must be exactly 1, and the currency must not already have a rate on that day.
 */
#include "admin/zcurrate_rules.h"

#include <cmath>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TCurRateRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Currency Rate Maintenance", "Currency Rate Maintenance"},
      {"lbl_currency", "Currency", "Currency"},
      {"lbl_date", "Effective Date", "Effective Date"},
      {"lbl_rate", "Rate", "Rate"},
      {"no_currency", "No Currency is selected, exit.", "No Currency is selected, exit."},
      {"rate_one", "Original Currency Rate must be 1!", "Original Currency Rate must be 1!"},
      // Not worded by the system: refused here rather than by the database.
      {"not_number", "汇率必须是数字!", "Rate must be a number!"},
      {"exists", "货币 [%1] 在 %2 已经有汇率, 不能重复!", "Currency %1 already has a rate on %2!"},
  };
  return texts;
}

void TCurRateRules::SaveRate(const QString& currency, const QString& rateText, const QDate& day) const {
  const QString lang = SessionLanguage();
  bool ok = false;
  const double rate = rateText.trimmed().toDouble(&ok);
  // Surrounding spaces are trimmed first. Text that does not parse, an empty text, and infinities
  // or NaN are all refused.
  if (!ok || !std::isfinite(rate)) throw zsub::UserError(Texts().Get("not_number", lang), QStringLiteral("edt_rate"));
  if (currency == ctx_.Session().CompCur() && rate != 1.0)
    throw zsub::UserError(Texts().Get("rate_one", lang), QStringLiteral("edt_rate"));
  const KvContext::Query same =
      ctx_.Select(QStringLiteral("select count(*) as N from ml_rate where CURRENCYID=") + kvsql::Quote(currency) +
                  QStringLiteral(" and REFDATE=") + zsub::QuoteDate(day));
  // A count(*) always yields one row, so N is read without a row check. A second rate on the same
  // day is refused here, before the insert.
  if (same->AsInteger(QStringLiteral("N")) > 0)
    throw zsub::UserError(Texts().Get("exists", lang).arg(currency, day.toString(QStringLiteral("yyyy/MM/dd"))),
                          QStringLiteral("edt_rate"));
  // The rate is written with 17 significant digits so the stored value matches the parsed double;
  // a rate of 1.0 is written as 1.
  ctx_.Exec(QStringLiteral("insert into ml_rate (CURRENCYID,REFDATE,RATE) values (") + kvsql::Quote(currency) +
            QStringLiteral(",") + zsub::QuoteDate(day) + QStringLiteral(",") + QString::number(rate, 'g', 17) +
            QStringLiteral(")"));
}
