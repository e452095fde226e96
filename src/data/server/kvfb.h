#pragma once
// A thin owning layer over the Firebird client calls the SQL engine needs:
// transactions with a chosen parameter block, prepared statements with
// input and output descriptors, blob reads and writes, row counts. Handles
// are released by the destructors, so an early return never leaks one.
#include <ibase.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

namespace kvfb {

// A status vector and the database's text for it.
struct Status {
  ISC_STATUS_ARRAY v{};
  bool failed() const { return v[0] == 1 && v[1] > 0; }
  // True when the error code appears anywhere in the vector (a lock
  // time-out, say, comes with the update conflict that caused it).
  bool has(ISC_STATUS code) const;
  // " - "-joined texts, the form the QIBASE driver gave the same errors.
  QString text() const;
  void clear() { v[0] = v[1] = v[2] = 0; }
};

enum class TxMode {
  ReadOnly,   // read committed, record versions: sees committed rows, holds nothing back
  ReadWrite,  // read committed, record versions, waits for locks at most the lock timeout
};

class Transaction {
 public:
  Transaction() = default;
  ~Transaction() { Rollback(); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // lockTimeoutSec: > 0 waits that long for a row lock; 0 does not wait;
  // < 0 waits without limit. Ignored for read-only transactions.
  bool Start(isc_db_handle db, TxMode mode, int lockTimeoutSec, Status& st);
  bool Commit(Status& st);
  void Rollback();
  bool active() const { return tr_ != 0; }
  TxMode mode() const { return mode_; }
  isc_db_handle* db() { return &db_; }
  isc_tr_handle* handle() { return &tr_; }

 private:
  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
  TxMode mode_ = TxMode::ReadOnly;
};

// Reads a whole blob; false with st set on failure.
// With limit >= 0, a blob longer than limit bytes is not read: false with
// *overLimit set and st clear.
bool ReadBlob(Transaction& tr, const ISC_QUAD& id, QByteArray* out, Status& st, qint64 limit = -1,
              bool* overLimit = nullptr);
bool WriteBlob(Transaction& tr, const QByteArray& data, ISC_QUAD* id, Status& st);

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Prepares the text in the transaction's attachment and describes its
  // columns and parameters. The statement may then run in any transaction
  // of that attachment.
  bool Prepare(Transaction& tr, const QByteArray& sqlUtf8, Status& st);
  // isc_info_sql_stmt_* of the prepared statement.
  int type() const { return type_; }
  bool isSelect() const { return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd; }

  int columnCount() const { return out_ ? out_->sqld : 0; }
  const XSQLVAR& column(int i) const { return out_->sqlvar[i]; }
  bool isNull(int i) const {
    const XSQLVAR& v = out_->sqlvar[i];
    return (v.sqltype & 1) && *v.sqlind;
  }
  int paramCount() const { return in_ ? in_->sqld : 0; }

  // Puts the values into the parameters, converted to each parameter's
  // kind. Missing values are null; blobs are written in tr.
  bool Bind(Transaction& tr, const QVariantList& values, Status& st, QString* error);
  // Runs it. A procedure call's outputs are in the columns afterwards.
  bool Execute(Transaction& tr, Status& st);
  // 1: a row is in the columns; 0: no more rows; -1: failed (st).
  int Fetch(Status& st);
  // Rows changed, as the database counts them for the statement type; -1
  // when the type has no count (DDL).
  int RowsAffected(Status& st);
  void CloseCursor();

 private:
  void release();

  isc_stmt_handle stmt_ = 0;
  XSQLDA* out_ = nullptr;
  XSQLDA* in_ = nullptr;
  QByteArray outBuf_;
  QByteArray inBuf_;
  int type_ = 0;
  bool cursorOpen_ = false;
  bool procRowGiven_ = false;
};

}  // namespace kvfb
