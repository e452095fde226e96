#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "data/zdm_master.h"
#include "data/client/zrequest.h"
#include "finance/dm_masterac.h"
#include "kvtest.h"
#include "trading/dm_master1.h"

namespace {

// The three data modules pointed at a fresh test server, logged in as SUPERVISOR.
struct Session {
  KvTestServer srv;
  Tzdm_master zdm;
  Tdm_masterac ac;
  Tdm_master1 m1;
  Session() {
    for (TdbOClientConnection* c : {zdm.client_connection, ac.client_connection, m1.client_connection}) {
      c->setEndpoint("127.0.0.1", QString::number(srv.port()));
      c->Secret = srv.db().secret();
      c->Certificate = srv.db().certificate();
      c->Session = srv.session();
    }
    MLglobal().setUserCode("SUPERVISOR");
    MLglobal().setRptTempPath(srv.db().home() + "/" + QString::number(srv.port()));
  }
  TdbOClientDataset& open(TdbOClientDataset* ds, const QString& filter) {
    ds->FunctionCode = "SQL";
    ds->Filter = filter;
    EXPECT_TRUE(ds->Open());
    return *ds;
  }
  QVariant scalar(const QString& sql) {
    const QList<QVariantList> r = Rows(srv.request("MetaSql", sql));
    return r.isEmpty() ? QVariant() : r[0].value(0);
  }
};

}  // namespace

TEST(Dataset, InsertEditDeleteWriteBackByKeyWithAuditStamps) {
  Session s;
  TdbOClientDataset& cur = s.open(s.zdm.cds_cur, "1=1");
  const int before = cur.RecordCount();
  cur.Append();
  cur.SetFieldValue("CURRENCYID", "USD");
  cur.SetFieldValue("DESCRIPTION", "US Dollar's");  // quote travels safely
  cur.Post();
  EXPECT_EQ(cur.RecordCount(), before + 1);
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='USD'").toString(), "US Dollar's");
  // Insert stamps both pairs alike.
  EXPECT_EQ(s.scalar("select FIRSTSTAFF from ML_CUR where CURRENCYID='USD'").toString(), "SUPERVISOR");
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID='USD' and FIRSTUPDATE = LASTUPDATE").toInt(), 1);

  // An edit changes only the last pair, and the database stamps the
  // session's user whatever user the client names.
  MLglobal().setUserCode("ADMIN");
  cur.Edit();
  cur.SetFieldValue("DESCRIPTION", "Dollar");
  cur.Post();
  EXPECT_EQ(s.scalar("select DESCRIPTION || '/' || FIRSTSTAFF || '/' || LASTSTAFF from ML_CUR where CURRENCYID='USD'")
                .toString(),
            "Dollar/SUPERVISOR/SUPERVISOR");

  // A key edit finds the row by its old key.
  cur.Edit();
  cur.SetFieldValue("CURRENCYID", "USX");
  cur.Post();
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('USD','USX')").toString() + "/" +
                s.scalar("select CURRENCYID from ML_CUR where CURRENCYID in ('USD','USX')").toString(),
            "1/USX");

  cur.Delete();
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID='USX'").toInt(), 0);
}

TEST(Dataset, EmptyFirstStaffGetsFirstStampOnEdit) {
  Session s;
  s.srv.request("ExecSql", "insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('EUR', 'Euro')");
  TdbOClientDataset& cur = s.open(s.zdm.cds_cur, "CURRENCYID='EUR'");
  cur.Edit();
  cur.SetFieldValue("DESCRIPTION", "Euro 2");
  cur.Post();
  EXPECT_EQ(s.scalar("select FIRSTSTAFF from ML_CUR where CURRENCYID='EUR'").toString(), "SUPERVISOR");
}

TEST(Dataset, DuplicateKeyAndVanishedRowAreReportedNotSwallowed) {
  Session s;
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& text, int) {
    shown << text;
    return 0;
  });
  // Not the company's currency: that one cannot be deleted below.
  s.srv.request("ExecSql", "insert into ML_CUR (CURRENCYID) values ('HKD')");
  TdbOClientDataset& cur = s.open(s.zdm.cds_cur, "CURRENCYID='HKD'");
  const QString existing = cur.AsString("CURRENCYID");
  ASSERT_EQ(existing, "HKD");
  cur.Append();
  cur.SetFieldValue("CURRENCYID", existing);
  EXPECT_THROW(cur.Post(), zsub::Abort);
  EXPECT_EQ(cur.State(), TDataSetState::dsInsert);  // the user can correct it
  ASSERT_EQ(shown.size(), 1);
  // Told as a sentence naming the column, not as the database's text.
  EXPECT_EQ(shown[0], "CURRENCYID [HKD] 已经存在, 不能重复!");
  cur.Cancel();

  // The row disappears behind the dataset's back: delete reports it.
  s.srv.request("ExecSql", "delete from ML_CUR where CURRENCYID = '" + existing + "'");
  cur.First();
  EXPECT_THROW(cur.Delete(), zsub::Abort);
  EXPECT_EQ(shown.size(), 2);
  // ErrorSQL.txt holds the last failure.
  QFile f(QDir(MLglobal().RptTempPath()).filePath("ErrorSQL.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("no longer exists"));
  EXPECT_EQ(QFileInfo(f).permissions() & 0x0077, 0);  // the owner's only
}

TEST(Dataset, CachedUpdatesGoInOneTransactionAndRollBackWhole) {
  Session s;
  zsub::ScopedShowMsgHook hook([](const QString&, int) { return 0; });
  TdbOClientDataset& cur = s.open(s.zdm.cds_cur, "1=2");
  cur.CachedUpdates = true;
  for (const char* id : {"AAA", "BBB"}) {
    cur.Append();
    cur.SetFieldValue("CURRENCYID", id);
    cur.Post();
  }
  EXPECT_EQ(cur.ChangeCount(), 2);
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('AAA','BBB')").toInt(), 0);
  EXPECT_TRUE(cur.ApplyUpdates());
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('AAA','BBB')").toInt(), 2);

  // A batch whose last statement fails leaves nothing behind.
  cur.Append();
  cur.SetFieldValue("CURRENCYID", "CCC");
  cur.Post();
  cur.Append();
  cur.SetFieldValue("CURRENCYID", "AAA");  // duplicate key
  cur.Post();
  EXPECT_THROW(cur.ApplyUpdates(), zsub::Abort);
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID = 'CCC'").toInt(), 0);
  cur.CancelUpdates();
  EXPECT_EQ(cur.ChangeCount(), 0);
  // The unsaved rows leave the screen too: back to what was saved.
  auto ids = [&] {
    QStringList out;
    for (int i = 0; i < cur.RecordCount(); ++i) {
      cur.SetRecNo(i);
      out << cur.AsString("CURRENCYID").trimmed();
    }
    return out;
  };
  EXPECT_EQ(ids(), (QStringList{"AAA", "BBB"}));

  // Edits and deletes come back as they were before them.
  cur.SetRecNo(1);
  cur.Edit();
  cur.SetFieldValue("CURRENCYID", "ZZZ");
  cur.Post();
  cur.SetRecNo(0);
  cur.Delete();
  EXPECT_EQ(ids(), (QStringList{"ZZZ"}));
  cur.CancelUpdates();
  EXPECT_EQ(cur.ChangeCount(), 0);
  EXPECT_EQ(ids(), (QStringList{"AAA", "BBB"}));
  EXPECT_TRUE(cur.ApplyUpdates());
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('AAA','BBB')").toInt(), 2);
}

TEST(Dataset, ARowChangedAgainBeforeApplyingHasOneStatement) {
  Session s;
  zsub::ScopedShowMsgHook hook([](const QString&, int) { return 0; });
  s.srv.request("ExecSql", "insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('OLD', 'old')");
  TdbOClientDataset& cur = s.open(s.zdm.cds_cur, "1=2");
  cur.CachedUpdates = true;
  auto add = [&](const char* id) {
    cur.Append();
    cur.SetFieldValue("CURRENCYID", id);
    cur.Post();
  };
  // A refused batch; the user corrects the offending row and saves again.
  add("AAA");
  add("OLD");  // duplicate key
  EXPECT_THROW(cur.ApplyUpdates(), zsub::Abort);
  cur.Edit();
  cur.SetFieldValue("CURRENCYID", "DDD");
  cur.Post();
  EXPECT_EQ(cur.ChangeCount(), 2);
  EXPECT_TRUE(cur.ApplyUpdates());
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('AAA','DDD')").toInt(), 2);

  // A row inserted and deleted before applying never reaches the server.
  add("EEE");
  cur.Delete();
  EXPECT_EQ(cur.ChangeCount(), 0);

  // A saved row edited twice (its key too) and then deleted: one delete, by
  // the key the server holds.
  s.open(s.zdm.cds_cur, "CURRENCYID='OLD'");
  cur.CachedUpdates = true;
  for (const char* id : {"NEW", "NW2"}) {
    cur.Edit();
    cur.SetFieldValue("CURRENCYID", id);
    cur.Post();
  }
  ASSERT_EQ(cur.ChangeCount(), 1);
  EXPECT_TRUE(cur.PendingStatements()[0].params.contains(QVariant("OLD")));
  cur.Delete();
  ASSERT_EQ(cur.ChangeCount(), 1);
  EXPECT_TRUE(cur.ApplyUpdates());
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('OLD','NEW','NW2')").toInt(), 0);
}

TEST(Dataset, RunRequestRules) {
  Session s;
  TdbOClientDataset* q = s.zdm.cds_query1;
  RunRequest(s.zdm.client_connection, "MetaSql", q, "select USERID from ML_USR order by USERID");
  ASSERT_TRUE(q->Active());
  const int n = q->RecordCount();
  // Empty SQL: nothing is sent, the dataset keeps its rows.
  RunRequest(s.zdm.client_connection, "MetaSql", q, "");
  EXPECT_EQ(q->RecordCount(), n);
  // GETDBTABLES needs no text.
  RunRequest(s.zdm.client_connection, "GETDBTABLES", q, "");
  ASSERT_TRUE(q->Active());
  EXPECT_GE(q->FieldIndex("ML_USR"), 0);
  // A connection never set up sends nothing.
  TdbOClientConnection fresh;
  RunRequest(&fresh, "MetaSql", q, "select 1 from SETUP");
  EXPECT_GE(q->FieldIndex("ML_USR"), 0);
  // Column names are found without regard to case; end-of-data marks "not found".
  RunRequest(s.zdm.client_connection, "MetaSql", q, "select USERID from ML_USR where USERID = 'NOBODY'");
  EXPECT_TRUE(q->EndOfData());
  EXPECT_TRUE(q->HasField("userid"));
}

TEST(Dataset, FailuresLeaveTheDatasetClosedAndReportTheCode) {
  Session s;
  TdbOClientDataset* q = s.zdm.cds_query2;
  // Server not running.
  TdbOClientConnection dead;
  dead.setEndpoint("127.0.0.1", "1");
  dead.Secret = "x";
  try {
    RunRequest(&dead, "MetaSql", q, "select 1 from SETUP");
    FAIL() << "expected an error";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), QString("错误:链接数据库失败,可能是服务器程序没有打开!"));
  }
  EXPECT_FALSE(q->Active());
  // Bad SQL: message box, ErrorSQL.txt, silent abort, dataset closed.
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
    shown << t;
    return 0;
  });
  EXPECT_THROW(RunRequest(s.zdm.client_connection, "MetaSql", q, "select nothing from nowhere"), zsub::Abort);
  EXPECT_FALSE(q->Active());
  ASSERT_EQ(shown.size(), 1);
  // Code 501 shows nothing but still writes the file and stops.
  EXPECT_THROW(HandleRequestError(501, "quiet failure"), zsub::Abort);
  EXPECT_EQ(shown.size(), 1);
  QFile f(QDir(MLglobal().RptTempPath()).filePath("ErrorSQL.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "quiet failure");
  f.close();
  // The user's own cancel stops the action without a box or a file.
  EXPECT_THROW(HandleRequestError(KvWireClient::Cancelled, "Cancelled by the user"), zsub::Abort);
  EXPECT_EQ(shown.size(), 1);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "quiet failure");
}

// A refusal of the database's own rules reaches the user as its text alone;
// other database errors keep the code and the full text.
TEST(Dataset, DatabaseRuleRefusalsShowTheirOwnText) {
  struct Case {
    const char* message;
    const char* text;
  } cases[] = {
      {"exception 1 - KV_STOCK - 错误:物品编号[ A ]出货数量不能大于库存数量0 - At procedure 'KV_WHH_ADD' line: 31, "
       "col: 5\nAt procedure 'KV_DRAW' line: 21, col: 3\nAt trigger 'KV_SALEL_AIUD' line: 27, col: 5",
       "错误:物品编号[ A ]出货数量不能大于库存数量0"},
      {"exception 3 - KV_LOT - a - b - At trigger 'X' line: 1, col: 1", "a - b"},
      {"exception 2 - KV_X - plain", "plain"},
      {"exception 2 - OTHER_EXC - not ours - At trigger 'X'", ""},
      {"Dynamic SQL Error - SQL error code = -204 - Table unknown", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DatabaseRuleText(QString::fromUtf8(c.message)), QString::fromUtf8(c.text)) << c.message;

  Session s;
  s.srv.request("ExecSql", "insert into SALEH (KEYNO, VTXNO, PREFIXID, BOOKDATE, STATUS) values ('H1', 'SO1', 'SO', current_date, 'O')");
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
    shown << t;
    return 0;
  });
  TdbOClientDataset* q = s.zdm.cds_query2;
  EXPECT_THROW(RunRequest(s.zdm.client_connection, "ExecSql", q,
                          "insert into SALEL (KEYNO, ISEQ, ITEMNO, QTY, SOURCENO) values ('H1', 1, 'NONE', 2, 'S1')"),
               zsub::Abort);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], QString("错误:物品编号[ NONE ]出货数量不能大于库存数量0"));
}

TEST(Dataset, PacketsArriveOnDemand) {
  Session s;
  for (int i = 0; i < 25; ++i)
    s.srv.request("ExecSql", QStringLiteral("insert into ML_CUR (CURRENCYID) values ('Z%1')").arg(i, 2, 10, QChar('0')));
  TdbOClientDataset ds;
  ds.ClientConnection = s.zdm.client_connection;
  ds.PacketSize = 10;
  ds.SetSqlText("select CURRENCYID from ML_CUR where CURRENCYID starting with 'Z' order by CURRENCYID");
  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(ds.RecordCount(), 10);
  EXPECT_TRUE(ds.HasMorePackets());
  QStringList seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen << ds.AsString("CURRENCYID");
  EXPECT_EQ(seen.size(), 25);
  EXPECT_EQ(seen.first(), "Z00");
  EXPECT_EQ(seen.last(), "Z24");
  EXPECT_FALSE(ds.HasMorePackets());
}

TEST(Dataset, FrameworkRules) {
  Session s;
  TdbOClientDataset& usr = s.open(s.zdm.cds_user, "USERID='SUPERVISOR'");
  try {
    usr.Delete();
    FAIL();
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), QString("SUPERVISOR cannot be deleted!"));
  }
  EXPECT_EQ(s.scalar("select count(*) from ML_USR where USERID='SUPERVISOR'").toInt(), 1);

  // The example is worked out on every save: company prefix, the type's
  // prefix and the pattern, at most 10 characters.
  s.srv.db().ownerExec("update SETUP set PREFIX = 'AB'");
  TdbOClientDataset& doc = s.open(s.zdm.cds_doc, "1=2");
  doc.Append();
  doc.SetFieldValue("DOCID", "T1");
  doc.SetFieldValue("TYPEID", "T");
  doc.SetFieldValue("PREFIXID", "Q9");
  doc.SetFieldValue("USECOPREFIX", "Y");
  doc.SetFieldValue("USEPREFIX", "Y");
  doc.SetFieldValue("SEQMETHOD", "yymm999");
  try {
    doc.Post();
    FAIL();
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), QString("Error: Doc No. Length too long, Max=10!"));
  }
  doc.SetFieldValue("SEQMETHOD", "yymm99");
  doc.Post();
  EXPECT_EQ(doc.AsString("EXAMPLE").size(), 10);
  doc.Append();
  doc.SetFieldValue("DOCID", "T2");
  doc.SetFieldValue("TYPEID", "T");
  doc.SetFieldValue("PREFIXID", "Q9");
  try {
    doc.Post();
    FAIL();
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), QString("Error: Duplicate Record!"));
  }
}

TEST(Dataset, BigIntegersAndTimestampsRoundTripExactly) {
  Session s;
  s.srv.db().ownerExec("create table BIG_T (ID bigint not null primary key, N bigint, STAMP timestamp)");
  const qint64 big = 9007199254740993LL;  // 2^53 + 1: no double holds it
  const QDateTime at(QDate(2024, 2, 29), QTime(13, 5, 9, 123));
  TdbOClientDataset ds;
  ds.ClientConnection = s.zdm.client_connection;
  ds.ServerTableName = "BIG_T";
  ds.KeyFieldNames = QStringList{"ID"};
  s.open(&ds, "1=2");
  ds.Append();
  ds.SetFieldValue("ID", big);
  ds.SetFieldValue("N", -big);
  ds.SetFieldValue("STAMP", at);
  ds.Post();
  EXPECT_EQ(s.scalar("select cast(N as varchar(30)) from BIG_T where ID = 9007199254740993").toString(),
            "-9007199254740993");

  // Read back, then updated by a key only exact integers find.
  s.open(&ds, "1=1");
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("ID").toLongLong(), big);
  EXPECT_EQ(ds.FieldByName("N").toLongLong(), -big);
  EXPECT_EQ(ds.AsDateTime("STAMP"), at);
  ds.Edit();
  ds.SetFieldValue("N", std::numeric_limits<qint64>::max());
  ds.Post();
  EXPECT_EQ(s.scalar("select cast(N as varchar(30)) from BIG_T").toString(), "9223372036854775807");

  // Timestamps travel as "yyyy-MM-ddTHH:mm:ss.zzz"; the older space form is still taken.
  const QJsonObject a = s.srv.client().request(
      {{"function", "ExecSql"},
       {"sql", "insert into BIG_T (ID, STAMP) values (?, ?)"},
       {"params", QJsonArray{QJsonValue(qint64(-big)), "2024-03-01 08:00:00.500"}}});
  ASSERT_EQ(a.value("status").toInt(), 200) << a.value("message").toString().toStdString();
  int code = 0;
  QString message;
  const QByteArray raw = s.srv.client().requestRaw(
      {{"function", "MetaSql"}, {"sql", "select ID, STAMP from BIG_T order by ID"}}, &code, &message);
  EXPECT_TRUE(raw.contains(R"([-9007199254740993,"2024-03-01T08:00:00.500"])")) << raw.toStdString();
  EXPECT_TRUE(raw.contains(R"([9007199254740993,"2024-02-29T13:05:09.123"])")) << raw.toStdString();
}
