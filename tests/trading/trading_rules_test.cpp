#include <gtest/gtest.h>

#include <functional>

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "kvsession.h"
#include "trading/dm_master1.h"

namespace {

using RowList = QList<QVariantList>;

// Opens a module dataset the way windows do: table, filter, order.
TdbOClientDataset& OpenTable(TdbOClientDataset& ds, const QString& filter) {
  ds.Close();
  ds.FunctionCode = "SQL";
  ds.Filter = filter;
  EXPECT_TRUE(ds.Open()) << ds.objectName().toStdString();
  return ds;
}

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

}  // namespace

// Every trading dataset starts as the module prepares it, so a window that
// forgets its own filter reads nothing (the seeded type lists stay unseen).
TEST(TradingModule, DatasetsStartPreparedAndReadNothingWithoutAFilter) {
  KvTestSession s;
  for (TdbOClientDataset* ds : s.m1().TradingDatasets()) {
    SCOPED_TRACE(ds->objectName().toStdString());
    EXPECT_EQ(ds->Filter, "1=2");
    EXPECT_EQ(ds->FunctionCode, "MetaSql");
    EXPECT_FALSE(ds->CachedUpdates);
    EXPECT_TRUE(ds->OnDataDone);
    EXPECT_EQ(ds->ClientConnection, s.m1().client_connection);
  }
  ASSERT_GT(s.scalar("select count(*) from kvtypeh").toInt(), 0);
  TdbOClientDataset& h = *s.m1().cds_kvtypeh;
  h.FunctionCode = "SQL";
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.RecordCount(), 0);
}

// A new row posted through each dataset is open and carries the audit stamp
// of the posting user; rows keyed by their own KEYNO get one when none was
// set. Datasets whose lines move stock are covered below with real stock.
TEST(TradingModule, NewRowsAreOpenKeyedAndStamped) {
  KvTestSession s;
  Tdm_master1& m = s.m1();
  struct Case {
    TdbOClientDataset* ds;
    QString table;
    QString keyColumn;        // the column that identifies the posted row
    QVariantMap set;          // values the test types; empty key = generated
  };
  const QVariantMap header{{"VTXNO", "T0001"}};
  const QVariantMap line{{"KEYNO", "H000000000001"}, {"ISEQ", 1}};
  const QList<Case> cases{
      {m.cds_kvitem, "kvitem", "ITEMNO", {{"ITEMNO", "I1"}, {"CNAME", "螺丝"}}},
      {m.cds_vendor, "vendor", "VENDORID", {{"VENDORID", "V1"}, {"CNAME", "甲"}}},
      {m.cds_customer, "customer", "CUSTID", {{"CUSTID", "C1"}, {"CNAME", "乙"}}},
      {m.cds_kvtypeh, "kvtypeh", "KEYNO", {{"VTYPE", "包装"}}},
      {m.cds_kvtypel, "kvtypel", "VNO", {{"KEYNO", "KVTYPE01"}, {"VNO", "001"}, {"CNAME", "红"}}},
      {m.cds_stockinh, "stockinh", "KEYNO", header},
      {m.cds_SaleH, "saleh", "KEYNO", header},
      {m.cds_IssueH, "issueh", "KEYNO", header},
      {m.cds_balanceH, "balanceh", "KEYNO", header},
      {m.cds_returnvh, "returnvh", "KEYNO", header},
      {m.cds_ScrapH, "scraph", "KEYNO", header},
      {m.cds_kvitemprice, "kvitemprice", "KEYNO", {{"ITEMNO", "I1"}}},
      {m.cds_balanceL, "balancel", "KEYNO", line},
      {m.cds_returnvl, "returnvl", "KEYNO", line},
      {m.cds_ScrapL, "scrapl", "KEYNO", line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.toStdString());
    TdbOClientDataset& ds = OpenTable(*c.ds, "1=2");
    ds.Append();
    EXPECT_EQ(ds.AsString("STATUS"), "O");
    for (auto it = c.set.begin(); it != c.set.end(); ++it) ds.SetFieldValue(it.key(), it.value());
    ds.Post();
    const QString key = ds.AsString(c.keyColumn);
    ASSERT_FALSE(key.isEmpty());
    const RowList r = s.rows("select status, firststaff, laststaff, firstupdate is not null, lastupdate is not null from " +
                          c.table + " where " + c.keyColumn + "='" + key + "'");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0], (QVariantList{"O", "SUPERVISOR", "SUPERVISOR", true, true}));
  }
  // Price lists carry YXFLAG instead of a status; their key is still made.
  for (TdbOClientDataset* ds : {m.cds_vendorprice, m.cds_custprice}) {
    OpenTable(*ds, "1=2").Append();
    ds->SetFieldValue("ITEMNO", "I1");
    ds->Post();
    EXPECT_EQ(s.scalar("select firststaff from " + ds->ServerTableName + " where keyno='" + ds->AsString("KEYNO") + "'"),
              "SUPERVISOR");
  }
}

// A later edit restamps the last pair only; the database names the
// session's user whatever user the client puts in the row.
TEST(TradingModule, EditKeepsTheFirstStamp) {
  KvTestSession s;
  s.exec("insert into vendor (vendorid, cname, status) values ('V9', '旧名', 'O')");
  TdbOClientDataset& v = OpenTable(*s.m1().cds_vendor, "VENDORID='V9'");
  v.Edit();
  v.SetFieldValue("CNAME", "新名");
  v.Post();
  const QVariant first = s.scalar("select firstupdate from vendor where vendorid='V9'");
  EXPECT_EQ(s.scalar("select firststaff from vendor where vendorid='V9'"), "SUPERVISOR");

  s.global().setUserCode("CLERK");
  v.Edit();
  v.SetFieldValue("REMARK", "改");
  v.Post();
  EXPECT_EQ(s.rows("select cname, firststaff, laststaff from vendor where vendorid='V9'"),
            (RowList{{"新名", "SUPERVISOR", "SUPERVISOR"}}));
  EXPECT_EQ(s.scalar("select firstupdate from vendor where vendorid='V9'"), first);
}

// Receipts and sales start with every amount 0 and refuse a paid amount
// above the total; rounding noise below 0.0001 passes.
TEST(TradingModule, PaidAmountStaysWithinTheTotal) {
  KvTestSession s;
  for (TdbOClientDataset* ds : {s.m1().cds_stockinh, s.m1().cds_SaleH}) {
    SCOPED_TRACE(ds->objectName().toStdString());
    OpenTable(*ds, "1=2").Append();
    for (const char* f : {"DTLSUMAMT", "OTAMT", "ALLAMT", "PAIDAMT"}) EXPECT_EQ(ds->FieldByName(f), 0.0) << f;
    ds->SetFieldValue("VTXNO", "N1");
    ds->SetFieldValue("ALLAMT", 100.0);
    ds->SetFieldValue("PAIDAMT", 100.01);
    EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "错误:已付金额不能大于总金额 !");
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    EXPECT_EQ(s.scalar("select count(*) from " + ds->ServerTableName), 0);

    ds->SetFieldValue("PAIDAMT", 100.00009);
    ds->Post();
    EXPECT_EQ(s.scalar("select paidamt from " + ds->ServerTableName + " where vtxno='N1'").toDouble(), 100.00009);
  }
}

// The reserved value "000" of a type list cannot be deleted; other values
// can.
TEST(TradingModule, ReservedTypeValueCannotBeDeleted) {
  KvTestSession s;
  s.exec("insert into kvtypel (keyno, vno, cname) values ('KVTYPE03', '001', '海运')");
  TdbOClientDataset& l = OpenTable(*s.m1().cds_kvtypel, "KEYNO='KVTYPE03'");
  l.OrderBy = "VNO";
  OpenTable(l, "KEYNO='KVTYPE03'");
  ASSERT_EQ(l.RecordCount(), 2);
  l.First();
  ASSERT_EQ(l.AsString("VNO"), "000");
  EXPECT_EQ(ErrorOf([&] { l.Delete(); }), "编号[ 000 ] 为系统预留编号,不能删除 !");
  l.Next();
  l.Delete();
  EXPECT_EQ(s.rows("select vno from kvtypel where keyno='KVTYPE03'"), (RowList{{"000"}}));
}

// One header per type list: a second list of a taken name is refused, while
// saving an existing list under its own name is not.
TEST(TradingModule, TypeListNamesAreUnique) {
  KvTestSession s;
  TdbOClientDataset& h = OpenTable(*s.m1().cds_kvtypeh, "1=2");
  h.Append();
  h.SetFieldValue("VTYPE", "颜色");
  EXPECT_EQ(ErrorOf([&] { h.Post(); }), "类型 [颜色] 已经存在,不能再新增!");
  h.Cancel();
  EXPECT_EQ(s.scalar("select count(*) from kvtypeh where vtype='颜色'"), 1);

  OpenTable(h, "KEYNO='KVTYPE01'");
  h.Edit();
  h.SetFieldValue("REMARK", "常用");
  h.Post();
  EXPECT_EQ(s.scalar("select remark from kvtypeh where keyno='KVTYPE01'"), "常用");
}

// A receipt line is a lot: the posted row already holds its source key,
// which is also its lot key, with nothing used; sale lines drawing on it
// get source keys of their own.
TEST(TradingModule, StockLinesGetTheirSourceKeys) {
  KvTestSession s;
  Tdm_master1& m = s.m1();
  s.exec("insert into kvitem (itemno, cname, status) values ('I1', '螺丝', 'O')");
  TdbOClientDataset& h = OpenTable(*m.cds_stockinh, "1=2");
  h.Append();
  h.SetFieldValue("VTXNO", "SI0001");
  h.SetFieldValue("BOOKDATE", QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  h.Post();
  const QString key = h.AsString("KEYNO");

  TdbOClientDataset& l = OpenTable(*m.cds_stockinl, "1=2");
  l.Append();
  EXPECT_EQ(l.FieldByName("USEQTY"), 0.0);
  l.SetFieldValue("KEYNO", key);
  l.SetFieldValue("ISEQ", 1);
  l.SetFieldValue("ITEMNO", "I1");
  l.SetFieldValue("QTY", 10.0);
  l.Post();
  const QString lot = l.AsString("SOURCENO");
  ASSERT_FALSE(lot.isEmpty());
  EXPECT_EQ(l.AsString("WHLKEYNO"), lot);
  EXPECT_EQ(s.rows("select sourceno, whlkeyno from stockinl where keyno='" + key + "'"), (RowList{{lot, lot}}));

  TdbOClientDataset& sh = OpenTable(*m.cds_SaleH, "1=2");
  sh.Append();
  sh.SetFieldValue("VTXNO", "SO0001");
  sh.SetFieldValue("BOOKDATE", QDateTime(QDate(2026, 12, 2), QTime(0, 0)));
  sh.Post();
  TdbOClientDataset& sl = OpenTable(*m.cds_SaleL, "1=2");
  QStringList sources;
  for (int i = 1; i <= 2; ++i) {
    sl.Append();
    sl.SetFieldValue("KEYNO", sh.AsString("KEYNO"));
    sl.SetFieldValue("ISEQ", i);
    sl.SetFieldValue("ITEMNO", "I1");
    sl.SetFieldValue("QTY", 2.0);
    sl.Post();
    sources << sl.AsString("SOURCENO");
  }
  EXPECT_FALSE(sources[0].isEmpty());
  EXPECT_NE(sources[0], sources[1]);
  EXPECT_NE(sources[0], lot);
  EXPECT_EQ(s.rows("select sourceno from salel where keyno='" + sh.AsString("KEYNO") + "' order by iseq"),
            (RowList{{sources[0]}, {sources[1]}}));
}

// The type lists' values by list name, or all of them; cancelled lists and
// values are left out.
TEST(TradingProcedures, TypeListValues) {
  KvTestSession s;
  s.exec("insert into kvtypel (keyno, vno, cname, ename) values ('KVTYPE02', '001', '箱', 'BOX')");
  s.exec("insert into kvtypel (keyno, vno, cname, status) values ('KVTYPE02', '002', '旧', 'X')");
  s.exec("insert into kvtypeh (keyno, vtype, status) values ('X1', '停用', 'X')");
  s.exec("insert into kvtypel (keyno, vno, cname) values ('X1', '000', '停')");

  const RowList all = s.rows("select ovtype, ovno from sp_getkvtype('ALL','ALL')");
  EXPECT_EQ(all, (RowList{{"仓库编号", "000"}, {"单位", "000"}, {"单位", "001"}, {"物品类型", "000"},
                       {"运输方式", "000"}, {"颜色", "000"}}));
  EXPECT_EQ(s.rows("select ovtype, ovno, ocname, oename from sp_getkvtype('单位','ALL')"),
            (RowList{{"单位", "000", "个", "PCS"}, {"单位", "001", "箱", "BOX"}}));
  EXPECT_TRUE(s.rows("select ovno from sp_getkvtype('停用','ALL')").isEmpty());
  EXPECT_TRUE(s.rows("select ovno from sp_getkvtype('没有','ALL')").isEmpty());
}

// Vendors and customers as one partner list, cancelled ones included (old
// movements still name them); one partner by number.
TEST(TradingProcedures, VendorsAndCustomers) {
  KvTestSession s;
  s.exec("insert into vendor (vendorid, cname, status) values ('V1', '甲厂', 'X')");
  s.exec("insert into customer (custid, cname, status) values ('C1', '乙店', 'O')");
  EXPECT_EQ(s.rows("select ovendorcustid, ocname from SP_VENDORCUSTOMER('ALL') order by 1"),
            (RowList{{"C1", "乙店"}, {"V1", "甲厂"}}));
  EXPECT_EQ(s.rows("select ocname from SP_VENDORCUSTOMER('V1')"), (RowList{{"甲厂"}}));
}
