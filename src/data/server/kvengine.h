#pragma once
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSet>
#include <QStringList>
#include <memory>

#include "data/server/kvanswer.h"

// Error codes carried in answers besides status. The client treats 501 as a
// failure that needs no message box.
namespace kverr {
constexpr int BadRequest = 400;    // malformed or incomplete request
constexpr int Unauthorised = 401;  // no valid secret presented
constexpr int Database = 500;      // the database refused the statement
constexpr int UnknownFunction = 501;
}  // namespace kverr

// A select whose rows are handed out packet by packet. Its read transaction
// stays open until the last row is sent or the cursor is dropped.
struct KvCursor {
  std::unique_ptr<QSqlQuery> query;
  QVector<KvColumn> columns;
  QVector<bool> masked;
  QVector<bool> memo;  // text blobs travel as text
  bool pending = false;  // the query stands on a row not yet sent
};

// Runs the server's requests against one database connection. Every request
// is its own transaction; nothing here knows about sockets.
class KvSqlEngine {
 public:
  explicit KvSqlEngine(QSqlDatabase db) : db_(std::move(db)) {}

  QSqlDatabase& db() { return db_; }

  // A select (or any statement) answered with its rows. With packetSize > 0 at
  // most that many rows come back; when more remain, the cursor keeps them.
  KvAnswer MetaSql(const QString& sql, int packetSize, KvCursor* cursor);
  KvAnswer ExecSql(const QString& sql, const QVariantList& params = {});
  // All statements in one transaction; expectRows[i] >= 0 demands that
  // statement i touched exactly that many rows, else everything rolls back.
  KvAnswer ExecCacheSql(const QStringList& statements, const QList<int>& expectRows,
                        const QList<QVariantList>& params = {});
  KvAnswer TableSql(const QString& table, const QString& filter, const QString& orderBy, int packetSize,
                    KvCursor* cursor);
  KvAnswer DbTables();
  KvAnswer NextPacket(KvCursor* cursor, int packetSize);

  // Column kind names of answers ("ftString", "ftinteger", ...). Text blobs
  // of known table columns are "ftmemo".
  QString TypeName(const QSqlField& f);
  static int CharSize(const QSqlField& f);

 private:
  KvAnswer runSelect(const QString& sql, int packetSize, KvCursor* cursor);
  void fetchInto(KvCursor& c, KvAnswer& a, int packetSize);

  bool isMemo(const QSqlField& f);

  QSqlDatabase db_;
  QSet<QString> memoColumns_;  // "TABLE.COLUMN" of every text blob
  bool memoLoaded_ = false;
};
