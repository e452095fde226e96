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

}  // namespace kvsql
