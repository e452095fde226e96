/*
 * Backs the read-only warehouse query with three client tables: summary, movements and lots. Each
 * holds a sorted copy of one select's answer plus an optional local filter. LoadSummary comes
 * first; CurrentItem, read from the summary's current row, drives ShowMovements and ShowLots.
 * Those two load lazily and reload only when the item changes. SearchMovements either re-selects
 * with a LIKE clause for text columns or filters the loaded movement rows for numbers and dates.
 * The footers and print rows read only the shown rows.
 */
#include "trading/whquery_rules.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/kvsql.h"
#include "forms/zform_rules.h"
#include "shell/kvsession.h"

namespace {

// Namespace-scope table; Text always reads it with "C".
const KvTextTable kTexts = {
    {"caption", "查询仓库数据", ""},
    {"item_name", "物品编号 , 名称", ""},
    {"item_hint", "请输入物品编号", ""},
    {"name_hint", "请输入物品中文名称", ""},
    {"positive", "只显示库存数量>0", ""},
    {"query", "查询", ""},
    {"print", "打印", ""},
    {"page_summary", "库存总表", ""},
    {"page_movements", "库存明细", ""},
    {"page_lots", "库存扣数", ""},
    {"item", "物品", ""},
    {"summary_qty", "总表数量", ""},
    {"search_caption", "查询下表数据", ""},
    {"records", "记录数=", ""},
    {"pick_column", "请先用鼠标在下面的表格中点你想查询的数据的标题,如:点一下 [物品编号] 四个字.", ""},
    {"bad_number", "错误: %1 不是一个正确的数字 !", ""},
    {"bad_date", "错误: %1 不是一个正确的日期! 正确日期如: %2", ""},
    {"report_title", "库  存  报  表", ""},
    {"report_itemno", "物品编号", ""},
    {"report_cname", "物品名称", ""},
    {"report_qty", "数量", ""},
    {"report_count", "总条数 =", ""},
    {"report_printed", "打印日期时间: ", ""},
    {"report_page", "第%1页共 %2页", ""},
};

// Kept as text because it is appended into SQL, giving " and h.qty>0.0000999".
const char* const kTolerance = "0.0000999";

// "itemno:70,cname:150" over "物品编号,物品名称".
QVector<TWhColumn> Columns(const QString& view, const QString& titles) {
  // View and title entries pair by index, stopping at the shorter list. "itemno:70" gives width
  // 70, while a bare "whvno" keeps width -1.
  const QStringList v = view.split(u',');
  const QStringList t = titles.split(u',');
  QVector<TWhColumn> out;
  for (int i = 0; i < v.size() && i < t.size(); ++i) {
    TWhColumn c;
    const int colon = v[i].indexOf(u':');
    c.field = colon < 0 ? v[i] : v[i].left(colon);
    if (colon >= 0) c.width = v[i].mid(colon + 1).toInt();
    c.title = t[i];
    out << c;
  }
  return out;
}

// An empty text gives a LIKE of just the two percent signs, which matches any non-null value.
QString Like(const QString& text) { return kvsql::Quote(QLatin1Char('%') + text + QLatin1Char('%')); }

// The forms a typed date-time is read in.
QDateTime ParseDateTime(const QString& text) {
  // The first format giving a valid result wins, so the forms with time parts are tried before the
  // date-only form of the same separator.
  static const char* const formats[] = {"yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d", "yyyy-M-d H:m:s",
                                        "yyyy-M-d H:m",   "yyyy-M-d",     "yyyy-M-dTH:m:s"};
  for (const char* f : formats) {
    const QDateTime d = QDateTime::fromString(text, QLatin1String(f));
    if (d.isValid()) return d;
  }
  return {};
}

// A QDate becomes its start of day, so it compares equal to a typed date that has no time.
QDateTime AsDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  if (v.typeId() == QMetaType::QString) return ParseDateTime(v.toString());
  return v.toDateTime();
}

}  // namespace

// ---- Client table ------------------------------------------------------------------

TWhClientTable::TWhClientTable() : shown_(std::make_unique<TdbOClientDataset>()) {
  // Lower-case names, matching the lower-case columns of the selects.
  shown_->QuantityFields = {QStringLiteral("qty"),   QStringLiteral("unitprice"), QStringLiteral("inqty"),
                            QStringLiteral("useqty"), QStringLiteral("chaqty"),   QStringLiteral("minqty")};
}

// Every value is copied, so Filter can narrow and restore the rows without a new select. Sort
// fields the answer lacks are skipped.
void TWhClientTable::Take(const TdbOClientDataset& answer, const QStringList& sortFields) {
  fields_ = answer.Fields();
  rows_.clear();
  rows_.reserve(answer.RecordCount());
  const int n = int(fields_.size());
  for (int r = 0; r < answer.RecordCount(); ++r) {
    QVariantList row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) row << answer.Value(r, c);
    rows_ << row;
  }
  QVector<QPair<int, KvFieldKind>> keys;
  for (const QString& f : sortFields) {
    const int i = answer.FieldIndex(f);
    if (i >= 0) keys.append({i, answer.Fields()[i].kind});
  }
  // Keys compare in order and the first unequal key decides; stable_sort keeps the select's order
  // among equal rows.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const QVariantList& a, const QVariantList& b) {
    for (const auto& [col, kind] : keys) {
      const int c = kvforms::CompareForSort(a[col], b[col], kind);
      if (c) return c < 0;
    }
    return false;
  });
  filtered_ = false;
  shown_->LoadRows(fields_, rows_);
}

// fields_ is kept, so the grid keeps its columns with no rows.
void TWhClientTable::Clear() {
  rows_.clear();
  filtered_ = false;
  shown_->LoadRows(fields_, rows_);
}

// Case-insensitive over the kept fields, whereas KindOf and Sum ask the shown dataset.
int TWhClientTable::FieldIndex(const QString& field) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].name.compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

KvFieldKind TWhClientTable::KindOf(const QString& field) const {
  const int i = shown_->FieldIndex(field);
  return i < 0 ? KvFieldKind::Other : shown_->Fields()[i].kind;
}

// An empty test or an unknown field restores every kept row and clears filtered_.
void TWhClientTable::Filter(const QString& field, const std::function<bool(const QVariant&)>& test) {
  const int col = FieldIndex(field);
  if (!test || col < 0) {
    filtered_ = false;
    shown_->LoadRows(fields_, rows_);
    return;
  }
  QVector<QVariantList> kept;
  for (const QVariantList& row : rows_)
    if (test(row[col])) kept << row;
  filtered_ = true;
  shown_->LoadRows(fields_, kept);
}

// Sums only the shown, possibly filtered, rows; an unknown field gives 0.
double TWhClientTable::Sum(const QString& field) const {
  const int col = shown_->FieldIndex(field);
  double sum = 0;
  if (col >= 0)
    for (int r = 0; r < shown_->RecordCount(); ++r) sum += shown_->Value(r, col).toDouble();
  return sum;
}

// ---- Rules -------------------------------------------------------------------------

TWhQueryRules::TWhQueryRules(KvContext context) : ctx_(context) {
  // Without a session, prices stay hidden.
  showPrices_ = ctx_.session && zsub::HasRight(ctx_.Session().PgmFunkey(), 12);
}

const KvTextTable& TWhQueryRules::Texts() { return kTexts; }

QString TWhQueryRules::Text(const char* key) { return kTexts.Get(key, QStringLiteral("C")); }

// Both texts go through Like, so empty inputs match every item with a non-null name.
QString TWhQueryRules::SummarySql(const QString& itemNo, const QString& name, bool positiveOnly) {
  QString sql = QStringLiteral(
                    " select h.itemno,i.cname,h.qty,i.ename from WHH h inner join kvitem i on h.itemno=i.itemno "
                    "where h.itemno like ") +
                Like(itemNo) + QStringLiteral(" and i.cname like ") + Like(name);
  if (positiveOnly) sql += QStringLiteral(" and h.qty>") + QLatin1String(kTolerance);
  return sql;
}

QString TWhQueryRules::MovementSql(const QString& itemNo) {
  return QStringLiteral(
             " select l.bookdate,l.itemno,l.prefixid,l.vendorcustid,l.qty,l.unitprice,l.whvno,l.sourceno, "
             "l.kssourceno,l.remark,b.cname,v.ocname,l.firstupdate,l.firststaff,l.lastupdate,l.laststaff from whl l "
             "left join kvitem b on l.itemno=b.itemno left join SP_VENDORCUSTOMER('ALL') v on "
             "l.vendorcustid=v.ovendorcustid where l.itemno=") +
         kvsql::Quote(itemNo);
}

QString TWhQueryRules::LotSql(const QString& itemNo) {
  return QStringLiteral(
             " select m.bookdate,m.itemno,m.inqty,m.useqty,m.chaqty,b.cname from whm m left join kvitem b on "
             "m.itemno=b.itemno where m.itemno=") +
         kvsql::Quote(itemNo);
}

// Accepts only a column of the loaded movement answer that is also an identifier. cname and ocname
// map to their join aliases, and every other field gets the "l." prefix.
QString TWhQueryRules::SearchColumn(const QString& field) const {
  // Only a field of the movement answer itself: never a name typed by anyone.
  const int i = movements_.FieldIndex(field);
  if (i < 0 || !kvsql::IsIdentifier(field)) throw zsub::UserError(Text("pick_column"));
  const QString f = field.toLower();
  if (f == QLatin1String("cname")) return QStringLiteral("b.cname");
  if (f == QLatin1String("ocname")) return QStringLiteral("v.ocname");
  return QStringLiteral("l.") + f;
}

QVector<TWhColumn> TWhQueryRules::SummaryColumns() {
  return Columns(QStringLiteral("itemno:70,cname:150,qty:100,ename:150"),
                 QStringLiteral("物品编号,物品名称,库存数量,英文名称"));
}

// Without prices, only the unitprice column is removed; the other 16 columns keep their order.
QVector<TWhColumn> TWhQueryRules::MovementColumns(bool withPrices) {
  QVector<TWhColumn> c =
      Columns(QStringLiteral("LASTUPDATE:120,bookdate:80,itemno:70,cname:100,vendorcustid:70,ocname:100,qty:70,"
                             "remark:100,unitprice:70,prefixid:40,whvno,sourceno,kssourceno,FIRSTUPDATE,FIRSTSTAFF,"
                             "LASTUPDATE,LASTSTAFF"),
              QStringLiteral("进仓日期,参考日期,物品编号,物品名称,厂家编号,厂家名称,数量,备注,单价,前缀,仓库编号,"
                             "来源编号,扣数编号,输入日期,输入人,修改日期,修改人"));
  if (!withPrices)
    c.erase(std::remove_if(c.begin(), c.end(),
                           [](const TWhColumn& x) { return x.field == QLatin1String("unitprice"); }),
            c.end());
  return c;
}

QVector<TWhColumn> TWhQueryRules::LotColumns() {
  return Columns(QStringLiteral("bookdate:70,itemno:70,cname:100,inqty:80,useqty:80,chaqty:80"),
                 QStringLiteral("日期,物品编号,物品名称,入库数量,出库数量,可用数量"));
}

// queried_ is set only after the select and copy succeed.
void TWhQueryRules::LoadSummary(const QString& itemNo, const QString& name, bool positiveOnly) {
  const auto q = ctx_.Select(SummarySql(itemNo.trimmed(), name.trimmed(), positiveOnly));
  summary_.Take(*q, {QStringLiteral("cname")});
  queried_ = true;
}

// Empty when the summary has no rows or no current row.
QString TWhQueryRules::CurrentItem() const {
  const TdbOClientDataset* s = Summary();
  return s->HasRows() && s->RecNo() >= 0 ? s->AsString(QStringLiteral("itemno")) : QString();
}

QString TWhQueryRules::CurrentName() const {
  const TdbOClientDataset* s = Summary();
  return s->HasRows() && s->RecNo() >= 0 ? s->AsString(QStringLiteral("cname")) : QString();
}

double TWhQueryRules::CurrentQty() const {
  const TdbOClientDataset* s = Summary();
  return s->HasRows() && s->RecNo() >= 0 ? s->AsFloat(QStringLiteral("qty")) : 0.0;
}

// extra is appended after "where l.itemno=...", so it must begin with " and" or be empty.
void TWhQueryRules::loadMovements(const QString& extra) {
  const auto q = ctx_.Select(MovementSql(movementItem_) + extra);
  movements_.Take(*q, {QStringLiteral("bookdate"), QStringLiteral("prefixid"), QStringLiteral("qty")});
}

// The first call always loads, even for an empty item; later calls reload only when the current
// item differs.
bool TWhQueryRules::ShowMovements() {
  const QString item = CurrentItem();
  if (movementsLoaded_ && item == movementItem_) return false;
  movementItem_ = item;
  loadMovements(QString());
  movementsLoaded_ = true;
  return true;
}

// A missing search column only shows a message, while bad input throws. Text and unknown kinds
// re-query the server, and an empty text reloads every movement. Other kinds filter the loaded
// rows locally.
void TWhQueryRules::SearchMovements(const QString& text) {
  if (searchField_.isEmpty()) {
    ctx_.Ui().ShowMsg(Text("pick_column"), 0, QStringLiteral("C"));
    return;
  }
  const KvFieldKind kind = movements_.KindOf(searchField_);
  if (IsTextKind(kind) || kind == KvFieldKind::Other) {
    const QString column = SearchColumn(searchField_);
    loadMovements(text.isEmpty() ? QString() : QStringLiteral(" and ") + column + QStringLiteral(" like ") + Like(text));
    return;
  }
  if (text.isEmpty()) {
    movements_.Filter(searchField_, {});
    return;
  }
  if (IsNumericKind(kind)) {
    bool ok = false;
    const double wanted = text.trimmed().toDouble(&ok);
    if (!ok) throw zsub::UserError(Text("bad_number").arg(text));
    // For integer columns, the typed value must be whole: "3.5" matches nothing, while "3" matches
    // 3. The filter lambda captures by reference, which holds because Filter calls it before
    // returning.
    movements_.Filter(searchField_, [&](const QVariant& v) {
      if (v.isNull()) return false;
      return IsIntegerKind(kind) ? v.toLongLong() == qint64(wanted) && double(qint64(wanted)) == wanted
                                 : kvmoney::SameQuantity(v.toDouble(), wanted);
    });
    return;
  }
  if (IsTemporalKind(kind)) {
    const QDateTime wanted = ParseDateTime(text.trimmed());
    // The current time, in the first slash form, is shown as an example of a valid date.
    if (!wanted.isValid())
      throw zsub::UserError(Text("bad_date").arg(text, QDateTime::currentDateTime().toString(
                                                           QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
    movements_.Filter(searchField_, [&](const QVariant& v) {
      if (v.isNull()) return false;
      // A Time column compares only the time part; other kinds compare the full date-time.
      if (kind == KvFieldKind::Time) return v.toTime() == wanted.time();
      return AsDateTime(v) == wanted;
    });
  }
}

// Sorted by bookdate, then chaqty.
bool TWhQueryRules::ShowLots() {
  const QString item = CurrentItem();
  if (lotsLoaded_ && item == lotItem_) return false;
  lotItem_ = item;
  const auto q = ctx_.Select(LotSql(lotItem_));
  lots_.Take(*q, {QStringLiteral("bookdate"), QStringLiteral("chaqty")});
  lotsLoaded_ = true;
  return true;
}

// -0.004 rounds to -0.0, which compares equal to 0 and is replaced by +0, giving "0.00".
QString TWhQueryRules::SumText(double value) {
  double r = kvmoney::RoundTo(2, value);
  if (r == 0) r = 0;  // no "-0.00"
  return QString::number(r, 'f', 2);
}

QString TWhQueryRules::MovementQtyFooter() const { return SumText(movements_.Sum(QStringLiteral("qty"))); }

QHash<QString, QString> TWhQueryRules::LotFooters() const {
  QHash<QString, QString> out;
  for (const char* f : {"inqty", "useqty", "chaqty"})
    out.insert(QLatin1String(f), SumText(lots_.Sum(QLatin1String(f))));
  return out;
}

// The English locale groups thousands, so 12345 gives "12,345".
QString TWhQueryRules::RecordCountText(int count) {
  return Text("records") + QLocale(QLocale::English).toString(count);
}

// Reads the shown summary rows only; without an itemno column the list is empty.
QVector<QVariantList> TWhQueryRules::PrintRows() const {
  const TdbOClientDataset* s = Summary();
  QVector<QVariantList> rows;
  const int item = s->FieldIndex(QStringLiteral("itemno")), name = s->FieldIndex(QStringLiteral("cname")),
            qty = s->FieldIndex(QStringLiteral("qty"));
  if (item < 0) return rows;
  for (int r = 0; r < s->RecordCount(); ++r) rows << QVariantList{s->Value(r, item), s->Value(r, name), s->Value(r, qty)};
  return rows;
}
