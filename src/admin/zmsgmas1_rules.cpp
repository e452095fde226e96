/*
 * Builds the query of the message log list from a date range and a status choice, using the Status
 * values declared with the class.
 */
#include "admin/zmsgmas1_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/kvsql.h"

const KvTextTable& TZmsgmas1Rules::Texts() {
  static const KvTextTable texts = {
      {"caption", "User Message Log List", "User Message Log List"},
      {"title", "USER MESSAGE LOG LIST", "USER MESSAGE LOG LIST"},
      {"order_by", "Order By", "Order By"},
      {"order_date", "Date", "Date"},
      {"date_from", "Message Date", "Message Date"},
      {"date_to", "to", "to"},
      {"status", "Message Status", "Message Status"},
      {"all", "All", "All"},
      {"unread", "Unread", "Unread"},
      {"read", "Read", "Read"},
      {"range_error", "Input Range Error!", "Input Range Error!"},
      {"col_date", "Send Date", "Send Date"},
      {"col_from", "From", "From"},
      {"col_to", "To", "To"},
      {"col_status", "Status", "Status"},
      {"col_msg", "Message / Receiver Action", "Message / Receiver Action"},
  };
  return texts;
}

QString TZmsgmas1Rules::QuerySql(const QDate& from, const QDate& to, int status) {
  // The range is checked only when both dates are valid. The message is the fixed English text,
  // not taken from Texts.
  if (from.isValid() && to.isValid() && from > to)
    throw zsub::UserError(QStringLiteral("Input Range Error!"), QStringLiteral("dte_from"));
  QString sql = QStringLiteral("select * from ML_USERMSG ");
  // The upper bound is the day after `to`, with a strict less-than. For example, to = day N admits
  // every time before the start of day N+1, so the whole of day N is included.
  sql += QStringLiteral("where SendDate>=") + kvsql::QuoteDate(from) + QStringLiteral(" and SendDate<") +
         kvsql::QuoteDate(to.addDays(1));
  // All, or any value other than Unread and Read, adds no status condition.
  if (status == Unread) sql += QStringLiteral(" and Status='U'");
  if (status == Read) sql += QStringLiteral(" and Status='R'");
  return sql + QStringLiteral(" order by SendDate");
}
