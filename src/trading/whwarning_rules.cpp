/*
 * Lists items whose stock has fallen below their minimum. Two queries share one from-and-where
 * clause: it picks items with a positive minimum whose stock falls short of that minimum by more
 * than the tolerance, and an item with no stock row counts as holding zero. Load runs the full
 * select through the context and keeps the rows in the client table. RecordCountText and PrintRows
 * then read whatever Load left in that table. Texts and Columns supply the fixed captions and
 * column widths for the screen and the report.
 */
#include "trading/whwarning_rules.h"

namespace {

const KvTextTable kTexts = {
    {"caption", "库存预警", ""},
    {"heading", "仓库中下列物品的库存数量小于设置的最低库存，请尽快补足库存！", ""},
    {"print", "打印", ""},
    {"close", "知道了", ""},
    {"close_hint", "关闭此界面", ""},
    {"report_title", "库存预警报表", ""},
    {"report_itemno", "物品编号", ""},
    {"report_cname", "物品名称", ""},
    {"report_qty", "库存数量", ""},
    {"report_minqty", "最低库存", ""},
    {"report_chaqty", "相差数量", ""},
};

// The tolerance as the text of a floating-point number; no stock row is
// taken as nothing on hand.
const QString kFrom = QStringLiteral(
    " from kvitem i left join whh h on h.itemno=i.itemno where i.minwhqty>0.0000999 and "
    "i.minwhqty-coalesce(h.qty,0)>0.0000999");

}  // namespace

TWhWarningRules::TWhWarningRules(KvContext context) : ctx_(context) {}

const KvTextTable& TWhWarningRules::Texts() { return kTexts; }

// Looks the key up under the language code "C".
QString TWhWarningRules::Text(const char* key) { return kTexts.Get(key, QStringLiteral("C")); }

QString TWhWarningRules::SelectSql() {
  // chaqty is stock minus minimum, so every listed row has a negative chaqty; for example, qty 3
  // and minqty 10 give -7.
  return QStringLiteral(
             " select i.itemno,i.cname,coalesce(h.qty,0) qty,i.minwhqty minqty,coalesce(h.qty,0)-i.minwhqty chaqty ") +
         kFrom;
}

// first 1 returns at most one row, which is enough for the caller to learn whether any item is
// low.
QString TWhWarningRules::FirstLowItemSql() { return QStringLiteral(" select first 1 i.itemno") + kFrom; }

QVector<TWhColumn> TWhWarningRules::Columns() {
  // The first field of each column matches an alias in SelectSql's select list.
  return {{QStringLiteral("itemno"), QStringLiteral("物品编号"), 70},
          {QStringLiteral("cname"), QStringLiteral("物品名称"), 150},
          {QStringLiteral("qty"), QStringLiteral("库存数量"), -1},
          {QStringLiteral("minqty"), QStringLiteral("最低库存"), -1},
          {QStringLiteral("chaqty"), QStringLiteral("相差数量"), -1}};
}

void TWhWarningRules::Load() {
  const auto q = ctx_.Select(SelectSql());
  // Only cname is passed, so the list is ordered by name rather than by the size of the shortfall.
  items_.Take(*q, {QStringLiteral("cname")});
}

QString TWhWarningRules::RecordCountText() const { return TWhQueryRules::RecordCountText(Items()->RecordCount()); }

QVector<QVariantList> TWhWarningRules::PrintRows() const {
  const TdbOClientDataset* s = Items();
  QVector<QVariantList> rows;
  for (int r = 0; r < s->RecordCount(); ++r) {
    QVariantList row;
    // Fields are copied in dataset order, which follows SelectSql's select list.
    for (int c = 0; c < s->Fields().size(); ++c) row << s->Value(r, c);
    rows << row;
  }
  return rows;
}
