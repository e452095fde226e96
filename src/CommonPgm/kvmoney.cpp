/*
 * Rounds, compares and formats numbers by field kind. RoundTo is the one rounding step behind all
 * the text output: Fixed rounds to a fixed count of places and then groups thousands, and
 * FormatForEditor rounds to six places and trims zeros. FormatForKind first picks a format from
 * the value's own variant type (date, time, bool, bytes) and only then from the kind. KindOfColumn
 * narrows Float or Money columns to Quantity by their name, so that DecimalsOfKind and
 * FormatForKind then use four places for them.
 */
#include "CommonPgm/kvmoney.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace kvmoney {

double RoundTo(int decimals, double value) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  // Past 15 places, 10^decimals times the fraction would lose the digits being kept.
  if (decimals > 15) decimals = 15;
  // The fraction is rounded with a bias of a millionth of the last place, so
  // that a half stored just below itself (2.675 is 2.67499999...) still goes
  // away from zero.
  double whole;
  // The integer part is split off so that the bias is added to the fraction alone and a large
  // whole part cannot swallow it.
  const double fraction = std::modf(value, &whole);
  const double p = std::pow(10.0, decimals);
  // For 2.675 at 2 places: whole 2, fraction 0.67499999..., times 100 is 67.4999999..., plus
  // 0.500001 is 68.0000009..., which truncates to 68. For -2.675 the bias is subtracted instead,
  // giving -68.
  const double kept = std::trunc(value >= 0 ? fraction * p + 0.500001 : fraction * p - 0.500001);
  double result;
  const double units = whole * p + kept;
  // For 2.675 the units are 2 * 100 + 68 = 268, and 268 / 100 gives the same double as the literal
  // 2.68. The 2^53 limit keeps both products exact integers.
  if (std::fabs(units) < 9007199254740992.0 && std::fabs(whole) * p < 9007199254740992.0) {
    // Both operands are exact integers, so the quotient is the double nearest
    // the decimal: the double a user's literal would give.
    result = units / p;
  } else {
    result = whole + kept / p;  // beyond 2^53 a double has no fraction to keep
  }
  if (std::fabs(result) < 0.00000001) return 0.0;
  return result;
}

// The tolerances lie just under one last place (0.01 and 0.0001), so values a full cent or a full
// ten-thousandth apart never count as the same.
bool SameAmount(double a, double b) { return std::fabs(a - b) < 0.009; }
bool SameQuantity(double a, double b) { return std::fabs(a - b) < 0.0000999; }

namespace {

// Groups the integer digits of "-1234567.89" by thousands.
QString Grouped(const QString& plain) {
  const int start = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
  int dot = int(plain.indexOf(QLatin1Char('.')));
  if (dot < 0) dot = int(plain.size());
  QString out = plain;
  // For "-1234567.89": start 1 and dot 8, so commas go in at 5 and then at 2, giving
  // "-1,234,567.89". The commas are inserted from right to left, so the positions still to come
  // stay valid.
  for (int at = dot - 3; at > start; at -= 3) out.insert(at, QLatin1Char(','));
  return out;
}

QString Fixed(double value, int decimals, bool dropZeros) {
  if (!std::isfinite(value)) return QString();
  double r = RoundTo(decimals, value);
  if (r == 0) r = 0;  // no "-0.00"
  QString s = QString::number(r, 'f', decimals);
  // The check for a point stops zeros of the integer part being chopped: "100.0000" becomes
  // "100.", then "100".
  if (dropZeros && s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return Grouped(s);
}

}  // namespace

QString FormatAmount(double value) { return Fixed(value, kAmountDecimals, false); }
QString FormatQuantity(double value) { return Fixed(value, kQuantityDecimals, true); }

KvFieldKind KindOfColumn(const QString& fieldName, KvFieldKind kind) {
  if (kind != KvFieldKind::Float && kind != KvFieldKind::Money) return kind;
  const QString name = fieldName.trimmed().toUpper();
  // Only Float and Money are renamed. The name is trimmed and upper-cased, so "unitPrice " ends in
  // PRICE and becomes Quantity.
  return name.endsWith(QLatin1String("RATE")) || name.endsWith(QLatin1String("PRICE")) ? KvFieldKind::Quantity : kind;
}

QString FormatForEditor(KvFieldKind kind, double value, bool grouped) {
  if (!std::isfinite(value)) return QString();
  // Rounding to six places first drops binary noise, so 0.1 + 0.2 shows as 0.3.
  double r = RoundTo(6, value);
  if (r == 0) r = 0;
  QString s = QString::number(r, 'f', 6);
  const int least = kind == KvFieldKind::Float || kind == KvFieldKind::Money ? kAmountDecimals : 0;
  const int dot = int(s.indexOf(QLatin1Char('.')));
  while (s.endsWith(QLatin1Char('0')) && s.size() - dot - 1 > least) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return grouped ? Grouped(s) : s;
}

int DecimalsOfKind(KvFieldKind kind) {
  switch (kind) {
    case KvFieldKind::Float:
    case KvFieldKind::Money: return kAmountDecimals;
    case KvFieldKind::Quantity: return kQuantityDecimals;
    default: return -1;
  }
}

QString FormatForKind(KvFieldKind kind, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QString();
  // The variant's own type is checked before the kind, so a date shows as a date in a column of
  // any kind.
  switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // A date-time at exactly midnight is shown as a date alone.
      return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QStringLiteral("(BLOB)");
    default: break;
  }
  if (IsFloatKind(kind)) {
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (ok) return kind == KvFieldKind::Quantity ? FormatQuantity(d) : FormatAmount(d);
  }
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
    return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
  return value.toString();
}

}  // namespace kvmoney
