/*
 * Compares the sequence numbers used by one document type with the documents actually stored. Load
 * reads the type's table and column names and its 30 prefixes from ML_DOC. Summarize then takes
 * every month in ML_SEQ for a year and prefix, counts that month's documents in the type's own
 * table through CountSql, and totals both. Each Line prints as a semicolon-separated record ending
 * in OK or Warning.
 */
#include "admin/zdocdtl2_rules.h"

#include <algorithm>

#include "CommonPgm/zsub_error.h"
#include "admin/zdocdtl_rules.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TDocSeqSummaryRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Document Sequence Summary", "Document Sequence Summary"},
      {"lbl_docid", "Document ID", "文档编号"},
      {"lbl_seqmethod", "Sequence Method", "编号方式"},
      {"lbl_year", "Year", "年"},
      {"lbl_prefix", "Prefix", "前缀"},
      {"lbl_used", "Total no. used", "Total no. used"},
      {"lbl_count", "Total Transaction", "Total Transaction"},
      {"processing", "Processing...", "Processing..."},
      {"completed", "Process is completed.", "Process is completed."},
      {"no_doc", "Document Type not found!", "Document Type not found!"},
      {"bad_name", "Invalid table or column name in Document Control: ",
       "Invalid table or column name in Document Control: "},
  };
  return texts;
}

TDocSeqSummaryRules::DocType TDocSeqSummaryRules::Load(const QString& docId) const {
  QString cols = QStringLiteral("DOCID, SEQMETHOD, TABLENAME, NUMNAME, DATENAME");
  for (int i = 1; i <= 30; ++i) cols += QStringLiteral(", ") + TDocDtlRules::PrefixField(i);
  const KvContext::Query q =
      ctx_.Select(QStringLiteral("select ") + cols + QStringLiteral(" from ML_DOC where DOCID=") + kvsql::Quote(docId));
  DocType d;
  // An unknown DOCID returns an empty DocType, and its empty docId makes Summarize return an empty
  // Summary.
  if (!q->HasRows()) return d;
  d.docId = q->AsString(QStringLiteral("DOCID")).trimmed();
  d.seqMethod = q->AsString(QStringLiteral("SEQMETHOD")).trimmed();
  d.table = q->AsString(QStringLiteral("TABLENAME")).trimmed();
  d.numName = q->AsString(QStringLiteral("NUMNAME")).trimmed();
  d.dateName = q->AsString(QStringLiteral("DATENAME")).trimmed();
  // All 30 prefix slots are kept, blank ones as empty strings, so a list position is always the
  // slot number minus 1.
  for (int i = 1; i <= 30; ++i) d.prefixes << q->AsString(TDocDtlRules::PrefixField(i)).trimmed();
  return d;
}

QString TDocSeqSummaryRules::SeqSql(int year, const QString& prefix) {
  // The year goes into the statement as a number and the prefix is quoted.
  return QStringLiteral("select monthno,num from ml_seq  where yearno=") + QString::number(year) +
         QStringLiteral(" and prefixid=") + kvsql::Quote(prefix);
}

QString TDocSeqSummaryRules::CountSql(const DocType& doc, const QString& prefix, int year, int month) {
  // The names come from ML_DOC, typed by a user: never let one reshape the statement.
  auto check = [](const QString& name) {
    if (!kvsql::IsIdentifier(name))
      throw zsub::UserError(Texts().Get("bad_name", QStringLiteral("E")) + QStringLiteral("'") + name +
                            QStringLiteral("'"));
  };
  check(doc.table);
  QString sql = QStringLiteral("select count(1) reccount from ") + doc.table + QStringLiteral(" where 1=1");
  if (!doc.numName.isEmpty()) {
    check(doc.numName);
    // A two-letter prefix must match the first two characters of the number column. A prefix of
    // any length other than one or two, the empty one included, adds no number filter.
    if (prefix.size() == 2) {
      sql += QStringLiteral(" and substr(") + doc.numName + QStringLiteral(",1,") + QString::number(2) +
             QStringLiteral(")=") + kvsql::Quote(prefix);
    } else if (prefix.size() == 1) {
      sql += QStringLiteral(" and substr(") + doc.numName + QStringLiteral(",1,") + QString::number(1) +
             QStringLiteral(")=") + kvsql::Quote(prefix) + QStringLiteral(" and substr(") + doc.numName +
             QStringLiteral(",") + QString::number(2) + QStringLiteral(",") + QString::number(2) + QStringLiteral(")") +
             QStringLiteral(" in ('0','1','2','3','4','5','6','7','8','9')");
    }
  }
  // Without a date column, every row of the table counts in every month. With one, the year always
  // filters, and the month filters only when the sequence method contains mm.
  if (!doc.dateName.isEmpty()) {
    check(doc.dateName);
    sql += QStringLiteral(" and extract(year from ") + doc.dateName + QStringLiteral(")=") + QString::number(year);
    if (doc.seqMethod.contains(QLatin1String("mm")))
      sql += QStringLiteral(" and extract(month from ") + doc.dateName + QStringLiteral(")=") + QString::number(month);
  }
  return sql;
}

QString TDocSeqSummaryRules::Line::Text() const {
  // The last field reads OK or Warning as ok() decides.
  return prefix + QLatin1Char(';') + QString::number(month) + QLatin1Char(';') + QString::number(last) +
         QLatin1Char(';') + QString::number(count) + QLatin1Char(';') +
         (ok() ? QStringLiteral("OK") : QStringLiteral("Warning"));
}

TDocSeqSummaryRules::Summary TDocSeqSummaryRules::Summarize(const DocType& doc, int year,
                                                            const QString& prefix) const {
  Summary s;
  if (doc.docId.isEmpty()) return s;
  const KvContext::Query seq = ctx_.Select(SeqSql(year, prefix));
  QList<QPair<int, qint64>> months;
  for (int r = 0; r < seq->RecordCount(); ++r) {
    seq->SetRecNo(r);
    // NUM is read as text and converted; text that is not a number becomes 0.
    months.append({seq->AsInteger(QStringLiteral("MONTHNO")), seq->AsString(QStringLiteral("NUM")).toLongLong()});
  }
  // The pairs are sorted by month, then by number, so the lines come in month order whatever order
  // the query returned.
  std::sort(months.begin(), months.end());
  for (const auto& [month, last] : months) {
    Line line;
    line.prefix = prefix;
    line.month = month;
    line.last = last;
    // One count query runs per month. CountSql throws on a table or column name that is not an
    // identifier before any count query runs.
    const KvContext::Query n = ctx_.Select(CountSql(doc, prefix, year, month));
    line.count = n->HasRows() ? n->AsString(QStringLiteral("RECCOUNT")).toLongLong() : 0;
    // totalUsed adds up the last number of each month, and totalCount adds up the documents
    // counted in each month.
    s.totalUsed += line.last;
    s.totalCount += line.count;
    s.lines << line;
  }
  return s;
}
