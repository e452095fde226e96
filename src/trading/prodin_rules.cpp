/*
 * Business rules for a production entry whose header names the produced item, its quantity, unit
 * price and amount, and whose lines list the materials consumed. The product may be picked only in
 * a new document before its first line, and no material line may be added or deleted once the
 * produced lot has a used quantity. Each new material line is checked against available stock
 * together with the earlier new lines of the same key, using `running_`. Deleting an unsaved line
 * gives its quantity back to that running total, and the save checks every counted key against
 * stock again. `AfterOpen` clears the totals on each opening.
 */
#include "trading/prodin_rules.h"

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
// Grid columns as name:width pairs; `kTitles` holds one caption per column in the same order, so
// the two lists must change together.
const char* const kView =
    "iseq:40,itemno:70,itemcname:100,qty:60,whvno,remark:60,firststaff,firstupdate,laststaff,lastupdate";
const char* const kTitles = "序号,物品编号,物品名称,用料数量,仓库编号,备注,输入人,输入日期,修改人,修改日期";
}  // namespace

// One static table shared by all instances; `text()` looks up entries by key with the "C"
// argument.
const KvTextTable& TProdinRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "生产直入库", ""},
      {"lbl_bookdate", "生产日期", ""},
      {"lbl_vtxno", "生产编号", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_product", "生产物品", ""},
      {"lbl_qty", "生产数量", ""},
      {"lbl_useqty", "已用数量", ""},
      {"lbl_unitprice", "生产单价", ""},
      {"lbl_amount", "金额", ""},
      {"lbl_whvno", "仓库编号", ""},
      {"lbl_iseq", "序号", ""},
      {"lbl_material", "原料物品", ""},
      {"lbl_lqty", "用料数量", ""},
      {"note_lqty", "注意:用料数量一但保存就不能修改 ", ""},
      {"btn_available", "查看仓库总数", ""},
      {"btn_deduct", "扣", ""},
      {"hint_deduct", "查看扣数明细", ""},
      {"col_itemno", "物品编号", ""},
      {"col_name", "名称", ""},
      {"col_whvno", "仓库编号", ""},
      {"col_available", "可用数量", ""},
      {"err_no_product_line", "错误:生产的物品不能为空,请先输入生产物品 !", ""},
      {"err_product_used_new", "错误:生产物品的已用数量大于0,不能新增用料了!", ""},
      {"err_product_used_delete", "错误:生产物品的已用数量大于0,不能删除用料信息!", ""},
      {"err_item", "错误:物品不能为空 !", ""},
      {"err_same", "错误:原料物品不能和生产物品相同 !", ""},
      {"err_lqty", "错误:用料数量不能小于 0 !", ""},
      {"err_stock", "错误:物品编号[ ", ""},
      {"err_stock2", " ]用料数量不能大于库存数量", ""},
      {"err_date", "请输入正确的生产日期 !", ""},
      {"err_price", "错误:生产单价不能小于 0 !", ""},
      {"err_no_product", "错误:生产的物品不能为空 !", ""},
      {"err_qty", "错误:生产数量不能小于 0 !", ""},
      {"err_qty_used", "错误:生产数量不能小于已用数量 !", ""},
      {"err_no_lines", "错误:生产物料不能为空,下面的表格中至少要有一条数据 !", ""},
      {"no_item", "请先输入物品编号,名称等信息!", ""},
      {"on_hand", "库存总数=", ""},
      {"on_hand2", " !", ""},
      {"saved", "保存成功,生产编号是 [ ", ""},
      {"saved2", " ] !", ""},
  };
  return texts;
}

// Binds the rules to the shared trading data module's production header and line datasets.
TProdinRules::TProdinRules(KvContext context)
    : TProdinRules(context, Tdm_master1::Instance()->cds_prodH, Tdm_master1::Instance()->cds_prodL) {}

TProdinRules::TProdinRules(KvContext context, TdbOClientDataset* header, TdbOClientDataset* lines)
    : TDocRules(context, header, lines) {
  // The header lists QTY, USEQTY and UNITPRICE as quantity fields and the lines list only QTY; a
  // subclass built through this protected constructor gets the same lists.
  header->QuantityFields = {QStringLiteral("QTY"), QStringLiteral("USEQTY"), QStringLiteral("UNITPRICE")};
  lines->QuantityFields = {QStringLiteral("QTY")};
}

QString TProdinRules::text(const char* key) const { return Texts().Get(key, QStringLiteral("C")); }

// The flag is ignored: the same columns are shown whether or not prices are visible.
QString TProdinRules::GridView(bool) const { return QString::fromUtf8(kView); }
QString TProdinRules::GridTitles(bool) const { return QString::fromUtf8(kTitles); }
QString TProdinRules::SavedMessage(const QString& vtxno) const { return text("saved") + vtxno + text("saved2"); }
QString TProdinRules::BookDateMessage() const { return text("err_date"); }

QString TProdinRules::ProductPickerSql() {
  return QStringLiteral("select b.itemno,b.cname,b.whvno from kvitem b where b.status<>'X' order by b.cname ");
}

// Only items with whh quantity above 0.0000999 are offered, so a tiny rounding residue does not
// count as stock; items with status X are left out.
QString TProdinRules::MaterialPickerSql() {
  return QStringLiteral(
      " select b.itemno,b.cname,b.whvno,h.qty from whh h inner join kvitem b on h.itemno=b.itemno "
      "where h.qty>0.0000999 and  b.status<>'X' order by b.cname ");
}

QStringList TProdinRules::MaterialColumns() const {
  return {text("col_itemno"), text("col_name"), text("col_available"), text("col_whvno")};
}

// The select returns itemno, cname, whvno, qty, and each row is rebuilt as itemno, name, qty to
// two decimals, whvno to match `MaterialColumns`; for example, an on-hand quantity of 3.456 is
// offered as 3.46.
QVector<QVariantList> TProdinRules::MaterialRows() const {
  const KvContext::Query q = Context().Select(MaterialPickerSql());
  QVector<QVariantList> rows;
  for (int r = 0; r < q->RecordCount(); ++r)
    rows << QVariantList{q->Value(r, 0), q->Value(r, 1), kvmoney::RoundTo(2, q->Value(r, 3).toDouble()),
                         q->Value(r, 2)};
  return rows;
}

// Reads row index 3 as the warehouse and index 2 as the available quantity, which is the order
// `MaterialRows` produces.
void TProdinRules::ChooseMaterialRow(const QVariantList& row) {
  ChooseMaterial(row.value(0).toString(), row.value(1).toString(), row.value(3).toString(), row.value(2).toDouble());
}

// ---------------------------------------------------------------- state

bool TProdinRules::ProductChosen() const {
  // A product counts as chosen only when a header record exists and both ITEMNO and ITEMCNAME are
  // non-blank after trimming.
  const TdbOClientDataset& h = *Header();
  return h.RecordCount() > 0 && !h.AsString(QStringLiteral("ITEMNO")).trimmed().isEmpty() &&
         !h.AsString(QStringLiteral("ITEMCNAME")).trimmed().isEmpty();
}

bool TProdinRules::ProductUsed() const {
  return Header()->RecordCount() > 0 && Header()->AsFloat(QStringLiteral("USEQTY")) > kTolerance;
}

bool TProdinRules::ProductEditable() const { return Mode() == ModeNew && !HasLines(); }

bool TProdinRules::MaterialEditable() const { return LineEditing() && State() == LineNew; }

void TProdinRules::ChooseProduct(const QString& itemNo, const QString& name, const QString& whvno) {
  // A pick that arrives while the product is locked (edit mode, or lines already present) is
  // dropped without a message.
  if (!ProductEditable()) return;
  // The header is put into edit before any field is written.
  EditHeader();
  Header()->SetFieldValue(QStringLiteral("ITEMNO"), itemNo);
  Header()->SetFieldValue(QStringLiteral("ITEMCNAME"), name);
  Header()->SetFieldValue(QStringLiteral("WHVNO"), whvno);
}

void TProdinRules::ChooseMaterial(const QString& itemNo, const QString& name, const QString& whvno,
                                  double available) {
  // Ignored unless a new line is open, so a saved line's material and quantity never change
  // through the picker.
  if (!MaterialEditable()) return;
  Lines()->SetFieldValue(QStringLiteral("ITEMNO"), itemNo);
  Lines()->SetFieldValue(QStringLiteral("ITEMCNAME"), name);
  // The whole available quantity, rounded to cents, is proposed; `BeforeConfirmLine` still checks
  // it against stock.
  Lines()->SetFieldValue(QStringLiteral("QTY"), kvmoney::RoundTo(2, available));
  Lines()->SetFieldValue(QStringLiteral("WHVNO"), whvno);
}

void TProdinRules::RecalcAmount() {
  // Nothing is recomputed in view mode or with an empty header.
  if (ViewMode() || Header()->RecordCount() == 0) return;
  TdbOClientDataset& h = *Header();
  const double price = h.AsFloat(QStringLiteral("UNITPRICE"));
  // A zero price gives 0 without multiplying; otherwise, for example, QTY 3 × UNITPRICE 1.25 gives
  // AMOUNT 3.75.
  const double amount = price == 0.0 ? 0.0 : kvmoney::RoundTo(2, h.AsFloat(QStringLiteral("QTY")) * price);
  // When the amount is unchanged the header is not put into edit, so leaving a field without a
  // change does not mark the header dirty.
  if (h.AsFloat(QStringLiteral("AMOUNT")) == amount) return;
  EditHeader();
  h.SetFieldValue(QStringLiteral("AMOUNT"), amount);
}

// ---------------------------------------------------------------- header and lines

void TProdinRules::InitNewHeader(TdbOClientDataset& h) {
  // After the base initialisation, the four numeric header fields start at zero rather than empty.
  TDocRules::InitNewHeader(h);
  for (const char* f : {"UNITPRICE", "AMOUNT", "QTY", "USEQTY"}) h.SetFieldValue(QLatin1String(f), 0.0);
}

void TProdinRules::CheckLineCommand(int state) {
  // Every line command needs a chosen product first, and the message points at the header's
  // ITEMNO.
  if (!ProductChosen()) throw zsub::UserError(text("err_no_product_line"), QStringLiteral("ITEMNO"));
  // Editing an existing line is still allowed after the lot is used; only adding a new one is
  // refused.
  if (state == LineNew && ProductUsed()) throw zsub::UserError(text("err_product_used_new"));
}

void TProdinRules::CheckLine(TdbOClientDataset& l) {
  const QString item = l.AsString(QStringLiteral("ITEMNO")).trimmed();
  if (item.isEmpty() || l.AsString(QStringLiteral("ITEMCNAME")).trimmed().isEmpty())
    throw zsub::UserError(text("err_item"), QStringLiteral("ITEMNO"));
  // The material is compared with the product after trimming both, so " A1" and "A1" are the same
  // item.
  if (item == Header()->AsString(QStringLiteral("ITEMNO")).trimmed())
    throw zsub::UserError(text("err_same"), QStringLiteral("ITEMNO"));
  // The tolerance lets zero and tiny negative rounding pass; only a quantity clearly below zero is
  // refused.
  if (l.AsFloat(QStringLiteral("QTY")) < -kTolerance) throw zsub::UserError(text("err_lqty"), QStringLiteral("QTY"));
}

QString TProdinRules::RunningKey(const TdbOClientDataset& l) const {
  // Trimmed so that lines differing only in spaces share one running total; subclasses may count
  // by another key.
  return l.AsString(QStringLiteral("ITEMNO")).trimmed();
}

void TProdinRules::CheckAvailable(const QString& key, double requested) const {
  CheckOnHand(key, requested, text("err_stock") + key + text("err_stock2"));
}

void TProdinRules::KeyNewLine(TdbOClientDataset& l) {
  // SOURCENO is taken from the "genno" key generator only after the line has passed every check.
  l.SetFieldValue(QStringLiteral("SOURCENO"), zsub::GetNewKey(QStringLiteral("genno")));
}

void TProdinRules::BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
  // Edited lines are not counted again: their quantity is not changed on confirm.
  if (!isNew) return;
  // This line together with the earlier new lines of the same key.
  const QString key = RunningKey(l);
  // For example, earlier new lines of item A totalling 5 plus this line's 3 means 8 is checked
  // against stock.
  const double requested = l.AsFloat(QStringLiteral("QTY")) + running_.Total(key);
  CheckAvailable(key, requested);
  // The total is stored only after the check passes, so a refused line leaves the running totals
  // unchanged.
  running_.Set(key, requested);
  KeyNewLine(l);
}

void TProdinRules::CheckDeleteLineFirst(TdbOClientDataset& l) {
  (void)l;
  // Blocks any deletion of a material line once the produced lot has been drawn from.
  if (ProductUsed()) throw zsub::UserError(text("err_product_used_delete"));
}

void TProdinRules::BeforeDeleteLine(TdbOClientDataset& l) {
  // Only lines added in this opening count in the running totals.
  const QString key = RunningKey(l);
  // A key that has no running total has nothing to give back.
  if (!running_.Contains(key)) return;
  // In edit mode, a line found in the stored line table by KEYNO and ISEQ is a saved line, which
  // was never counted, so it is skipped.
  if (Mode() == ModeEdit &&
      Context().Exists(QStringLiteral(" select KEYNO from ") + LineTable() + QStringLiteral(" where KEYNO=") +
                       kvsql::Quote(l.AsString(QStringLiteral("KEYNO"))) + QStringLiteral(" and ISEQ=") +
                       QString::number(l.AsInteger(QStringLiteral("ISEQ")))))
    return;
  // A new line's quantity is taken back out of its key's total, so a later line of that key may
  // use it again.
  running_.Reduce(key, l.AsFloat(QStringLiteral("QTY")));
}

// Checks run in a fixed order and stop at the first failure: price, product, quantity, used
// quantity against quantity, at least one line, and then stock.
void TProdinRules::CheckBeforeSave() {
  const TdbOClientDataset& h = *Header();
  if (h.AsFloat(QStringLiteral("UNITPRICE")) < -kTolerance)
    throw zsub::UserError(text("err_price"), QStringLiteral("UNITPRICE"));
  if (!ProductChosen()) throw zsub::UserError(text("err_no_product"), QStringLiteral("ITEMNO"));
  const double qty = h.AsFloat(QStringLiteral("QTY"));
  if (qty < -kTolerance) throw zsub::UserError(text("err_qty"), QStringLiteral("QTY"));
  // The used quantity may not exceed the produced quantity beyond the tolerance; for example,
  // USEQTY 10 with QTY 8 is refused.
  if (h.AsFloat(QStringLiteral("USEQTY")) - qty > kTolerance)
    throw zsub::UserError(text("err_qty_used"), QStringLiteral("QTY"));
  if (!HasLines()) throw zsub::UserError(text("err_no_lines"));
  // Stock taken by others since the lines were confirmed.
  for (const QString& key : running_.Keys()) CheckAvailable(key, running_.Total(key));
  // The amount is recomputed last so the saved AMOUNT matches the final quantity and price.
  RecalcAmount();
}

void TProdinRules::ShowAvailable() const {
  // The current line's item is used only when lines exist or a line is being edited; otherwise the
  // "enter an item first" message is shown.
  const QString item = Lines()->RecordCount() > 0 || LineEditing()
                           ? Lines()->AsString(QStringLiteral("ITEMNO")).trimmed()
                           : QString();
  if (item.isEmpty()) {
    Context().Ui().ShowMsg(text("no_item"), 0, QStringLiteral("C"));
    return;
  }
  const KvContext::Query q = Context().Select(QStringLiteral("select qty from whh where itemno=") + kvsql::Quote(item));
  // Reads the first field of the result and shows 0 when the item has no whh row.
  const double onHand = q->RecordCount() > 0 ? q->AsFloat(q->Fields().first().name) : 0.0;
  Context().Ui().ShowMsg(text("on_hand") + FormatUpTo2(onHand) + text("on_hand2"), 0, QStringLiteral("C"));
}
