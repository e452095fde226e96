/*
 * Turns values into SQL literals, checks identifiers, and holds the fixed login statements and the
 * catalogue lookup, whose builder and recogniser must agree on one exact text form.
 */
#include "data/kvsql.h"
#include "data/kvcatalogue.h"

#include <QRegularExpression>

namespace kvsql {

QString Quote(const QString& value) {
  QString v = value;
  // Doubling is the only escape: O'Neil becomes 'O''Neil'.
  v.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString QuoteDate(const QDate& date) {
  return QLatin1Char('\'') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
}

bool IsIdentifier(const QString& name) {
  // One letter, then up to 62 letters, digits, _ or $, so 1 to 63 characters; \A and \z anchor the
  // whole string.
  static const QRegularExpression re(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_$]{0,62}\\z"));
  return re.match(name).hasMatch();
}

const char* const LoginSetupSql =
    "select s.DboPort, s.CompAlias, s.Prefix, s.CurrencyID, s.PeriodMonth, s.VersionNo, "
    "s.DateFormat, s.PrintCoName, s.PrintDocOption, s.UserLoginMaxTry, s.UserLevelControl, "
    "s.AccountRateControl, s.OtherRateControl, s.ReportPath, s.LanguageID, r.Name "
    "from setup s inner join ml_rco r on 1=1";
const char* const LoginVersionSql = "Select VersionNo from setup";

QString CatalogueLookupSql(const QString& kind, const QString& name) {
  // Kind "relation" and name X give select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'X'.
  return QStringLiteral("select 1 from RDB$%1S where RDB$%1_NAME = ").arg(kind.toUpper()) + Quote(name);
}

bool IsCatalogueLookup(const QString& sql, QString* kind, QString* name) {
  // The backreference \1 makes the column prefix repeat the table's kind, and nothing may follow
  // the literal, so only the builder's form (in any letter case) is accepted. kind and name are
  // written without a null check.
  static const QRegularExpression re(
      QStringLiteral("\\A\\s*select\\s+1\\s+from\\s+rdb\\$(relation|procedure|function)s\\s+where\\s+"
                     "rdb\\$\\1_name\\s*=\\s*'((?:[^']|'')*)'\\s*\\z"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(sql);
  if (!m.hasMatch()) return false;
  *kind = m.captured(1).toUpper();
  *name = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
  return true;
}

}  // namespace kvsql
