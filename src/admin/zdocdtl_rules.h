#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

namespace zdoc {

// The twelve number patterns a document type may use.
const QStringList& SeqMethods();

// A document number: the company prefix when useCoPrefix, the document
// prefix when usePrefix, then the pattern's date and sequence part (nothing
// for a pattern outside the list). SP_GETNEWDOCNO builds the same shape.
QString DocNumber(const QString& seqMethod, const QString& companyPrefix, bool useCoPrefix, const QString& docPrefix,
                  bool usePrefix, const QDate& date, int seq);

// The thirty (prefix, description) pairs sorted the way "1." does: pairs
// with both parts empty dropped, the rest ordered by prefix + "##" +
// description, then padded with empty pairs to thirty.
QList<QPair<QString, QString>> SortedPrefixes(const QList<QPair<QString, QString>>& pairs);

}  // namespace zdoc

// Entry program "ZDOCDTL": one document type of ML_DOC.
class TDocDtlRules : public TDtlMasRules {
 public:
  explicit TDocDtlRules(KvContext context);

  static const KvTextTable& Texts();
  // Column names of prefix slot 1..30 ("PREFIXID", "PREFIXID2", ...).
  static QString PrefixField(int slot);
  static QString DescriptionField(int slot);

  // DOCID may be typed only while a new row is made; TABLENAME never.
  QStringList MasterReadOnlyFields() const override;

  // "Refresh Doc Example": EXAMPLE of the current row for today, sequence 1.
  void RefreshExample();
  // Ledger invoices take their prefixes elsewhere: the prefix group is off.
  bool PrefixGroupEnabled() const;
  // The "1." label: sorts the thirty pairs of the row being edited.
  void SortPrefixes();
};
