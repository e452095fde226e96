/*
 * Business rules for a sale whose lines each carry an item, a customer, a quantity, a unit price
 * and a rebate, with line amount = quantity × price − rebate. A new line may not exceed stock when
 * added to the earlier new lines of the same item in this opening, and those per-item sums are
 * kept in `totals_`. A saved line keeps its quantity: the value captured when an edit starts is
 * written back in `CheckLine`. Deleting an unsaved line lowers its item's total, the save runs the
 * stock check for every counted item, and `AfterOpen` resets this state.
 */
#include "trading/sale_rules.h"

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
// Priced and unpriced grid layouts, each with a matching title list; only the priced pair shows
// unitprice, huikouamt and amount.
const char* const kViewPriced =
    "iseq:40,itemno:70,itemcname:100,custid:80,custcname:100,qty:60,unitprice:70,huikouamt:70,amount:70,hetongno:70,"
    "whvno,remark:60,firststaff,firstupdate,laststaff,lastupdate";
const char* const kTitlesPriced =
    "序号,物品编号,物品名称,客户编号,客户名称,出货数量,出货单价,回扣,金额,合同编号,仓库编号,备注,输入人,输入日期,修改人,修改日期";
const char* const kView =
    "iseq:40,itemno:70,itemcname:100,custid:80,custcname:100,qty:60,hetongno:70,whvno,remark:60,firststaff,"
    "firstupdate,laststaff,lastupdate";
const char* const kTitles =
    "序号,物品编号,物品名称,客户编号,客户名称,出货数量,合同编号,仓库编号,备注,输入人,输入日期,修改人,修改日期";
}  // namespace

const KvTextTable& TSaleRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "销售出货", ""},
      {"lbl_bookdate", "出货日期", ""},
      {"lbl_vtxno", "出货编号", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_dtlsumamt", "下面加总金额", ""},
      {"lbl_otamt", "其他费用", ""},
      {"lbl_allamt", "总金额", ""},
      {"lbl_paidamt", "已收金额", ""},
      {"lbl_iseq", "序号", ""},
      {"lbl_item", "物品", ""},
      {"lbl_customer", "客户", ""},
      {"lbl_qty", "出货数量", ""},
      {"qty_note", "注意:出货数量一但保存就不能修改 ", ""},
      {"lbl_unitprice", "出货单价", ""},
      {"lbl_huikou", "回扣", ""},
      {"lbl_amount", "金额", ""},
      {"lbl_hetongno", "合同编号", ""},
      {"lbl_whvno", "仓库编号", ""},
      {"btn_onhand", "查看仓库总数", ""},
      {"col_itemno", "物品编号", ""},
      {"col_name", "名称", ""},
      {"col_onhand", "可用数量", ""},
      {"col_whvno", "仓库编号", ""},
      {"col_custid", "客户编号", ""},
      {"col_custname", "客户名称", ""},
      {"err_item", "错误:物品不能为空 !", ""},
      {"err_customer", "错误:客户不能为空 !", ""},
      {"err_qty", "错误:出货数量不能小于 0 !", ""},
      {"err_price", "错误:出货单价不能小于 0 !", ""},
      {"err_rebate", "错误:回扣不能小于 0 !", ""},
      {"err_rebate_over", "错误:回扣不能大于出货金额(出货数量 x 出货单价) !", ""},
      {"err_stock", "错误:物品编号[ ", ""},
      {"err_stock2", " ]出货数量不能大于库存数量", ""},
      {"err_bookdate", "请输入正确的出货日期 !", ""},
      {"err_paid", "错误:已收金额不能大于总金额 !", ""},
      {"onhand_noitem", "请先输入物品编号,名称等信息!", ""},
      {"onhand", "库存总数=", ""},
      {"onhand2", " !", ""},
      {"saved", "保存成功,出货编号是 [ ", ""},
      {"saved2", " ] !", ""},
  };
  return texts;
}

TSaleRules::TSaleRules(KvContext context)
    : TDocRules(context, Tdm_master1::Instance()->cds_SaleH, Tdm_master1::Instance()->cds_SaleL) {
  // Header and lines both list QTY and UNITPRICE as their quantity fields.
  for (TdbOClientDataset* d : {Header(), Lines()})
    d->QuantityFields = {QStringLiteral("QTY"), QStringLiteral("UNITPRICE")};
}

QString TSaleRules::text(const char* key) const { return Texts().Get(key, QStringLiteral("C")); }

QString TSaleRules::GridView(bool pricesShown) const { return QString::fromUtf8(pricesShown ? kViewPriced : kView); }

QString TSaleRules::GridTitles(bool pricesShown) const {
  return QString::fromUtf8(pricesShown ? kTitlesPriced : kTitles);
}

QString TSaleRules::SavedMessage(const QString& vtxno) const { return text("saved") + vtxno + text("saved2"); }
QString TSaleRules::BookDateMessage() const { return text("err_bookdate"); }
QString TSaleRules::PaidMessage() const { return text("err_paid"); }

QString TSaleRules::ItemPickerSql() {
  return QStringLiteral(
      " select b.itemno,b.cname,b.whvno,h.qty from whh h inner join kvitem b on h.itemno=b.itemno where "
      "h.qty>0.0000999 and  b.status<>'X' order by b.cname ");
}

// Walks the picker select with a cursor and builds rows as itemno, cname, on-hand quantity to two
// decimals, whvno.
QVector<QVariantList> TSaleRules::ItemRows() const {
  QVector<QVariantList> rows;
  const KvContext::Query q = Context().Select(ItemPickerSql());
  for (q->First(); !q->Eof(); q->Next())
    rows.append({q->AsString(QStringLiteral("itemno")), q->AsString(QStringLiteral("cname")),
                 kvmoney::RoundTo(2, q->AsFloat(QStringLiteral("qty"))), q->AsString(QStringLiteral("whvno"))});
  return rows;
}

QString TSaleRules::CustomerPickerSql() {
  return QStringLiteral("select c.custid,c.cname from customer c where c.status<>'X' order by c.cname ");
}

bool TSaleRules::ItemEditable() const { return LineEditing() && State() == LineNew; }

// Ignored unless a new line is open; the on-hand quantity passed in becomes the proposed quantity,
// and the line amount is then recomputed from it.
void TSaleRules::ChooseItem(const QString& itemNo, const QString& name, const QString& whvno, double onHand) {
  if (!ItemEditable()) return;
  TdbOClientDataset& l = *Lines();
  l.SetFieldValue(QStringLiteral("ITEMNO"), itemNo);
  l.SetFieldValue(QStringLiteral("ITEMCNAME"), name);
  l.SetFieldValue(QStringLiteral("QTY"), onHand);
  l.SetFieldValue(QStringLiteral("WHVNO"), whvno);
  RecalcLineAmount();
}

void TSaleRules::ChooseCustomer(const QString& custId, const QString& name) {
  // Unlike the item, the customer may be changed on any line being edited, new or saved.
  if (!LineEditing()) return;
  Lines()->SetFieldValue(QStringLiteral("CUSTID"), custId);
  Lines()->SetFieldValue(QStringLiteral("CUSTCNAME"), name);
}

void TSaleRules::InitNewLine(TdbOClientDataset& l) {
  TDocRules::InitNewLine(l);
  // The rebate starts at zero so `LineAmount` and the rebate checks never see an empty value.
  l.SetFieldValue(QStringLiteral("HUIKOUAMT"), 0.0);
}

void TSaleRules::CheckLineCommand(int state) {
  // Remembers the saved quantity when an edit begins; `CheckLine` writes it back.
  if (state == LineEdit) qtyBeforeEdit_ = Lines()->AsFloat(QStringLiteral("QTY"));
}

double TSaleRules::LineAmount(const TdbOClientDataset& l) const {
  const double price = l.AsFloat(QStringLiteral("UNITPRICE"));
  // A zero price gives 0 even when a rebate is set; otherwise, for example, 10 × 2.50 − 5 gives
  // 20.00.
  if (price == 0.0) return 0.0;
  return kvmoney::RoundTo(2, l.AsFloat(QStringLiteral("QTY")) * price - l.AsFloat(QStringLiteral("HUIKOUAMT")));
}

void TSaleRules::CheckLine(TdbOClientDataset& l) {
  auto blank = [&l](const char* f) { return l.AsString(QLatin1String(f)).trimmed().isEmpty(); };
  if (blank("ITEMNO") || blank("ITEMCNAME")) throw zsub::UserError(text("err_item"), QStringLiteral("ITEMNO"));
  if (blank("CUSTID") || blank("CUSTCNAME")) throw zsub::UserError(text("err_customer"), QStringLiteral("CUSTID"));
  if (l.AsFloat(QStringLiteral("QTY")) < -kTolerance) throw zsub::UserError(text("err_qty"), QStringLiteral("QTY"));
  if (l.AsFloat(QStringLiteral("UNITPRICE")) < -kTolerance)
    throw zsub::UserError(text("err_price"), QStringLiteral("UNITPRICE"));
  // The stock was drawn for the saved quantity: it stays.
  if (State() == LineEdit) l.SetFieldValue(QStringLiteral("QTY"), qtyBeforeEdit_);
  // A rebate gives back part of the line, never more than the line is worth.
  const double rebate = kvmoney::RoundTo(2, l.AsFloat(QStringLiteral("HUIKOUAMT")));
  // Unlike the quantity and price, the rebate gets no tolerance: any amount below 0 after rounding
  // is refused.
  if (rebate < 0) throw zsub::UserError(text("err_rebate"), QStringLiteral("HUIKOUAMT"));
  const double gross =
      kvmoney::RoundTo(2, l.AsFloat(QStringLiteral("QTY")) * l.AsFloat(QStringLiteral("UNITPRICE")));
  // A rebate equal to the gross amount passes, so with QTY 4 × 2.50 = 10.00 a rebate of 10.00 is
  // accepted and 10.01 is refused.
  if (!kvmoney::SameAmount(rebate, gross) && rebate > gross)
    throw zsub::UserError(text("err_rebate_over"), QStringLiteral("HUIKOUAMT"));
}

void TSaleRules::CheckStock(const QString& item, double requested) const {
  // With "ALL", each item in `totals_` is checked against its own total and `requested` is
  // ignored.
  if (item == QLatin1String("ALL")) {
    for (const QString& key : totals_.Keys()) CheckStock(key, totals_.Total(key));
    return;
  }
  CheckOnHand(item, requested, text("err_stock") + item + text("err_stock2"));
}

void TSaleRules::BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
  // Only new lines draw on stock; an edited line keeps its saved quantity.
  if (!isNew) return;
  // The item number is used as stored, without trimming, as the key in `totals_`.
  const QString item = l.AsString(QStringLiteral("ITEMNO"));
  // Earlier new lines of the item plus this one; for example, 4 already counted plus 2 means 6 is
  // checked.
  const double requested = l.AsFloat(QStringLiteral("QTY")) + totals_.Total(item);
  CheckStock(item, requested);
  const QString source = zsub::GetNewKey(QStringLiteral("genno"));
  // The total is updated only after the stock check has passed.
  totals_.Set(item, requested);
  l.SetFieldValue(QStringLiteral("SOURCENO"), source);
  // Without the price right nothing priced is entered: no rebate either.
  if (!PricesShown()) l.SetFieldValue(QStringLiteral("HUIKOUAMT"), 0.0);
}

bool TSaleRules::lineStored(const TdbOClientDataset& l) const {
  // A line counts as saved when SALEL holds a row with its KEYNO and ISEQ.
  return Context().Exists(QStringLiteral(" select KEYNO from SALEL where KEYNO=") +
                          kvsql::Quote(l.AsString(QStringLiteral("KEYNO"))) + QStringLiteral(" and ISEQ=") +
                          QString::number(l.AsInteger(QStringLiteral("ISEQ"))));
}

void TSaleRules::BeforeDeleteLine(TdbOClientDataset& l) {
  // Only lines of this opening were counted; a saved line never was.
  const QString item = l.AsString(QStringLiteral("ITEMNO"));
  if (!totals_.Contains(item)) return;
  // In new mode every line was counted; in edit mode only lines not yet in SALEL were.
  if (Mode() == ModeNew || (Mode() == ModeEdit && !lineStored(l)))
    totals_.Reduce(item, l.AsFloat(QStringLiteral("QTY")));
}

// Re-checks every counted item at save time; the 0 is not used on the "ALL" path.
void TSaleRules::CheckBeforeSave() { CheckStock(QStringLiteral("ALL"), 0); }

void TSaleRules::AfterOpen() {
  totals_.Clear();
  qtyBeforeEdit_ = 0;
}

void TSaleRules::ShowOnHand() const {
  // Needs an active, non-empty line dataset; otherwise the "enter an item first" message is shown.
  const QString item = Lines()->Active() && Lines()->RecordCount() > 0
                           ? Lines()->AsString(QStringLiteral("ITEMNO")).trimmed()
                           : QString();
  if (item.isEmpty()) {
    Context().Ui().ShowMsg(text("onhand_noitem"), 0, QStringLiteral("C"));
    return;
  }
  const KvContext::Query q = Context().Select(QStringLiteral("select qty from whh where itemno=") + kvsql::Quote(item));
  // Shows 0 when the item has no whh row.
  const double onHand = q->RecordCount() > 0 ? q->AsFloat(QStringLiteral("qty")) : 0.0;
  Context().Ui().ShowMsg(text("onhand") + FormatUpTo2(onHand) + text("onhand2"), 0, QStringLiteral("C"));
}
