/*
 * Creates the two SQLite work tables, apply and accfin, each in its own file inside a given
 * folder. CreateWorkTables makes the folder and then calls MakeTable once per table. MakeTable
 * runs the table's DDL on a fresh side file and renames it over the target only when every step
 * succeeded.
 */
#include "CommonPgm/zsub_worktables.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

namespace zsub {

namespace {

// InvoiceNo is the primary key, so inserting a second row with the same invoice number fails.
const char* const kApply =
    "CREATE TABLE apply ("
    " Type VARCHAR(10),"
    " InvoiceNo VARCHAR(10) NOT NULL,"
    " BookDate DATE,"
    " ReferenceNo VARCHAR(30),"
    " CurrencyID VARCHAR(3),"
    " Rate DOUBLE,"
    " Amount DOUBLE,"
    " AmountBase DOUBLE,"
    " AmountOS DOUBLE,"
    " AmountOSBase DOUBLE,"
    " AmountApply DOUBLE,"
    " AmountApplyBase DOUBLE,"
    " Processed BOOLEAN,"
    " PRIMARY KEY (InvoiceNo))";

// The string holds two statements, and sqlite3_exec runs them in turn, so the index is built right
// after the table. The index compares account numbers without regard to case.
const char* const kAccfin =
    "CREATE TABLE accfin ("
    " TTYPEID INTEGER NOT NULL,"
    " TSEQNO INTEGER NOT NULL,"
    " TDESC VARCHAR(50),"
    " TACCOUNTNO VARCHAR(10),"
    " TBAL1 DOUBLE,"
    " TBAL2 DOUBLE,"
    " TBAL3 DOUBLE,"
    " TBAL4 DOUBLE,"
    " TERRFLAG VARCHAR(1),"
    " PRIMARY KEY (TTYPEID, TSEQNO));"
    "CREATE INDEX ittypeid_taccountno ON accfin (TTYPEID, TACCOUNTNO COLLATE NOCASE)";

// Builds the table in a new file beside the target, then puts it in place,
// so an earlier copy is only replaced by a complete one.
bool MakeTable(const QString& path, const char* ddl, QString* error) {
  const QString tmp = path + QStringLiteral(".new");
  // A side file left by an earlier failed run is removed, so the DDL runs on an empty database
  // instead of failing because the table already exists.
  QFile::remove(tmp);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(QFile::encodeName(tmp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* msg = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, ddl, nullptr, nullptr, &msg);
  QString why;
  // The message set by sqlite3_exec comes first, then the handle's message; the literal is used
  // only when no handle was made.
  if (rc != SQLITE_OK) why = QString::fromUtf8(msg ? msg : (db ? sqlite3_errmsg(db) : "cannot open"));
  sqlite3_free(msg);
  sqlite3_close(db);
  if (rc == SQLITE_OK) {
    // QFile::rename does not overwrite an existing file, so the earlier copy is deleted first.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
      rc = SQLITE_CANTOPEN;
      why = QStringLiteral("cannot replace the earlier copy");
    }
  }
  if (rc != SQLITE_OK) {
    QFile::remove(tmp);
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

}  // namespace

bool CreateWorkTables(const QString& folder, QString* error) {
  QDir().mkpath(folder);  // a failure shows up when the tables are made
  const QDir dir(folder);
  // && stops at the first failure, so accfin.dat is only made after apply.dat succeeded, and error
  // holds that first failure.
  return MakeTable(dir.filePath(QStringLiteral("apply.dat")), kApply, error) &&
         MakeTable(dir.filePath(QStringLiteral("accfin.dat")), kAccfin, error);
}

}  // namespace zsub
