/*
 * Shared rules of the vendor and customer quotation windows. The side selects the module's
 * cds_vendorprice or cds_custprice. Two local datasets hold the item list, filled by Search, and
 * the partner list, filled by LoadPartners. Open prepares the price dataset for direct posting
 * with no rows. Search lists matching items and loads the current item's quotations, and ItemMoved
 * reloads them as the item cursor moves, except while the list is being filled or a quotation is
 * edited. Add and Change set state Editing, Save and Cancel return to Browsing, and Close gives
 * the module dataset back with its MetaSql setting.
 */
#include "trading/price_rules.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
// Quantities and prices are compared with this tolerance.
constexpr double kTolerance = 0.0000999;

// Field definition of a string column with the given size, for the local datasets.
TdbOField StringField(const char* name, int size) {
  TdbOField f;
  f.name = QLatin1String(name);
  f.type = QStringLiteral("ftString");
  f.size = size;
  return f;
}

// Fails with a UserError when the data module does not exist, instead of dereferencing null.
Tdm_master1& Module() {
  Tdm_master1* m = Tdm_master1::Instance();
  if (!m) throw zsub::UserError(QStringLiteral("Error: the application data module is not created"));
  return *m;
}
}  // namespace

const KvTextTable& TPriceRules::Texts() {
  // These windows speak Chinese only.
  static const KvTextTable texts = {
      {"v_caption", "供应商报价单", ""},
      {"c_caption", "客户报价单", ""},
      {"v_partner", "供应商", ""},
      {"c_partner", "客户", ""},
      {"v_err_partner", "错误:供应商不能为空 !", ""},
      {"c_err_partner", "错误:客户不能为空 !", ""},
      {"v_titles", "供应商编号,供应商名称", ""},
      {"c_titles", "客户编号,客户名称", ""},
      {"lbl_search", "物品编号 , 名称", ""},
      {"hint_itemno", "请输入物品编号", ""},
      {"hint_cname", "请输入物品中文名称", ""},
      {"btn_search", "查询", ""},
      {"page_prices", "报价列表", ""},
      {"btn_add", "新增", ""},
      {"btn_change", "修改", ""},
      {"btn_save", "保存", ""},
      {"btn_cancel", "取消", ""},
      {"btn_delete", "删除", ""},
      {"lbl_kvdate", "报价日期", ""},
      {"hint_partner", "点击刷新列表", ""},
      {"lbl_kvqty", "定额数量", ""},
      {"lbl_unitprice", "单价", ""},
      {"lbl_kvren", "报价人", ""},
      {"lbl_lianxi", "联系方式", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_yxflag", "报价类型", ""},
      {"yx_yes", "有效", ""},
      {"yx_no", "无效", ""},
      {"picker_id", "供应商/客户编号", ""},
      {"picker_name", "供应商/客户名称", ""},
      {"count", "物品记录数=", ""},
      {"err_no_items", "请先按上面的 查询 按钮找出你想输入价格的物品信息!", ""},
      {"no_rows", "没有记录可以修改!", ""},
      {"err_price", "错误:单价不能小于 0 !", ""},
      {"err_qty", "错误:定额数量不能小于 0 !", ""},
      {"save_failed", "保存数据失败!", ""},
  };
  return texts;
}

QString TPriceRules::Text(const char* key) const {
  // Tries the side's form first, then the shared key. For the vendor side, Text("caption") reads
  // "v_caption" (供应商报价单). "count" has no sided form, so the shared text is used.
  const QByteArray sided = QByteArray(side_ == Side::Vendor ? "v_" : "c_") + key;
  const KvTextTable& t = Texts();
  return t.Get(t.Has(sided.constData()) ? sided.constData() : key, QStringLiteral("C"));
}

// prices_ only points at the module's dataset and does not own it. items_ and partners_ are owned
// here.
TPriceRules::TPriceRules(KvContext context, Side side)
    : context_(context),
      side_(side),
      prices_(side == Side::Vendor ? Module().cds_vendorprice : Module().cds_custprice),
      items_(std::make_unique<TdbOClientDataset>()),
      partners_(std::make_unique<TdbOClientDataset>()) {
  items_->setObjectName(QStringLiteral("cds_itemlist"));
  partners_->setObjectName(QStringLiteral("cds_partnerlist"));
}

TPriceRules::~TPriceRules() {
  try {
    // Close throws nothing out of the destructor, because any exception is caught here.
    Close();
  } catch (...) {
    // Closing never talks to the server; nothing to report.
  }
}

QString TPriceRules::PartnerField() const {
  return side_ == Side::Vendor ? QStringLiteral("VENDORID") : QStringLiteral("CUSTID");
}

QString TPriceRules::PriceTable() const {
  return side_ == Side::Vendor ? QStringLiteral("vendorprice") : QStringLiteral("custprice");
}

QString TPriceRules::PartnerQuery() const {
  return side_ == Side::Vendor
             ? QStringLiteral("select vendorid vendorcustid,cname vendorcustcname from vendor where status<>'X' "
                              "order by cname ")
             : QStringLiteral("select custid vendorcustid,cname vendorcustcname from customer where status<>'X' "
                              "order by cname ");
}

QString TPriceRules::ItemGridView() { return QStringLiteral("itemno:70,cname:150,ename:150,vdesc:300"); }
QString TPriceRules::ItemGridTitles() { return QStringLiteral("物品编号,物品名称,英文名称,描述"); }

QString TPriceRules::PriceGridView() const {
  // The partner column comes first and is also the order-by column.
  return PartnerField() +
         QStringLiteral(":120,CNAME:150,KVDATE:80,KVQTY:80,UNITPRICE,YXFLAG:40,KVREN:80,LIANXI:80,REMARK:150,"
                        "FIRSTUPDATE:80,FIRSTSTAFF:80,LASTUPDATE:80,LASTSTAFF:80");
}

QString TPriceRules::PriceGridTitles() const {
  // The side's "titles" text supplies the first two titles, for the partner number and CNAME.
  return Text("titles") +
         QStringLiteral(",报价日期,报价数量,单价,有效?,报价人,联系方式,备注,输入日期,输入人,修改日期,修改人");
}

QString TPriceRules::SearchSql(const QString& itemNo, const QString& name) {
  // Both terms are wrapped in %, so empty boxes match every non-cancelled item. For example,
  // itemNo "A1" becomes like '%A1%'.
  return QStringLiteral(" select i.itemno,i.cname,i.ename,i.vdesc from kvitem i where i.status<>'X' and i.itemno like ") +
         kvsql::Quote(QLatin1Char('%') + itemNo + QLatin1Char('%')) + QStringLiteral(" and i.cname like ") +
         kvsql::Quote(QLatin1Char('%') + name + QLatin1Char('%'));
}

void TPriceRules::Open() {
  // Cleared here so that Close later restores the dataset.
  closed_ = false;
  items_->CreateFields(
      {StringField("itemno", 15), StringField("cname", 120), StringField("ename", 60), StringField("vdesc", 254)});
  prices_->Close();
  // Without caching, each Post goes to the server at once.
  prices_->CachedUpdates = false;
  // Quantities and prices keep their four decimals, in the grid and the boxes.
  prices_->QuantityFields = {QStringLiteral("KVQTY"), QStringLiteral("UNITPRICE")};
  prices_->FunctionCode = QStringLiteral("SQL");
  // A filter of "1=2" opens the dataset with no rows until an item is chosen.
  prices_->Filter = QStringLiteral("1=2");
  prices_->Open();
  LoadPartners();
  state_ = State::Initial;
}

void TPriceRules::LoadPartners() {
  const KvContext::Query q = context_.Select(PartnerQuery());
  QVector<QVariantList> rows;
  for (q->First(); !q->Eof(); q->Next())
    rows << QVariantList{q->AsString(QStringLiteral("VENDORCUSTID")), q->AsString(QStringLiteral("VENDORCUSTCNAME"))};
  partners_->LoadRows({StringField("VENDORCUSTID", 15), StringField("VENDORCUSTCNAME", 120)}, rows);
}

int TPriceRules::Search(QString& itemNo, QString& name) {
  itemNo = itemNo.trimmed();
  name = name.trimmed();
  const KvContext::Query q = context_.Select(SearchSql(itemNo, name));
  QVector<QVariantList> rows;
  for (q->First(); !q->Eof(); q->Next())
    rows << QVariantList{q->AsString(QStringLiteral("itemno")), q->AsString(QStringLiteral("cname")),
                         q->AsString(QStringLiteral("ename")), q->AsString(QStringLiteral("vdesc"))};
  // A stable sort by Chinese name, done in memory, so rows with equal names keep the server's
  // order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const QVariantList& a, const QVariantList& b) { return a[1].toString() < b[1].toString(); });
  {
    // While filling_ is set, ItemMoved ignores the cursor moves made by LoadRows and First. Prices
    // are then loaded once below.
    filling_ = true;
    const QVector<TdbOField> fields = items_->Fields();
    items_->LoadRows(fields, rows);
    items_->First();
    filling_ = false;
  }
  loadPrices();
  state_ = State::Browsing;
  return rows.size();
}

QString TPriceRules::CountText() const {
  // The English locale adds thousands separators, so 1234 becomes "1,234".
  return Text("count") + QLocale(QLocale::English).toString(items_->RecordCount());
}

void TPriceRules::ItemMoved() {
  // While editing, reloading would drop the unposted quotation, so cursor moves are ignored.
  if (filling_ || state_ == State::Editing) return;
  loadPrices();
}

void TPriceRules::loadPrices() {
  prices_->Close();
  prices_->FunctionCode = QStringLiteral("SQL");
  // With no items, "1=2" gives an empty quotation list.
  prices_->Filter = items_->HasRows()
                        ? QStringLiteral("itemno=") + kvsql::Quote(items_->AsString(QStringLiteral("itemno")))
                        : QStringLiteral("1=2");
  prices_->Open();
}

void TPriceRules::Add() {
  // A quotation needs a current item, because its ITEMNO is taken from the item list.
  if (!items_->HasRows()) throw zsub::UserError(Text("err_no_items"));
  prices_->Append();
  prices_->SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  prices_->SetFieldValue(QStringLiteral("ITEMNO"), items_->AsString(QStringLiteral("itemno")));
  prices_->SetFieldValue(PartnerField(), QString());
  prices_->SetFieldValue(QStringLiteral("CNAME"), QString());
  prices_->SetFieldValue(QStringLiteral("KVDATE"), QDateTime(QDate::currentDate(), QTime(0, 0)));
  prices_->SetFieldValue(QStringLiteral("KVQTY"), 0.0);
  prices_->SetFieldValue(QStringLiteral("UNITPRICE"), 0.0);
  prices_->SetFieldValue(QStringLiteral("KVREN"), QString());
  prices_->SetFieldValue(QStringLiteral("LIANXI"), QString());
  prices_->SetFieldValue(QStringLiteral("REMARK"), QString());
  // New quotations start as valid ("Y"), dated today, with zero quantity and price and an empty
  // partner.
  prices_->SetFieldValue(QStringLiteral("YXFLAG"), QStringLiteral("Y"));
  state_ = State::Editing;
}

bool TPriceRules::Change() {
  if (!prices_->HasRows()) {
    // With nothing to change, a message is shown instead of an exception, and the state stays as
    // it was.
    zsub::ShowMsg(Text("no_rows"), 1);
    return false;
  }
  prices_->Edit();
  state_ = State::Editing;
  return true;
}

void TPriceRules::Save() {
  // These checks throw before state_ changes, so the window stays in Editing. The tolerance lets
  // tiny negatives pass: -0.00005 is accepted and -0.0001 is refused.
  if (prices_->AsString(PartnerField()).trimmed().isEmpty())
    throw zsub::UserError(Text("err_partner"), PartnerField());
  if (prices_->AsFloat(QStringLiteral("UNITPRICE")) < -kTolerance)
    throw zsub::UserError(Text("err_price"), QStringLiteral("UNITPRICE"));
  if (prices_->AsFloat(QStringLiteral("KVQTY")) < -kTolerance)
    throw zsub::UserError(Text("err_qty"), QStringLiteral("KVQTY"));
  bool posted = false;
  try {
    prices_->Post();
    posted = true;
  } catch (const zsub::Abort&) {
  } catch (const zsub::UserError&) {
    // The server could not be reached.
  }
  // The state returns to Browsing whether or not the post succeeded.
  state_ = State::Browsing;
  if (posted) return;
  zsub::ShowMsg(Text("save_failed"), 1);
  // The refused change is dropped: the list shows what the server holds.
  prices_->Cancel();
  // Errors while reloading are swallowed, because the failure message has already been shown.
  try {
    loadPrices();
  } catch (const zsub::Abort&) {
  } catch (const zsub::UserError&) {
  }
}

void TPriceRules::Cancel() {
  prices_->Cancel();
  state_ = State::Browsing;
}

void TPriceRules::PickPartner(const QString& partnerId) {
  const TDataSetState s = prices_->State();
  // Ignored unless a quotation is being added or changed, or when the id is empty. An id not in
  // the partner list gives an empty name.
  if ((s != TDataSetState::dsInsert && s != TDataSetState::dsEdit) || partnerId.isEmpty()) return;
  QString name;
  for (int i = 0; i < partners_->RecordCount(); ++i) {
    if (partners_->Value(i, 0).toString() == partnerId) {
      name = partners_->Value(i, 1).toString();
      break;
    }
  }
  prices_->SetFieldValue(PartnerField(), partnerId);
  prices_->SetFieldValue(QStringLiteral("CNAME"), name);
}

void TPriceRules::Close() {
  // Runs once per Open because of closed_. It also returns when the module dataset is gone, since
  // the QPointer is then null.
  if (closed_ || !prices_) return;
  closed_ = true;
  prices_->Cancel();
  prices_->Close();
  // Gives the dataset back with function code MetaSql and a filter of "1=2" for other users of the
  // module.
  prices_->FunctionCode = QStringLiteral("MetaSql");
  prices_->Filter = QStringLiteral("1=2");
  partners_->Close();
}
