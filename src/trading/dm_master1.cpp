/*
 * Builds the application data module: a session-value object attached to the session together with
 * the language field, one client connection, and named client datasets. Most datasets are bound to
 * a server table and a key field list; the rest are scratch datasets with no table. Each dataset
 * is handed this module and the shared connection. After creation they are prepared together, and
 * each trading dataset gets the trading row rules installed. The module's pointer is kept in a
 * file-level static that Instance() returns; the destructor clears it only if it still points at
 * that module.
 */
#include "trading/dm_master1.h"

#include "data/client/zrequest.h"
#include "trading/trading_rules.h"

namespace {
// Points at the most recently constructed module; it is null before the first one and after that
// module is destroyed.
Tdm_master1* g_instance = nullptr;
}

// Creates a dataset of type T, passing it this module and the name, and sets its server table and
// key fields. The keys come from a semicolon list, so "KEYNO;ISEQ" gives [KEYNO, ISEQ]. An empty
// list gives no keys because of SkipEmptyParts.
template <class T>
T* Tdm_master1::table(const char* name, const char* tableName, const char* keys) {
  auto* ds = new T(this, QString::fromLatin1(name));
  ds->ServerTableName = QString::fromLatin1(tableName);
  ds->KeyFieldNames = QString::fromLatin1(keys).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // client_connection must exist before the first table call; the constructor creates it before
  // any dataset.
  ds->ClientConnection = client_connection;
  return ds;
}

Tdm_master1::Tdm_master1(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dm_master1"));
  g_instance = this;
  MLglobal1 = new TMLglobal(this);
  // Attach receives the address of SessionLanguage, a member of this module; the destructor
  // detaches before the module goes away.
  kvsession::Attach(MLglobal1, &SessionLanguage);
  client_connection = new TdbOClientConnection(this);
  client_connection->setObjectName(QStringLiteral("client_connection"));

  cds_kvitem = table("cds_kvitem", "kvitem", "ITEMNO");
  cds_kvtypeh = table("cds_kvtypeh", "kvtypeh", "KEYNO");
  cds_kvtypel = table("cds_kvtypel", "kvtypel", "KEYNO;VNO");
  cds_vendor = table("cds_vendor", "Vendor", "VENDORID");
  cds_customer = table("cds_customer", "customer", "CUSTID");
  cds_stockinh = table("cds_stockinh", "stockinh", "KEYNO;VTXNO");
  cds_stockinl = table("cds_stockinl", "stockinl", "KEYNO;ISEQ");
  cds_SaleH = table("cds_SaleH", "SaleH", "KEYNO;VTXNO");
  cds_SaleL = table("cds_SaleL", "Salel", "KEYNO;ISEQ");
  cds_prodH = table("cds_prodH", "prodH", "KEYNO;VTXNO");
  cds_prodL = table("cds_prodL", "prodl", "KEYNO;ISEQ");
  cds_IssueH = table("cds_IssueH", "IssueH", "KEYNO");
  cds_IssueL = table("cds_IssueL", "IssueL", "KEYNO;ISEQ");
  cds_IssueProdH = table("cds_IssueProdH", "IssueProdH", "KEYNO");
  cds_IssueProdL = table("cds_IssueProdL", "IssueProdL", "KEYNO;ISEQ");
  cds_balanceH = table("cds_balanceH", "balanceh", "KEYNO;VTXNO");
  cds_balanceL = table("cds_balanceL", "balancel", "KEYNO;ISEQ");
  cds_returnvh = table("cds_returnvh", "returnvh", "KEYNO;VTXNO");
  cds_returnvl = table("cds_returnvl", "returnvl", "KEYNO;ISEQ");
  cds_ScrapH = table("cds_ScrapH", "ScrapH", "KEYNO");
  cds_ScrapL = table("cds_ScrapL", "ScrapL", "KEYNO;ISEQ");
  cds_kvitemprice = table("cds_kvitemprice", "KVITEMPRICE", "KEYNO");
  cds_vendorprice = table("cds_vendorprice", "vendorprice", "KEYNO");
  cds_custprice = table("cds_custprice", "custprice", "KEYNO");

  // The letter-template table uses the other dataset class.
  cds_rtf = table<TQVClientDataset>("cds_rtf", "ML_RTF", "RTFID");

  cds_query = table("cds_query", "", "");
  cds_query2 = table("cds_query2", "", "");
  cds_work1 = table<TQVClientDataset>("cds_work1", "", "");
  cds_work2 = table<TQVClientDataset>("cds_work2", "", "");
  cds_work3 = table<TQVClientDataset>("cds_work3", "", "");
  cds_work4 = table<TQVClientDataset>("cds_work4", "", "");
  cds_work5 = table<TQVClientDataset>("cds_work5", "", "");
  cds_MasterList = table("cds_MasterList", "", "");
  cds_DetailList = table("cds_DetailList", "", "");
  cds_DisplayList1 = table("cds_DisplayList1", "", "");
  cds_DisplayList2 = table("cds_DisplayList2", "", "");
  cds_DisplayList3 = table("cds_DisplayList3", "", "");
  cds_DisplayList4 = table("cds_DisplayList4", "", "");

  // Runs only after every dataset above exists, and before the trading rules are installed.
  PrepareDatasets(this);
  // Only the 24 trading-table datasets get the row rules; cds_rtf and the scratch datasets do not.
  for (TdbOClientDataset* ds : TradingDatasets()) TTradingRules::Install(*ds);
}

Tdm_master1::~Tdm_master1() {
  kvsession::Detach(MLglobal1);
  // Checks identity first, so destroying an older module does not unpublish a newer one.
  if (g_instance == this) g_instance = nullptr;
}

Tdm_master1* Tdm_master1::Instance() { return g_instance; }

// Built on each call, in the same order as construction.
QVector<TdbOClientDataset*> Tdm_master1::TradingDatasets() const {
  return {cds_kvitem,   cds_kvtypeh,    cds_kvtypel,    cds_vendor,      cds_customer,    cds_stockinh,
          cds_stockinl, cds_SaleH,      cds_SaleL,      cds_prodH,       cds_prodL,       cds_IssueH,
          cds_IssueL,   cds_IssueProdH, cds_IssueProdL, cds_balanceH,    cds_balanceL,    cds_returnvh,
          cds_returnvl, cds_ScrapH,     cds_ScrapL,     cds_kvitemprice, cds_vendorprice, cds_custprice};
}
