/*
 * Builds the User List report: it checks the user code range, composes a select over the stored
 * procedure sp_zusrmas1 with an optional status filter, and turns each returned row into one flat
 * list of printed values. QuerySql relies on RangeTo to close an open upper end of the range. Load
 * runs that query through the context. It then spreads each row's packed function authorisations
 * and comma-separated function list over kSlots numbered columns, in the same order that Columns()
 * names them.
 */
#include "admin/zusrmas1_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

namespace {
// Function slots per printed line. Columns and Load each add three groups of this many values, so
// a row has 11 + 3 × 12 = 47 entries; both must change together.
constexpr int kSlots = 12;
}

const KvTextTable& TZusrmas1Rules::Texts() {
  static const KvTextTable texts = {
      {"caption", "用户清单", "User List"},
      {"title", "USER LIST", "USER LIST"},
      {"order_by", "排序:", "Order By"},
      {"order_user", "用户代码", "User Code"},
      {"user_from", "用户代码:", "User Code"},
      {"user_to", "至", "to"},
      {"status", "用户状态:", "User Status"},
      {"active", "在用用户", "Active User"},
      {"inactive", "停用用户", "Inactive User"},
      {"all", "ALL", "ALL"},
      {"include_security", "包括模块权限", "Include Program Security"},
      {"page_break", "每个用户分页", "Page break by User"},
      {"range_error", "Input Range Error!", "Input Range Error!"},
      {"user_id", "User ID", "User ID"},
      {"name", "Name", "Name"},
      {"section", "Section", "Section"},
      {"level", "Level", "Level"},
      {"type_no", "Type No.", "Type No."},
      {"equal_user", "Equivalent User", "Equivalent User"},
      {"secured_by", "(Secured by: %1)", "(Secured by: %1)"},
  };
  return texts;
}

// Uses plain QString ordering, so codes compare character by character: "B10" sorts before "B9"
// and is not a range error. If either end is empty, there is no check.
void TZusrmas1Rules::CheckRange(const QString& from, const QString& to, const QString& language) {
  if (!from.isEmpty() && !to.isEmpty() && from > to)
    throw zsub::UserError(Texts().Get("range_error", language), QStringLiteral("edt_userfrom"));
}

// Examples: ("A", "") gives "A", so the query covers exactly user A. ("", "M") gives "M". ("", "")
// gives the QChar(0xFF) string.
QString TZusrmas1Rules::RangeTo(const QString& from, const QString& to) {
  if (!to.isEmpty()) return to;
  return from.isEmpty() ? QString(QChar(0xFF)) : from;
}

// The lower end goes to the procedure unchanged, even when empty; both ends pass through
// kvsql::Quote. AllUsers, or any status other than the two handled, adds no where clause. The
// order by user then program keeps each user's program lines together.
QString TZusrmas1Rules::QuerySql(const QString& from, const QString& to, int status) {
  QString sql = QStringLiteral("select o.* from sp_zusrmas1(") + kvsql::Quote(from) + QLatin1Char(',') +
                kvsql::Quote(RangeTo(from, to)) + QStringLiteral(") o");
  if (status == ActiveUsers) sql += QStringLiteral(" where o.ostatus='O'");
  if (status == InactiveUsers) sql += QStringLiteral(" where o.ostatus='X'");
  return sql + QStringLiteral(" order by o.ouserid,o.oprogramid");
}

// The order here must match the order in which Load appends values: the 11 fixed columns, then all
// auth slots, then all list slots, then all captions.
QStringList TZusrmas1Rules::Columns() {
  QStringList c = {"TUSERID", "TNAME",   "TSECTION",     "TLEVELNO", "TUSERTYPENO", "TEQUALUSERID",
                   "TSTATUS", "TMARK",   "TPROGRAMID",   "TDESCRIPTION", "TSECUREBYUSERID"};
  for (int i = 1; i <= kSlots; ++i) c << QStringLiteral("TFUNCTIONAUTH%1").arg(i);
  for (int i = 1; i <= kSlots; ++i) c << QStringLiteral("TFUNCTIONLIST%1").arg(i);
  for (int i = 1; i <= kSlots; ++i) c << QStringLiteral("TCAPTION%1").arg(i);
  return c;
}

QVector<QVariantList> TZusrmas1Rules::Load(const QString& from, const QString& to, int status) const {
  const KvContext::Query q = ctx_.Select(QuerySql(from, to, status));
  const QString lang = SessionLanguage();
  QVector<QVariantList> rows;
  // Each procedure row becomes one printed line. A user with several programs therefore gets
  // several lines with the same user columns.
  for (q->First(); !q->Eof(); q->Next()) {
    // Trimmed, so a value made only of blanks counts as "not secured" and adds nothing to the
    // description.
    const QString secured = q->AsString(QStringLiteral("OSECUREBYUSERID")).trimmed();
    QString description = q->AsString(QStringLiteral("OPGMDESCRIPTION"));
    // With secured = "ADMIN", the description gets the "secured_by" text appended, with %1
    // replaced by ADMIN.
    if (!secured.isEmpty()) description += Texts().Get("secured_by", lang).arg(secured);
    const QString status1 = q->AsString(QStringLiteral("OSTATUS"));
    const QString program = q->AsString(QStringLiteral("OPROGRAMID"));
    QVariantList row = {q->AsString(QStringLiteral("OUSERID")),
                        q->AsString(QStringLiteral("ONAME")),
                        q->AsString(QStringLiteral("OSECTION")),
                        q->AsInteger(QStringLiteral("OLEVELNO")),
                        q->AsString(QStringLiteral("OUSERTYPENO")),
                        q->AsString(QStringLiteral("OEQUALUSERID")),
                        status1,
                        status1 == QLatin1String("X") ? QStringLiteral("*") : QString(),
                        program,
                        description,
                        secured};
    // OFUNCTIONAUTH is read one character per slot. For "YN", slot 1 gets "Y", slot 2 gets "N",
    // and slots 3 to 12 are empty. Characters past the twelfth are dropped.
    const QString auth = q->AsString(QStringLiteral("OFUNCTIONAUTH"));
    const QStringList list = q->AsString(QStringLiteral("OFUNCTIONLIST")).split(QLatin1Char(','));
    for (int i = 0; i < kSlots; ++i) row << (i < auth.size() ? QString(auth[i]) : QString());
    // QStringList::value gives an empty string past the list's end, so a short list leaves empty
    // names. The caption loop below still writes the number: the list "Add,Edit" gives captions
    // "1.Add", "2.Edit", "3.", … "12.".
    for (int i = 0; i < kSlots; ++i) row << list.value(i);
    // A user without any program: his line stays blank.
    for (int i = 0; i < kSlots; ++i)
      row << (program.isEmpty() ? QString() : QStringLiteral("%1.%2").arg(i + 1).arg(list.value(i)));
    rows.append(row);
  }
  return rows;
}
