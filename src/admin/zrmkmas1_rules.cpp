/*
 * Builds the Remark Reference List. CheckRange validates the typed ID range, and QuerySql turns
 * that range into a select on ML_Remark ordered by ID. Load runs the select and turns each row
 * into a list of values in the order that Columns names. The report pairs Columns with Load's rows
 * by position, so the two must change together.
 */
#include "admin/zrmkmas1_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"

const KvTextTable& TZrmkmas1Rules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Remark Reference List", "Remark Reference List"},
      {"title", "REMARK REFERENCE LIST", "REMARK REFERENCE LIST"},
      {"order_by", "排序:", "Order By"},
      {"order_remark", "Remark ID", "Remark ID"},
      {"remark_from", "Remark ID", "Remark ID"},
      {"remark_to", "至", "to"},
      {"range_error", "Input Range Error!", "Input Range Error!"},
      {"col_code", "Remark Code", "Remark Code"},
      {"col_content", "Description / Remark Content", "Description / Remark Content"},
      {"col_width", "Width", "Width"},
      {"col_font", "Font Name", "Font Name"},
      {"col_size", "Size", "Size"},
      {"col_linelimit", "Line Limit", "Line Limit"},
  };
  return texts;
}

void TZrmkmas1Rules::CheckRange(const QString& from, const QString& to, const QString& language) {
  // The comparison is QString's, by character code: a range from "B" to "A" throws, while an empty
  // end leaves that side open and is never checked.
  if (!from.isEmpty() && !to.isEmpty() && from > to)
    throw zsub::UserError(Texts().Get("range_error", language), QStringLiteral("edt_remarkfrom"));
}

QString TZrmkmas1Rules::QuerySql(const QString& from, const QString& to) {
  bool where = false;
  return QStringLiteral("select * from ML_Remark ") + zsub::AddRangeCondition(where, QStringLiteral("RemarkID"), from, to) +
         QStringLiteral(" order by RemarkID");
}

QStringList TZrmkmas1Rules::Columns() {
  return {"TREMARKID", "TDESCRIPTION", "TCONTENT", "TWIDTH", "TWIDTHMM", "TFONTNAME", "TFONTSIZE", "TLINELIMIT"};
}

QVector<QVariantList> TZrmkmas1Rules::Load(const QString& from, const QString& to) const {
  const KvContext::Query q = ctx_.Select(QuerySql(from, to));
  QVector<QVariantList> rows;
  for (q->First(); !q->Eof(); q->Next()) {
    // The width is read once and given both in pixels and, through zsub::PixelsToMm, in
    // millimetres.
    const int width = q->AsInteger(QStringLiteral("ContentWidth"));
    // IDs and font names are trimmed; the description and content go as stored.
    rows.append({q->AsString(QStringLiteral("RemarkID")).trimmed(), q->AsString(QStringLiteral("Description")),
                 q->AsString(QStringLiteral("RemarkContent")), width, zsub::PixelsToMm(width),
                 q->AsString(QStringLiteral("RemarkFontName")).trimmed(), q->AsInteger(QStringLiteral("RemarkFontSize")),
                 q->AsInteger(QStringLiteral("LineLimit"))});
  }
  return rows;
}
