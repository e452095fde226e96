/*
 * Implements the rules of material issue documents over the cds_IssueH/cds_IssueL datasets: texts,
 * grid layout, material picker, line checks and stock checks. `running_` keeps, per item, the
 * total of the new lines confirmed since the document was opened. That total is checked against
 * warehouse stock when each new line is confirmed and again before saving. It shrinks when an
 * unsaved line is deleted and is cleared by AfterOpen. Picking a material works only on a new
 * line, and a line with used quantity can neither drop below that use nor be deleted.
 */
#include "trading/issue_rules.h"

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
// The grid fields are listed in display order, with an optional ":width". kTitles gives their
// captions in the same order, 11 each, so the two lists must stay aligned.
const char* const kView =
    "iseq:40,itemno:70,itemcname:100,qty:60,useqty:60,whvno,remark:60,firststaff,firstupdate,laststaff,lastupdate";
const char* const kTitles =
    "序号,物品编号,物品名称,领料数量,已用数量,仓库编号,备注,输入人,输入日期,修改人,修改日期";
}  // namespace

// Each entry is a key and its text, looked up with language "C".
const KvTextTable& TIssueRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "生产领料", ""},
      {"lbl_bookdate", "领料日期", ""},
      {"lbl_vtxno", "领料编号", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_iseq", "序号", ""},
      {"lbl_material", "领料物品", ""},
      {"lbl_qty", "领料数量", ""},
      {"note_qty", "注意:领料数量一但保存就不能修改 ", ""},
      {"lbl_useqty", "已用数量", ""},
      {"lbl_whvno", "仓库编号", ""},
      {"btn_available", "查看仓库总数", ""},
      {"btn_deduct", "扣数", ""},
      {"hint_deduct", "查看扣数明细", ""},
      {"col_itemno", "物品编号", ""},
      {"col_name", "名称", ""},
      {"col_whvno", "仓库编号", ""},
      {"col_available", "可用数量", ""},
      {"err_qty_used", "错误:领料数量不能小于已用数量 !", ""},
      {"err_item", "错误:物品不能为空 !", ""},
      {"err_qty", "错误:领料数量不能小于 0 !", ""},
      {"err_stock", "错误:物品编号[ ", ""},
      {"err_stock2", " ]领料数量不能大于库存数量", ""},
      {"err_used_delete", "错误:领料物品的已用数量大于0,不能删除领料信息!", ""},
      {"err_date", "请输入正确的领料日期 !", ""},
      {"no_item", "请先输入物品编号,名称等信息!", ""},
      {"on_hand", "库存总数=", ""},
      {"on_hand2", " !", ""},
      {"saved", "保存成功,领料编号是 [ ", ""},
      {"saved2", " ] !", ""},
  };
  return texts;
}

TIssueRules::TIssueRules(KvContext context)
    : TDocRules(context, Tdm_master1::Instance()->cds_IssueH, Tdm_master1::Instance()->cds_IssueL) {
  // Marks QTY and USEQTY as the quantity fields of the lines dataset.
  Lines()->QuantityFields = {QStringLiteral("QTY"), QStringLiteral("USEQTY")};
}

QString TIssueRules::text(const char* key) const { return Texts().Get(key, QStringLiteral("C")); }

QString TIssueRules::GridView(bool) const { return QString::fromUtf8(kView); }
QString TIssueRules::GridTitles(bool) const { return QString::fromUtf8(kTitles); }
QString TIssueRules::SavedMessage(const QString& vtxno) const { return text("saved") + vtxno + text("saved2"); }
QString TIssueRules::BookDateMessage() const { return text("err_date"); }

QString TIssueRules::MaterialPickerSql() {
  // Lists only stock rows above the small quantity cutoff whose item is not status 'X', sorted by
  // name. Its column order is itemno, cname, whvno, qty.
  return QStringLiteral(
      " select b.itemno,b.cname,b.whvno,h.qty from whh h inner join kvitem b on h.itemno=b.itemno "
      "where h.qty>0.0000999 and  b.status<>'X' order by b.cname ");
}

QStringList TIssueRules::MaterialColumns() const {
  return {text("col_itemno"), text("col_name"), text("col_available"), text("col_whvno")};
}

// Reorders each query row to itemno, name, on-hand rounded to 2 decimals, whvno, to match
// MaterialColumns. ChooseMaterialRow reads indexes 2 and 3 back in the same order.
QVector<QVariantList> TIssueRules::MaterialRows() const {
  const KvContext::Query q = Context().Select(MaterialPickerSql());
  QVector<QVariantList> rows;
  for (int r = 0; r < q->RecordCount(); ++r)
    rows << QVariantList{q->Value(r, 0), q->Value(r, 1), kvmoney::RoundTo(2, q->Value(r, 3).toDouble()),
                         q->Value(r, 2)};
  return rows;
}

void TIssueRules::ChooseMaterialRow(const QVariantList& row) {
  ChooseMaterial(row.value(0).toString(), row.value(1).toString(), row.value(3).toString(), row.value(2).toDouble());
}

// A picked material is taken only while a line is being edited and that line is new.
bool TIssueRules::MaterialEditable() const { return LineEditing() && State() == LineNew; }

// Does nothing on a line that is not new. Otherwise the whole on-hand quantity is proposed as QTY.
void TIssueRules::ChooseMaterial(const QString& itemNo, const QString& name, const QString& whvno, double onHand) {
  if (!MaterialEditable()) return;
  Lines()->SetFieldValue(QStringLiteral("ITEMNO"), itemNo);
  Lines()->SetFieldValue(QStringLiteral("ITEMCNAME"), name);
  Lines()->SetFieldValue(QStringLiteral("QTY"), kvmoney::RoundTo(2, onHand));
  Lines()->SetFieldValue(QStringLiteral("WHVNO"), whvno);
}

void TIssueRules::CheckLine(TdbOClientDataset& l) {
  const double qty = l.AsFloat(QStringLiteral("QTY"));
  if (l.AsFloat(QStringLiteral("USEQTY")) - qty > kTolerance)
    throw zsub::UserError(text("err_qty_used"), QStringLiteral("QTY"));
  if (l.AsString(QStringLiteral("ITEMNO")).trimmed().isEmpty() ||
      l.AsString(QStringLiteral("ITEMCNAME")).trimmed().isEmpty())
    throw zsub::UserError(text("err_item"), QStringLiteral("ITEMNO"));
  if (qty < -kTolerance) throw zsub::UserError(text("err_qty"), QStringLiteral("QTY"));
}

void TIssueRules::checkStock(const QString& item, double requested) const {
  CheckOnHand(item, requested, text("err_stock") + item + text("err_stock2"));
}

// Only new lines count. The requested amount is this line plus what earlier new lines of the same
// item already hold. With 3 already confirmed and a new line of 4, the stock check uses 7, and the
// running total becomes 7 only if that check passes. Each new line then gets its own SOURCENO, the
// key that production lines in issueprod_rules refer to as ISSUESOURCENO.
void TIssueRules::BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
  if (!isNew) return;
  const QString item = l.AsString(QStringLiteral("ITEMNO")).trimmed();
  const double requested = l.AsFloat(QStringLiteral("QTY")) + running_.Total(item);
  checkStock(item, requested);
  running_.Set(item, requested);
  l.SetFieldValue(QStringLiteral("SOURCENO"), zsub::GetNewKey(QStringLiteral("genno")));
}

void TIssueRules::CheckDeleteLineFirst(TdbOClientDataset& l) {
  if (l.AsFloat(QStringLiteral("USEQTY")) > kTolerance) throw zsub::UserError(text("err_used_delete"));
}

// Only lines confirmed since opening are in running_. In edit mode, a line already stored in
// IssueL, found by KEYNO and ISEQ, was never added and is not subtracted.
void TIssueRules::BeforeDeleteLine(TdbOClientDataset& l) {
  const QString item = l.AsString(QStringLiteral("ITEMNO")).trimmed();
  if (!running_.Contains(item)) return;
  if (Mode() == ModeEdit &&
      Context().Exists(QStringLiteral(" select KEYNO from IssueL where KEYNO=") +
                       kvsql::Quote(l.AsString(QStringLiteral("KEYNO"))) + QStringLiteral(" and ISEQ=") +
                       QString::number(l.AsInteger(QStringLiteral("ISEQ")))))
    return;
  running_.Reduce(item, l.AsFloat(QStringLiteral("QTY")));
}

// Every item's running total is checked against stock once more at save time.
void TIssueRules::CheckBeforeSave() {
  for (const QString& item : running_.Keys()) checkStock(item, running_.Total(item));
}

// The item comes from the current line when there are lines or one is being edited; otherwise the
// user is told to enter an item first. A missing whh row counts as 0 on hand, and the amount is
// shown with up to 2 decimals.
void TIssueRules::ShowAvailable() const {
  const QString item = Lines()->RecordCount() > 0 || LineEditing()
                           ? Lines()->AsString(QStringLiteral("ITEMNO")).trimmed()
                           : QString();
  if (item.isEmpty()) {
    Context().Ui().ShowMsg(text("no_item"), 0, QStringLiteral("C"));
    return;
  }
  const KvContext::Query q = Context().Select(QStringLiteral("select qty from whh where itemno=") + kvsql::Quote(item));
  const double onHand = q->RecordCount() > 0 ? q->AsFloat(q->Fields().first().name) : 0.0;
  Context().Ui().ShowMsg(text("on_hand") + FormatUpTo2(onHand) + text("on_hand2"), 0, QStringLiteral("C"));
}
