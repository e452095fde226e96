/*
 * Production-receipt rules that draw their material from issue lines rather than from warehouse
 * stock. The picker lists issue lines that still have an open quantity (qty minus useqty) on
 * headers not marked 'X'. Choosing one also stores its source number in ISSUESOURCENO. Running
 * totals are keyed by that source number, and requested amounts are checked against the issue
 * line's open quantity through the same CheckOnHand call, given the open-quantity query.
 */
#include "trading/issueprod_rules.h"

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
// Same as the issue grid, but with issuesourceno in place of useqty. Its 11 fields match the 11
// titles in kTitles.
const char* const kView =
    "iseq:40,itemno:70,itemcname:100,qty:60,whvno,issuesourceno,remark:60,firststaff,firstupdate,laststaff,"
    "lastupdate";
const char* const kTitles =
    "序号,物品编号,物品名称,用料数量,仓库编号,来源编号,备注,输入人,输入日期,修改人,修改日期";
}  // namespace

const KvTextTable& TIssueProdRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "生产入库", ""},
      {"col_source", "来源编号", ""},
      {"err_open", "错误:物品用料数量不能大于领料数量 ", ""},
      {"open", "领料总数=", ""},
      {"open2", " !", ""},
  };
  return texts;
}

TIssueProdRules::TIssueProdRules(KvContext context)
    : TProdinRules(context, Tdm_master1::Instance()->cds_IssueProdH, Tdm_master1::Instance()->cds_IssueProdL) {}

QString TIssueProdRules::GridView(bool) const { return QString::fromUtf8(kView); }
QString TIssueProdRules::GridTitles(bool) const { return QString::fromUtf8(kTitles); }

// The columns are itemno, cname, whvno, the remaining quantity as qty, and the issue line's
// sourceno as issuesourceno.
QString TIssueProdRules::IssueLinePickerSql() {
  return QStringLiteral(
      " select b.itemno,b.cname,b.whvno,l.qty-l.useqty as qty,l.sourceno issuesourceno from issuel l inner join "
      "issueh h on l.keyno=h.keyno inner join kvitem b on l.itemno=b.itemno where h.status<>'X' and  "
      "b.status<>'X'  and l.qty-l.useqty>0.0000999 order by b.cname");
}

// Adds the source-number caption as a fifth column after the base class's captions.
QStringList TIssueProdRules::MaterialColumns() const {
  return TProdinRules::MaterialColumns() << Texts().Get("col_source", QStringLiteral("C"));
}

// Rows are itemno, name, open quantity rounded to 2 decimals, whvno and source number.
// ChooseMaterialRow reads them back by these same indexes.
QVector<QVariantList> TIssueProdRules::MaterialRows() const {
  const KvContext::Query q = Context().Select(IssueLinePickerSql());
  QVector<QVariantList> rows;
  for (int r = 0; r < q->RecordCount(); ++r)
    rows << QVariantList{q->Value(r, 0), q->Value(r, 1), kvmoney::RoundTo(2, q->Value(r, 3).toDouble()),
                         q->Value(r, 2), q->Value(r, 4)};
  return rows;
}

void TIssueProdRules::ChooseMaterialRow(const QVariantList& row) {
  ChooseIssueLine(row.value(0).toString(), row.value(1).toString(), row.value(3).toString(),
                  row.value(2).toDouble(), row.value(4).toString());
}

// The editable check comes first, so ISSUESOURCENO is never written when ChooseMaterial would skip
// the line.
void TIssueProdRules::ChooseIssueLine(const QString& itemNo, const QString& name, const QString& whvno,
                                      double open, const QString& issueSourceNo) {
  if (!MaterialEditable()) return;
  ChooseMaterial(itemNo, name, whvno, open);
  Lines()->SetFieldValue(QStringLiteral("ISSUESOURCENO"), issueSourceNo);
}

// Totals are kept per issue line, so two receipt lines drawing on the same issue line add up
// against its one open quantity.
QString TIssueProdRules::RunningKey(const TdbOClientDataset& l) const {
  return l.AsString(QStringLiteral("ISSUESOURCENO")).trimmed();
}

namespace {
// The open quantity of one issue line: qty 10 with useqty 4 gives 6. It is used both for display
// and for the check.
QString openSql(const QString& issueSourceNo) {
  return QStringLiteral(
             " select l.qty-l.useqty as qty from issuel l inner join issueh h on l.keyno=h.keyno where "
             "h.status<>'X' and l.sourceno=") +
         kvsql::Quote(issueSourceNo) + QStringLiteral(" and l.qty-l.useqty>0.0000999");
}
}  // namespace

// A fully used line or a cancelled header returns no row, which counts as 0.
double TIssueProdRules::OpenQuantity(const QString& issueSourceNo) const {
  const KvContext::Query q = Context().Select(openSql(issueSourceNo));
  return q->RecordCount() > 0 ? q->AsFloat(q->Fields().first().name) : 0.0;
}

// The open-quantity query of the given source number is passed in, so the check measures against
// that issue line's open quantity.
void TIssueProdRules::CheckAvailable(const QString& key, double requested) const {
  CheckOnHand(key, requested, Texts().Get("err_open", QStringLiteral("C")), openSql(key));
}

// Shows the open quantity of the current line's issue source number. With no lines, or a blank
// source number, the user is told to enter an item first.
void TIssueProdRules::ShowAvailable() const {
  const QString source = Lines()->RecordCount() > 0 || LineEditing()
                             ? Lines()->AsString(QStringLiteral("ISSUESOURCENO")).trimmed()
                             : QString();
  if (source.isEmpty()) {
    Context().Ui().ShowMsg(text("no_item"), 0, QStringLiteral("C"));
    return;
  }
  const QString language = QStringLiteral("C");
  Context().Ui().ShowMsg(
      Texts().Get("open", language) + FormatUpTo2(OpenQuantity(source)) + Texts().Get("open2", language), 0,
      language);
}
