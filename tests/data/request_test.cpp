/*
 * Tests of client-side dataset helpers: the large-result question that, on port 3170 but not 5001,
 * asks the user and on refusal rewrites the dataset's SQL so it fetches nothing; cloning a dataset
 * and setting its SQL; copying a record into a new row with some fields cleared; and the
 * identifier check for names written into SQL. Each test builds its own session or dataset, and
 * the first restores the environment variable it sets.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_dataset.h"
#include "data/kvsql.h"
#include "data/client/zrequest.h"
#include "kvsession.h"

TEST(Request, ConfirmLargeResultOnlyOnPort3170) {
  KvTestSession s;
  TdbOClientDataset* ds = s.zdm().cds_MasterList;
  int asked = 0;
  bool answer = false;
  kvui::RecordingUi ui;
  ui.onAsk = [&](const QString& q) {
    ++asked;
    EXPECT_TRUE(q.startsWith("It will be very slow to load ")) << q.toStdString();
    EXPECT_TRUE(q.endsWith(" records, Load Anyway?"));
    return answer;
  };
  // With the limit at 0, the few rows of ML_USR are enough to raise the question, so whether it is
  // asked depends on the port alone.
  qputenv("KELVORA_LARGE_RESULT_LIMIT", "0");
  const QString plain = "select USERID from ML_USR";
  const QString ordered = "select USERID from ML_USR where 1=1 order by USERID";

  // On this port no question is asked and the SQL stays as it was.
  s.global().setServerPort("5001");
  ds->SetSqlText(plain);
  zsub::ConfirmLargeResult(ds);
  EXPECT_EQ(asked, 0);

  s.global().setServerPort("3170");
  // A yes leaves the text alone; a no appends " and 1=2 ", placed before any "order by", e.g.
  // "...where 1=1 order by USERID" becomes "...where 1=1 and 1=2  order by USERID" with a double
  // space.
  const struct {
    QString sql;
    bool yes;
    QString after;
  } cases[] = {
      {plain, true, plain},
      {plain, false, plain + " and 1=2 "},
      {ordered, false, "select USERID from ML_USR where 1=1 and 1=2  order by USERID"},
  };
  for (const auto& c : cases) {
    answer = c.yes;
    ds->SetSqlText(c.sql);
    zsub::ConfirmLargeResult(ds);
    EXPECT_EQ(ds->SqlText(), c.after);
  }
  // One question per case on port 3170, none from the port 5001 call.
  EXPECT_EQ(asked, 3);
  // A declined load really fetches nothing.
  RunRequest(s.zdm().client_connection, "MetaSql", ds, ds->SqlText());
  // The declined statement, run through the server, returns no rows.
  EXPECT_EQ(ds->RecordCount(), 0);
  qunsetenv("KELVORA_LARGE_RESULT_LIMIT");
}

TEST(Request, CloneAndSqlText) {
  KvTestSession s;
  TdbOClientDataset* src = s.zdm().cds_user;
  src->SetSqlText("select * from ML_USR");
  // The clone has no parent, so the unique_ptr is what frees it.
  std::unique_ptr<TdbOClientDataset> c(CloneDataset(src));
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(c->SqlText(), src->SqlText());
  EXPECT_EQ(c->ServerTableName, "ML_USR");
  EXPECT_EQ(c->KeyFieldNames, src->KeyFieldNames);
  EXPECT_EQ(c->ClientConnection, src->ClientConnection);
  EXPECT_FALSE(c->OnDataDone);  // handlers installed at run time stay behind
  EXPECT_TRUE(src->OnDataDone);

  // With true the text is appended to the current SQL after a space; with false it replaces the
  // whole statement.
  SetDatasetSql(c.get(), "where USERID = 'ADMIN'", true);
  EXPECT_EQ(c->SqlText(), "select * from ML_USR where USERID = 'ADMIN'");
  SetDatasetSql(c.get(), "select 1 from rdb$database", false);
  EXPECT_EQ(c->SqlText(), "select 1 from rdb$database");
  QObject notADataset;
  SetDatasetSql(&notADataset, "x", false);  // ignored
}

TEST(Request, CopyRecordSkipsKeysAndReadOnlyFields) {
  TdbOClientDataset ds;
  ds.ReadOnlyFields = {"LOCKED"};
  ds.LoadRows({{"KEYNO", "ftString", 15}, {"CODE", "ftString", 10}, {"NAME", "ftString", 20}, {"LOCKED", "ftString", 5}},
              {{"K1", "C1", "First", "L1"}});
  zsub::CopyRecord(&ds, &ds, "CODE", true);  // same dataset: a copy as a new row
  ASSERT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  // KEYNO, the named CODE field and the read-only LOCKED come out empty, while NAME carries over.
  EXPECT_TRUE(ds.FieldByName("KEYNO").isNull());
  EXPECT_TRUE(ds.FieldByName("CODE").isNull());
  EXPECT_TRUE(ds.FieldByName("LOCKED").isNull());
  EXPECT_EQ(ds.AsString("NAME"), "First");
}

// Names written into SQL (tables, columns) must be whole identifiers: nothing
// before, after or around them, not even a line break at the end.
TEST(Request, IdentifiersAreWholeNames) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"ML_USR", true},   {"a$1_b", true},     {"", false},          {"1ABC", false},
               {"ML_USR\n", false}, {"\nML_USR", false}, {"ML USR", false},    {"ML_USR;", false},
               {"ÄBC", false},     {"A\"B", false}};
  // Each name is decoded from UTF-8, so "ÄBC" reaches the check as a non-ASCII letter and is
  // refused.
  for (const auto& c : cases) EXPECT_EQ(kvsql::IsIdentifier(QString::fromUtf8(c.name)), c.ok) << c.name;
  // 63 characters is the longest name accepted; 64 is refused.
  EXPECT_TRUE(kvsql::IsIdentifier(QString(63, QLatin1Char('A'))));
  EXPECT_FALSE(kvsql::IsIdentifier(QString(64, QLatin1Char('A'))));
}
