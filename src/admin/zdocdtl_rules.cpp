/*
 * Builds document numbers from twelve sequence patterns, sorts the thirty prefix and description
 * slots of a document type, and sets the rules of the ML_DOC entry form. DocNumber joins the
 * trimmed company and document prefixes to the date and sequence part made by DatePart.
 * TDocDtlRules gives new rows their defaults, locks DOCID once a row exists, and turns the prefix
 * group off for two IDs. It also reads the thirty slot columns of the edited row, sorts them with
 * SortedPrefixes and writes them back.
 */
#include "admin/zdocdtl_rules.h"

#include <algorithm>

#include "admin/zdoc_rules.h"
#include "data/client/dbclient.h"

namespace zdoc {

const QStringList& SeqMethods() {
  static const QStringList methods = {
      QStringLiteral("yymm9999"), QStringLiteral("yymm999"),  QStringLiteral("yy9999"),
      QStringLiteral("yy/9999"),  QStringLiteral("yy-9999"),  QStringLiteral("yyyy9999"),
      QStringLiteral("yy99999"),  QStringLiteral("99999"),    QStringLiteral("yymm99"),
      QStringLiteral("9999/yy"),  QStringLiteral("yy/99999"), QStringLiteral("999999")};
  return methods;
}

namespace {

// Builds the date and sequence part. yy is the last two digits of the zero-padded four-digit year,
// and mm is the zero-padded month. For example, "yymm999" with seq 7 gives yy + mm + "007", and
// seq 12345 keeps all five digits.
QString DatePart(const QString& m, const QDate& date, int seq) {
  // A pattern outside the list gives an empty part, so DocNumber then returns only the prefixes.
  if (!SeqMethods().contains(m)) return QString();
  const QString yyyy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
  const QString yy = yyyy.right(2);
  const QString mm = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
  // The run of 9s is the width; a number past it keeps all its digits.
  const int width = int(m.count(QLatin1Char('9')));
  const QString s = QStringLiteral("%1").arg(seq, width, 10, QLatin1Char('0'));
  if (m.startsWith(QLatin1String("yymm"))) return yy + mm + s;
  // "yyyy9999" also starts with "yy", so it must be tested before the general "yy" case below.
  // Otherwise it would get a two-digit year.
  if (m == QLatin1String("yyyy9999")) return yyyy + s;
  // This one test covers both "yy/9999" and "yy/99999". The width of the number still comes from
  // the count of 9s.
  if (m.startsWith(QLatin1String("yy/"))) return yy + QLatin1Char('/') + s;
  if (m.startsWith(QLatin1String("yy-"))) return yy + QLatin1Char('-') + s;
  if (m == QLatin1String("9999/yy")) return s + QLatin1Char('/') + yy;
  // Only "yy9999" and "yy99999" reach this line. The patterns with no year, "99999" and "999999",
  // fall through to the bare number.
  if (m.startsWith(QLatin1String("yy"))) return yy + s;
  return s;
}

}  // namespace

QString DocNumber(const QString& seqMethod, const QString& companyPrefix, bool useCoPrefix, const QString& docPrefix,
                  bool usePrefix, const QDate& date, int seq) {
  // Each prefix is trimmed before joining. For example, a company prefix "A " and a document
  // prefix " INV" with both flags set give "AINV" followed by the date part.
  return (useCoPrefix ? companyPrefix.trimmed() : QString()) + (usePrefix ? docPrefix.trimmed() : QString()) +
         DatePart(seqMethod, date, seq);
}

QList<QPair<QString, QString>> SortedPrefixes(const QList<QPair<QString, QString>>& pairs) {
  QStringList joined;
  // Pairs with both parts empty are dropped. A pair with only a description is kept, with an empty
  // prefix, so it sorts first.
  for (const auto& p : pairs)
    if (!p.first.isEmpty() || !p.second.isEmpty()) joined << p.first + QStringLiteral("##") + p.second;
  // The sort compares the joined strings, so pairs are ordered by prefix first. Only when two
  // prefixes are equal does the description decide the order.
  std::sort(joined.begin(), joined.end());
  QList<QPair<QString, QString>> out;
  for (const QString& j : joined) {
    const int at = int(j.indexOf(QStringLiteral("##")));
    out.append({j.left(at), j.mid(at + 2)});
  }
  while (out.size() < 30) out.append({QString(), QString()});
  return out;
}

}  // namespace zdoc

const KvTextTable& TDocDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Document  Control", "文档编号设置"},
      {"lbl_docid", "Document ID", "文档编号"},
      {"lbl_typeid", "Document Type", "文档类型"},
      {"lbl_seqmethod", "Sequence Method", "编号方式"},
      {"lbl_increment", "Increment Value", "增量"},
      {"lbl_tablename", "Table Name", "表名"},
      {"lbl_numname", "Number Column", "Number Column"},
      {"lbl_datename", "Date Column", "Date Column"},
      {"lbl_example", "Doc No. Example", "编号例子"},
      {"btn_example", "Refresh Doc Example", "Refresh Doc Example"},
      {"grp_prefix", " Document Prefix Setup ", " Document Prefix Setup "},
      {"sort_hint", "Click to sort Document Prefix (Ascending)", "Click to sort Document Prefix (Ascending)"},
  };
  return texts;
}

QString TDocDtlRules::PrefixField(int slot) {
  // Slot 1 uses the plain column name, and any slot of 1 or less maps to it. Slot 2 becomes
  // "PREFIXID2", and so on.
  return slot <= 1 ? QStringLiteral("PREFIXID") : QStringLiteral("PREFIXID%1").arg(slot);
}

QString TDocDtlRules::DescriptionField(int slot) {
  return slot <= 1 ? QStringLiteral("DESCRIPTION") : QStringLiteral("DESCRIPTION%1").arg(slot);
}

TDocDtlRules::TDocDtlRules(KvContext context) : TDtlMasRules(context) {
  // Numbers step forward by at least one.
  SetNumberRange(QStringLiteral("DOCINCREMENT"), 1, 32767);
  RequiredFields << QStringLiteral("DOCID");
  auto doc = NewTable(QStringLiteral("ML_DOC"), {QStringLiteral("DOCID")});
  TDocTypeRules::Install(*doc, context);
  // The defaults for a new document type: type "A", pattern "yymm999", both prefixes used,
  // increment 1, numbers made by the system, and the period checked.
  doc->OnNewRecord = [](TdbOClientDataset& d) {
    d.SetFieldValue(QStringLiteral("TYPEID"), QStringLiteral("A"));
    d.SetFieldValue(QStringLiteral("SEQMETHOD"), QStringLiteral("yymm999"));
    d.SetFieldValue(QStringLiteral("USECOPREFIX"), QStringLiteral("Y"));
    d.SetFieldValue(QStringLiteral("USEPREFIX"), QStringLiteral("Y"));
    d.SetFieldValue(QStringLiteral("DOCINCREMENT"), 1);
    d.SetFieldValue(QStringLiteral("SYSTEMGENERATE"), QStringLiteral("Y"));
    d.SetFieldValue(QStringLiteral("CHECKPERIOD"), QStringLiteral("Y"));
  };
  SetDatasets(std::move(doc));
}

QStringList TDocDtlRules::MasterReadOnlyFields() const {
  // DOCID stays editable while a row is inserted or copied. After that it is locked along with
  // TABLENAME.
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {QStringLiteral("TABLENAME")};
  return {QStringLiteral("DOCID"), QStringLiteral("TABLENAME")};
}

void TDocDtlRules::RefreshExample() {
  TDocTypeRules(Context()).SetExample(*Master());
}

bool TDocDtlRules::PrefixGroupEnabled() const {
  // When there is no current row (RecNo < 0), the ID is empty and the group stays enabled. The
  // comparison ignores case and surrounding blanks.
  const QString id = Master()->RecNo() >= 0 ? Master()->AsString(QStringLiteral("DOCID")).trimmed().toUpper() : QString();
  return id != QLatin1String("ARDTL") && id != QLatin1String("APDTL");
}

void TDocDtlRules::SortPrefixes() {
  TdbOClientDataset& d = *Master();
  // Outside insert or edit state nothing is changed, so a browsed row is never rewritten.
  if (d.State() != TDataSetState::dsInsert && d.State() != TDataSetState::dsEdit) return;
  QList<QPair<QString, QString>> pairs;
  for (int i = 1; i <= 30; ++i) pairs.append({d.AsString(PrefixField(i)), d.AsString(DescriptionField(i))});
  const auto sorted = zdoc::SortedPrefixes(pairs);
  for (int i = 1; i <= 30; ++i) {
    const auto& p = sorted[i - 1];
    // Empty parts are written as null rather than as empty strings, so unused slots are stored as
    // null.
    d.SetFieldValue(PrefixField(i), p.first.isEmpty() ? QVariant() : QVariant(p.first));
    d.SetFieldValue(DescriptionField(i), p.second.isEmpty() ? QVariant() : QVariant(p.second));
  }
}
