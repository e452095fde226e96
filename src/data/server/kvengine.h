#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "data/server/kvanswer.h"
#include "data/server/kvfb.h"

// Error codes carried in answers besides status. The client treats 501 as a
// failure that needs no message box.
namespace kverr {
constexpr int BadRequest = 400;    // malformed or incomplete request
constexpr int Unauthorised = 401;  // no valid secret presented
constexpr int Forbidden = 403;     // client text the request path never runs
constexpr int Database = 500;      // the database refused the statement
constexpr int TooLarge = 413;      // an answer over the server's cap (read it in packets)
constexpr int TooManyTries = 429;  // a login too soon after failed ones
constexpr int UnknownFunction = 501;
constexpr int Busy = 503;  // no free connection, attachment or memory for answers
}  // namespace kverr

// Bounds the memory of the answers an engine builds: at most maxBytes of row
// text each, and only as much as `reserve` grants (the server's budget,
// shared by all connections).
struct KvAnswerLimit {
  qint64 maxBytes = 0;                        // 0: no cap
  std::function<bool(qint64 bytes)> reserve;  // the rows are to take this much in all; false: refused
};

namespace kvengine_detail {
// How one answer column is written, chosen once per select.
struct Column {
  enum Kind : quint8 { Null, Text, Varying, Short, Long, Int64, Scaled, Float, Double, Date, Time, Timestamp,
                       Boolean, Memo, Blob };
  Kind kind = Null;
  double divisor = 1;  // Scaled: 10^-scale
};
// A running select: its statement and the transaction it reads in. Dropped
// unfinished, a read-write one commits what its rows did (a number drawn and
// sent must stay drawn); a read-only one just ends.
struct Select {
  kvfb::Transaction tr;
  kvfb::Statement stmt;
  ~Select();
};
}  // namespace kvengine_detail

// A select whose rows are handed out packet by packet. Its read transaction
// stays open until the last row is sent or the cursor is dropped
// (cursor = KvCursor{} ends it).
struct KvCursor {
  std::unique_ptr<kvengine_detail::Select> query;
  QVector<kvengine_detail::Column> kinds;  // how each column is written
  QVector<KvColumn> columns;
  bool pending = false;  // the statement stands on a row not yet sent
};

// Runs the server's requests against one database attachment: the one the
// QIBASE connection opened, whose handle the engine borrows (so one
// attachment serves both the engine and QSqlQuery users such as the RPC
// methods, and a cancel reaches whatever runs on it). Every request is its
// own transaction; nothing here knows about sockets. One engine belongs to
// one thread; only CancelRunning may be called from others.
class KvSqlEngine {
 public:
  explicit KvSqlEngine(QSqlDatabase db);
  ~KvSqlEngine();

  QSqlDatabase& db() { return db_; }

  // How long a write waits for a row another transaction has locked before
  // it fails with a lock conflict (default 10 s).
  void setLockTimeoutSec(int seconds) { lockTimeoutSec_ = seconds; }
  int lockTimeoutSec() const { return lockTimeoutSec_; }

  // An answer that grows past the limit is not finished: it becomes a 413
  // (over the cap) or a 503 (no memory granted).
  void setAnswerLimit(KvAnswerLimit limit) { limit_ = std::move(limit); }
  // For answers built outside the engine (RPC): false with *refusal set when
  // the rows so far may not be kept.
  bool AnswerMayGrow(const KvAnswer& a, KvAnswer* refusal);

  // A select (or any statement) answered with its rows. With packetSize > 0 at
  // most that many rows come back; when more remain, the cursor keeps them.
  KvAnswer MetaSql(const QString& sql, int packetSize, KvCursor* cursor);
  KvAnswer ExecSql(const QString& sql, const QVariantList& params = {}, const QString& requestId = {});
  // All statements in one transaction; expectRows[i] >= 0 demands that
  // statement i touched exactly that many rows, else everything rolls back.
  // With a request id the batch is applied at most once: a repeated id is
  // answered with the first outcome without running anything.
  KvAnswer ExecCacheSql(const QStringList& statements, const QList<int>& expectRows,
                        const QList<QVariantList>& params = {}, const QString& requestId = {});
  // Whether the batch of a request id committed: extra "committed" and, when
  // it did, "answer" (the answer it got).
  KvAnswer RequestOutcome(const QString& requestId);
  KvAnswer TableSql(const QString& table, const QString& filter, const QString& orderBy, int packetSize,
                    KvCursor* cursor);
  KvAnswer DbTables();
  // Whether the catalogue holds a table, procedure or function (kind
  // "RELATION", "PROCEDURE", "FUNCTION") of that name: one row or none. The
  // server's own fixed statement, for clients that may not name the
  // system tables themselves.
  KvAnswer CatalogueHas(const QString& kind, const QString& name);
  KvAnswer NextPacket(KvCursor* cursor, int packetSize);

  // Stops the statement this engine's thread is running, from any thread:
  // it fails with "operation was cancelled", is rolled back and not retried.
  // Does nothing while the engine is idle.
  void CancelRunning();

  // Column kind names of answers ("ftString", "ftinteger", ...). Text blobs
  // of known table columns are "ftmemo".
  QString TypeName(const QSqlField& f);
  static int CharSize(const QSqlField& f);

  static bool IsValidRequestId(const QString& id);

 private:
  friend struct RunScope;
  KvAnswer runSelect(const QString& sql, int packetSize, KvCursor* cursor);
  KvAnswer runBatch(const QStringList& statements, const QList<int>& expectRows,
                    const QList<QVariantList>& params, const QString& requestId);
  void fetchInto(KvCursor& c, KvAnswer& a, int packetSize);
  bool describe(kvfb::Transaction& tr, const kvfb::Statement& st, KvCursor& c, QString* error);
  QSqlField fieldOf(kvfb::Transaction& tr, const XSQLVAR& v);
  bool readOnlySafe(const QString& sql);
  void loadCatalog();
  bool storedAnswer(kvfb::Transaction& tr, const QString& requestId, QByteArray* json, QString* error);
  void pruneRequests();
  KvAnswer fail(const kvfb::Status& st);
  KvAnswer tooLarge() const;
  static KvAnswer noMemory();
  bool cancelled() const { return cancelRequested_.load(); }

  bool isMemo(const QSqlField& f);

  isc_db_handle handle() const;
  void beginRun();
  void endRun();

  QSqlDatabase db_;
  int lockTimeoutSec_ = 10;
  KvAnswerLimit limit_;
  QSet<QString> memoColumns_;       // "TABLE.COLUMN" of every text blob
  QSet<QString> routines_;          // procedures, functions and views over them
  QHash<QString, QPair<int, int>> scaled_;  // "TABLE\nCOLUMN" -> precision, scale (-1: not a column)
  bool catalogLoaded_ = false;
  QElapsedTimer lastPrune_;

  // Cancel: the handle of the running request, guarded for other threads.
  std::mutex runMutex_;
  int running_ = 0;
  isc_db_handle runningDb_ = 0;
  bool cancelSent_ = false;
  std::atomic<bool> cancelRequested_{false};
};
