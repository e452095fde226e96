/*
 * Implements the stock-receipt document on top of TDocRules, bound to the data module's receipt
 * header and line datasets. The text table and the two grid view/title pairs feed the window. The
 * picker selects and ChooseItem/ChooseVendor fill the open line. InitNewLine, CheckLine,
 * BeforeConfirmLine and CheckDeleteLine are base hooks run around line editing. A line's USEQTY
 * gates what may change: once it is above tolerance, vendor and price are locked and deleting is
 * refused. A newly confirmed line gets one generated key, written both as its lot key and as its
 * source key.
 */
#include "trading/stockin_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "trading/dm_master1.h"

namespace {
// Entry i of a view pairs with entry i of its titles, as "field:width" or a bare field. Each
// priced list has 16 entries; the unpriced pair has 14, lacking unitprice and amount.
const char* const kViewPriced =
    "iseq:40,itemno:70,itemcname:100,vendorid:80,VENDORCNAME:100,qty:60,useQty:60,unitprice:70,amount:70,enddate:70,"
    "whvno,remark:60,firststaff,firstupdate,laststaff,lastupdate";
const char* const kTitlesPriced =
    "序号,物品编号,物品名称,供应商编号,供应商名称,进货数量,已用数量,进货单价,金额,过期日期,仓库编号,备注,输入人,输入日期,"
    "修改人,修改日期";
const char* const kView =
    "iseq:40,itemno:70,itemcname:100,vendorid:80,VENDORCNAME:100,qty:60,useQty:60,enddate:70,whvno,remark:60,"
    "firststaff,firstupdate,laststaff,lastupdate";
const char* const kTitles =
    "序号,物品编号,物品名称,供应商编号,供应商名称,进货数量,已用数量,过期日期,仓库编号,备注,输入人,输入日期,修改人,修改日期";
// A new lot keeps for ten years.
constexpr int kLotDays = 3650;
}  // namespace

// Built once, on the first call, as a function-local static. The third column is empty in every
// entry here, and text() always reads with "C".
const KvTextTable& TStockinRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "采购进货", ""},
      {"lbl_bookdate", "进货日期", ""},
      {"lbl_vtxno", "进货编号", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_dtlsumamt", "下面加总金额", ""},
      {"lbl_otamt", "其他费用", ""},
      {"lbl_allamt", "总金额", ""},
      {"lbl_paidamt", "已付金额", ""},
      {"lbl_iseq", "序号", ""},
      {"lbl_item", "物品", ""},
      {"lbl_vendor", "供应商", ""},
      {"lbl_qty", "进货数量", ""},
      {"lbl_useqty", "已用数量", ""},
      {"lbl_unitprice", "进货单价", ""},
      {"lbl_amount", "金额", ""},
      {"lbl_whvno", "仓库编号", ""},
      {"lbl_enddate", "过期日期", ""},
      {"col_itemno", "物品编号", ""},
      {"col_name", "名称", ""},
      {"col_whvno", "仓库编号", ""},
      {"col_vendorid", "供应商编号", ""},
      {"col_vendorname", "供应商名称", ""},
      {"err_item", "错误:物品不能为空 !", ""},
      {"err_vendor", "错误:供应商不能为空 !", ""},
      {"err_qty", "错误:进货数量不能小于 0 !", ""},
      {"err_qty_used", "错误:进货数量不能小于已用数量 !", ""},
      {"err_price", "错误:进货单价不能小于 0 !", ""},
      {"err_delete_used", "错误:此物品的已用数量=", ""},
      {"err_delete_used2", " (等于0可删除),不能删除 !", ""},
      {"saved", "保存成功,进货编号是 [ ", ""},
      {"saved2", " ] !", ""},
  };
  return texts;
}

// The same three quantity field names are set on both the header and the lines dataset, so both
// treat QTY, USEQTY and UNITPRICE alike.
TStockinRules::TStockinRules(KvContext context)
    : TDocRules(context, Tdm_master1::Instance()->cds_stockinh, Tdm_master1::Instance()->cds_stockinl) {
  for (TdbOClientDataset* d : {Header(), Lines()})
    d->QuantityFields = {QStringLiteral("QTY"), QStringLiteral("USEQTY"), QStringLiteral("UNITPRICE")};
}

QString TStockinRules::text(const char* key) const { return Texts().Get(key, QStringLiteral("C")); }

QString TStockinRules::GridView(bool pricesShown) const {
  return QString::fromUtf8(pricesShown ? kViewPriced : kView);
}

QString TStockinRules::GridTitles(bool pricesShown) const {
  return QString::fromUtf8(pricesShown ? kTitlesPriced : kTitles);
}

// Wraps the number between two texts. For example, "SI0001" gives text("saved") + "SI0001" + " ]
// !".
QString TStockinRules::SavedMessage(const QString& vtxno) const { return text("saved") + vtxno + text("saved2"); }

QString TStockinRules::ItemPickerSql() {
  return QStringLiteral("select b.itemno,b.cname,b.whvno from kvitem b where b.status<>'X' order by b.cname ");
}

QString TStockinRules::VendorPickerSql() {
  return QStringLiteral("select v.vendorid,v.cname from vendor v where v.status<>'X' order by v.cname ");
}

// Without a current line (RecNo below 0) nothing counts as used. A residue within kTolerance also
// counts as unused.
bool TStockinRules::LineUsed() const {
  return Lines()->RecNo() >= 0 && Lines()->AsFloat(QStringLiteral("USEQTY")) > kTolerance;
}

// The item can be picked only on a line still in the LineNew state, so an existing lot keeps its
// item.
bool TStockinRules::ItemEditable() const { return LineEditing() && State() == LineNew; }

bool TStockinRules::VendorAndPriceEditable() const { return LineEditing() && !LineUsed(); }

// Returns silently when the item is locked, so a picker result cannot overwrite a saved line. The
// warehouse comes with the item.
void TStockinRules::ChooseItem(const QString& itemNo, const QString& name, const QString& whvno) {
  if (!ItemEditable()) return;
  Lines()->SetFieldValue(QStringLiteral("ITEMNO"), itemNo);
  Lines()->SetFieldValue(QStringLiteral("ITEMCNAME"), name);
  Lines()->SetFieldValue(QStringLiteral("WHVNO"), whvno);
}

void TStockinRules::ChooseVendor(const QString& vendorId, const QString& name) {
  if (!VendorAndPriceEditable()) return;
  Lines()->SetFieldValue(QStringLiteral("VENDORID"), vendorId);
  Lines()->SetFieldValue(QStringLiteral("VENDORCNAME"), name);
}

void TStockinRules::InitNewLine(TdbOClientDataset& l) {
  TDocRules::InitNewLine(l);
  // Runs after the base's own setup and sets ENDDATE to midnight, kLotDays (3650) days after
  // today.
  l.SetFieldValue(QStringLiteral("ENDDATE"), QDateTime(QDate::currentDate().addDays(kLotDays), QTime(0, 0)));
}

// Checks run in order, and the first failure throws with the field to focus. QTY 0 passes. With
// USEQTY 5 and QTY 4, 5 - 4 = 1 exceeds the tolerance, so err_qty_used is raised.
void TStockinRules::CheckLine(TdbOClientDataset& l) {
  auto blank = [&l](const char* f) { return l.AsString(QLatin1String(f)).trimmed().isEmpty(); };
  if (blank("ITEMNO") || blank("ITEMCNAME")) throw zsub::UserError(text("err_item"), QStringLiteral("ITEMNO"));
  if (blank("VENDORID") || blank("VENDORCNAME"))
    throw zsub::UserError(text("err_vendor"), QStringLiteral("VENDORID"));
  const double qty = l.AsFloat(QStringLiteral("QTY"));
  if (qty < -kTolerance) throw zsub::UserError(text("err_qty"), QStringLiteral("QTY"));
  if (l.AsFloat(QStringLiteral("USEQTY")) - qty > kTolerance)
    throw zsub::UserError(text("err_qty_used"), QStringLiteral("QTY"));
  if (l.AsFloat(QStringLiteral("UNITPRICE")) < -kTolerance)
    throw zsub::UserError(text("err_price"), QStringLiteral("UNITPRICE"));
}

void TStockinRules::BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
  // Only new lines get keys; an edited line keeps the lot it already is.
  if (!isNew) return;
  // The line is a lot: its lot key is its source key.
  const QString lot = zsub::GetNewKey(QStringLiteral("genno"));
  // Because SOURCENO is now filled, TTradingRules::BeforePost finds it not blank and keeps this
  // key instead of drawing another.
  l.SetFieldValue(QStringLiteral("WHLKEYNO"), lot);
  l.SetFieldValue(QStringLiteral("SOURCENO"), lot);
}

void TStockinRules::CheckDeleteLine(TdbOClientDataset& l) {
  const double used = l.AsFloat(QStringLiteral("USEQTY"));
  // The message puts the used quantity, formatted by FormatUpTo2, between the two err_delete_used
  // texts.
  if (used > 0)
    throw zsub::UserError(text("err_delete_used") + FormatUpTo2(used) + text("err_delete_used2"));
}
