/*
 * Rules behind the base windows and the grids, with no widgets involved: the caption dressed with
 * company and server, session date formats turned into Qt formats, BGR numbers turned into
 * colours, unit names taken from class names, sort keys and row orders for grid columns, and the
 * search for a calculator program. Most functions work only from their arguments. IsMemoryTable
 * and SortedRowOrder read a dataset. MemorySortToggle keeps the last sorted field between calls,
 * so repeated title clicks on one field alternate direction.
 */
#include "forms/zform_rules.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

#include "CommonPgm/kvmoney.h"
#include "data/client/dbclient.h"

namespace kvforms {

// Example: designed "Sale", alias "HQ", port "9000", ip "db1", local "localhost" gives "HQ: Sale
// IP: db1 on 9000" with localServer false. With ip "DB1" and local "db1 " it gives "HQ: Sale IP:
// Local PC on 9000" and localServer true.
DecoratedCaption DecorateCaption(const QString& designed, const QString& compAlias, const QString& serverPort,
                                 const QString& serverIp, const QString& serverLocal) {
  DecoratedCaption d;
  d.caption = compAlias.isEmpty() ? designed : compAlias;
  // An empty alias, or one equal to the designed caption, leaves the designed caption alone and
  // avoids "Sale: Sale".
  if (d.caption != designed) d.caption += QStringLiteral(": ") + designed;
  // The port test comes first, so port 8001 gets only the " NS " tag, with no address part and no
  // local colour, whatever the address is.
  if (serverPort == QLatin1String("8001")) {
    d.caption += QStringLiteral(" NS ");
  } else if (!serverIp.isEmpty()) {
    // Host names are not case-sensitive: "LOCALHOST" is the local server too.
    if (serverIp.trimmed().compare(serverLocal.trimmed(), Qt::CaseInsensitive) != 0) {
      d.caption += QStringLiteral("  IP: ") + serverIp + QStringLiteral(" on ") + serverPort;
    } else {
      d.caption += QStringLiteral(" IP: Local PC on ") + serverPort;
      // Set only in this branch: an empty address or port 8001 never marks the local server.
      d.localServer = true;
    }
  }
  return d;
}

// Reads the format as runs of one letter, compared without case, and maps each run on its own.
// Example: "yyyy/mm/dd hh:nn" gives "yyyy/MM/dd HH:mm", and "dd-mm-yy hh:mm" gives "dd-MM-yy
// HH:mm", because separators leave afterHour as it was.
QString QtDateFormat(const QString& sessionFormat) {
  if (sessionFormat.trimmed().isEmpty()) return QStringLiteral("yyyy/MM/dd");
  QString out;
  const QString f = sessionFormat;
  bool afterHour = false;  // "mm" right after an hour means minutes
  for (int i = 0; i < f.size();) {
    const QChar c = f[i].toLower();
    int n = 1;
    while (i + n < f.size() && f[i + n].toLower() == c) ++n;
    const QString run(n, c);
    if (c == QLatin1Char('y')) {
      // One or two y give a two-digit year; three or more give four digits.
      out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
      afterHour = false;
    } else if (c == QLatin1Char('m')) {
      // Right after an hour run, the m run is copied in lower case at full length (minutes).
      // Otherwise it becomes up to four M (month).
      out += afterHour ? QString(n, QLatin1Char('m')) : QString(qMin(n, 4), QLatin1Char('M'));
      afterHour = false;
    } else if (c == QLatin1Char('d')) {
      out += QString(qMin(n, 4), QLatin1Char('d'));
      afterHour = false;
    } else if (c == QLatin1Char('h')) {
      out += QString(qMin(n, 2), QLatin1Char('H'));
      afterHour = true;
    } else if (c == QLatin1Char('n')) {
      out += QString(qMin(n, 2), QLatin1Char('m'));
    } else if (c == QLatin1Char('s')) {
      out += QString(qMin(n, 2), QLatin1Char('s'));
    } else if (c.isLetter()) {
      // Other letters are quoted so that Qt prints them as text instead of reading them as a
      // field.
      out += QLatin1Char('\'') + f.mid(i, n) + QLatin1Char('\'');
    } else {
      out += f.mid(i, n);  // separators; a blank or ':' keeps an hour's minutes
    }
    i += n;
  }
  return out;
}

QString FormatSessionDate(const QDateTime& when, const QString& sessionFormat) {
  return when.toString(QtDateFormat(sessionFormat));
}

// The lowest byte is red. Example: 0x0000FFFF gives red 255, green 255, blue 0.
QColor BgrColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Example: "kv::Tfrm_sale" drops the namespace and the prefix (matched without case) and gives
// "SALE". A name without the prefix is only upper-cased.
QString UnitNameOfClass(const QString& className) {
  QString n = className;
  const int colons = n.lastIndexOf(QLatin1String("::"));
  if (colons >= 0) n = n.mid(colons + 2);
  if (n.startsWith(QLatin1String("Tfrm_"), Qt::CaseInsensitive)) n = n.mid(5);
  return n.toUpper();
}

// ---- Grid sorting --------------------------------------------------------------

bool IsMemoryTable(const TdbOClientDataset& ds) {
  return ds.ClientConnection.isNull() && ds.SqlText().trimmed().isEmpty();
}

// Only the text after the last "order by" is searched. Example: "select description from t order
// by a" gives false, and "... order by a desc, b" gives true. Without any order by the answer is
// false.
bool QueryIsDescending(const QString& sql) {
  static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression desc(QStringLiteral("\\bdesc\\b"), QRegularExpression::CaseInsensitiveOption);
  qsizetype at = -1;
  for (auto it = orderBy.globalMatch(sql); it.hasNext();) at = it.next().capturedEnd();
  if (at < 0) return false;
  return desc.match(sql, at).hasMatch();
}

namespace {
bool IsEmptyValue(const QVariant& v) {
  // A string of blanks counts as empty too, so it sorts with the nulls.
  return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

template <class T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

QDateTime AsDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  // A bare time gets the fixed day 1899-12-30, so times compare by time of day on a common date.
  if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
  return v.toDateTime();
}

QString AsText(const QVariant& v) {
  // Doubles are written with 15 significant digits before the text comparison.
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}
}  // namespace

// Numeric kinds come first, then temporal kinds, then text. Example, for a kind with 2 decimals:
// 1.004 and 1.001 both round to 1.00 and tie. Text uses QString::compare, which is case-sensitive
// and may return any negative or positive number, not only -1 or 1.
int CompareForSort(const QVariant& a, const QVariant& b, KvFieldKind kind) {
  if (IsNumericKind(kind) || IsTemporalKind(kind)) {
    const bool ea = IsEmptyValue(a), eb = IsEmptyValue(b);
    // Two empty values tie; an empty value sorts before any filled one, whatever the direction of
    // the comparison.
    if (ea || eb) return ea && eb ? 0 : (ea ? -1 : 1);
  }
  if (IsIntegerKind(kind)) return Cmp(a.toLongLong(), b.toLongLong());
  if (IsFloatKind(kind)) {
    // Keys carry the kind's decimals: values that agree to them tie.
    const int decimals = kvmoney::DecimalsOfKind(kind);
    return Cmp(kvmoney::RoundTo(decimals, a.toDouble()), kvmoney::RoundTo(decimals, b.toDouble()));
  }
  if (IsTemporalKind(kind)) return Cmp(AsDateTime(a), AsDateTime(b));
  return AsText(a).compare(AsText(b));
}

// Returns row indexes, not rows. An out-of-range field gives the rows in dataset order. Descending
// only flips the test, so equal keys keep dataset order in both directions.
QVector<int> SortedRowOrder(const TdbOClientDataset& ds, int field, bool descending) {
  QVector<int> order(ds.RecordCount());
  for (int i = 0; i < order.size(); ++i) order[i] = i;
  if (field < 0 || field >= ds.Fields().size()) return order;
  const KvFieldKind kind = ds.Fields()[field].kind;
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const int c = CompareForSort(ds.Value(x, field), ds.Value(y, field), kind);
    return descending ? c > 0 : c < 0;
  });
  return order;
}

// Example: "A" gives true, "a" again gives false, "A" a third time gives true, then "B" gives
// true. Field names are compared without case.
bool MemorySortToggle::NextAscending(const QString& field) {
  const bool ascending = !(field.compare(lastField_, Qt::CaseInsensitive) == 0 && lastAscending_);
  lastField_ = field;
  lastAscending_ = ascending;
  return ascending;
}

// ---- Desktop helpers -----------------------------------------------------------

QStringList CalculatorCandidates() {
  return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
          QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

// Takes the first candidate that resolves to a non-empty path. With no `find`, the PATH is
// searched. If none is found, the result is empty.
QString FindCalculator(const std::function<QString(const QString&)>& find) {
  for (const QString& name : CalculatorCandidates()) {
    const QString path = find ? find(name) : QStandardPaths::findExecutable(name);
    if (!path.isEmpty()) return path;
  }
  return QString();
}

}  // namespace kvforms
