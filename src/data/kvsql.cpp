#include "data/kvsql.h"

#include <QRegularExpression>

namespace kvsql {

QString Quote(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString QuoteDate(const QDate& date) {
  return QLatin1Char('\'') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
}

bool IsIdentifier(const QString& name) {
  static const QRegularExpression re(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_$]{0,62}\\z"));
  return re.match(name).hasMatch();
}

const char* const LoginSetupSql =
    "select s.DboPort, s.CompAlias, s.Prefix, s.CurrencyID, s.PeriodMonth, s.VersionNo, "
    "s.DateFormat, s.PrintCoName, s.PrintDocOption, s.UserLoginMaxTry, s.UserLevelControl, "
    "s.AccountRateControl, s.OtherRateControl, s.ReportPath, s.LanguageID, r.Name "
    "from setup s inner join ml_rco r on 1=1";
const char* const LoginVersionSql = "Select VersionNo from setup";

}  // namespace kvsql
