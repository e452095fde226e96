#include "CommonPgm/zsub_worktables.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zsub;

namespace {

// A small wrapper over one SQLite file for the checks below.
class Db {
 public:
  // Opened without SQLITE_OPEN_CREATE, so a file that CreateWorkTables did not make is not created
  // here.
  explicit Db(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~Db() { sqlite3_close(db_); }
  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Returns the first column of each row as text, or a single <error> item when the SQL does not
  // prepare, so a bad query shows up in the comparison.
  QStringList column(const char* sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return {"<error>"};
    while (sqlite3_step(st) == SQLITE_ROW)
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

TEST(WorkTables, CreatedWithTheirColumnsAndKeys) {
  QTemporaryDir tmp;
  const QString folder = tmp.path() + "/5001/work";  // made when missing
  QString error;
  ASSERT_TRUE(CreateWorkTables(folder, &error)) << error.toStdString();

  Db apply(folder + "/apply.dat");
  EXPECT_EQ(apply.column("select name from pragma_table_info('apply')"),
            QStringList({"Type", "InvoiceNo", "BookDate", "ReferenceNo", "CurrencyID", "Rate", "Amount", "AmountBase",
                         "AmountOS", "AmountOSBase", "AmountApply", "AmountApplyBase", "Processed"}));
  EXPECT_TRUE(apply.exec("insert into apply (InvoiceNo, Amount) values ('IV1', 10.5)"));
  // The second row repeats InvoiceNo IV1 and must be refused.
  EXPECT_FALSE(apply.exec("insert into apply (InvoiceNo) values ('IV1')"));

  Db accfin(folder + "/accfin.dat");
  EXPECT_EQ(accfin.column("select name from pragma_table_info('accfin')"),
            QStringList({"TTYPEID", "TSEQNO", "TDESC", "TACCOUNTNO", "TBAL1", "TBAL2", "TBAL3", "TBAL4", "TERRFLAG"}));
  EXPECT_TRUE(accfin.exec("insert into accfin (TTYPEID, TSEQNO, TACCOUNTNO) values (1, 1, 'abc')"));
  // The row repeats TTYPEID 1 and TSEQNO 1 without an account and must fail. ReplaceEarlierCopies
  // stores this same row in an empty table, so the refusal comes from the repeated pair.
  EXPECT_FALSE(accfin.exec("insert into accfin (TTYPEID, TSEQNO) values (1, 1)"));
  // Origin c lists only indexes made by CREATE INDEX, not those that back a key.
  EXPECT_EQ(accfin.column("select name from pragma_index_list('accfin') where origin = 'c'"),
            QStringList({"ittypeid_taccountno"}));
  // The account index ignores case.
  EXPECT_EQ(accfin.column("select name || ':' || coll from pragma_index_xinfo('ittypeid_taccountno') where key = 1"),
            QStringList({"TTYPEID:BINARY", "TACCOUNTNO:NOCASE"}));
}

TEST(WorkTables, ReplaceEarlierCopies) {
  QTemporaryDir tmp;
  {
    // A file that is not a database sits where apply.dat belongs, and creation must replace it
    // rather than fail.
    QFile junk(tmp.path() + "/apply.dat");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a table");
  }
  ASSERT_TRUE(CreateWorkTables(tmp.path()));
  {
    Db accfin(tmp.path() + "/accfin.dat");
    ASSERT_TRUE(accfin.exec("insert into accfin (TTYPEID, TSEQNO) values (1, 1)"));
  }
  // The second call must empty the filled accfin table and leave no file beside the two data
  // files.
  ASSERT_TRUE(CreateWorkTables(tmp.path()));
  EXPECT_EQ(Db(tmp.path() + "/apply.dat").column("select count(*) from apply"), QStringList({"0"}));
  EXPECT_EQ(Db(tmp.path() + "/accfin.dat").column("select count(*) from accfin"), QStringList({"0"}));
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList({"accfin.dat", "apply.dat"}));
}

TEST(WorkTables, UnwritableFolderIsReported) {
  QTemporaryDir tmp;
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  // A plain file stands where a parent folder is needed, so the folder cannot be made.
  EXPECT_FALSE(CreateWorkTables(tmp.path() + "/file/sub", &error));
  EXPECT_FALSE(error.isEmpty());
}
