#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "ZDOCDTL2", "Document Sequence Summary": the last numbers kept in
// ML_SEQ for a prefix and year against the documents really stored.
class TDocSeqSummaryRules {
 public:
  explicit TDocSeqSummaryRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  struct DocType {
    QString docId, seqMethod, table, numName, dateName;
    QStringList prefixes;  // the thirty slots in order, empty ones included
  };
  // The ML_DOC row of `docId`; docId empty in the answer when there is none.
  DocType Load(const QString& docId) const;

  // The ML_SEQ rows of a prefix and year.
  static QString SeqSql(int year, const QString& prefix);
  // The count of stored documents of a prefix, year and month. Throws
  // UserError when the type's table or columns are not plain names.
  static QString CountSql(const DocType& doc, const QString& prefix, int year, int month);

  struct Line {
    QString prefix;
    int month = 0;
    qint64 last = 0;
    qint64 count = 0;
    bool ok() const { return last == count; }
    // prefix;month;last number;count;verdict
    QString Text() const;
  };
  struct Summary {
    QList<Line> lines;  // by month
    qint64 totalUsed = 0, totalCount = 0;
  };
  Summary Summarize(const DocType& doc, int year, const QString& prefix) const;

 private:
  KvContext ctx_;
};
