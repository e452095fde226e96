#include "data/server/kvengine.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QThread>

#include "data/server/kvdatabase.h"
#include "data/kvsql.h"

namespace {

// The stored password form never leaves the server, whatever the select.
bool isSecretColumn(const QString& name) {
  return name.compare(QLatin1String("USERPASSWORD"), Qt::CaseInsensitive) == 0;
}

QString errorText(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  if (t.isEmpty()) t = e.text().trimmed();
  return t;
}

constexpr int kMaxAttempts = 5;

template <typename F>
KvAnswer withRetry(F&& attempt) {
  KvAnswer a;
  for (int i = 1; i <= kMaxAttempts; ++i) {
    a = attempt();
    if (a.ok() || !kvdb::IsConflict(a.message) || i == kMaxAttempts) break;
    QThread::msleep(10 * i);
  }
  return a;
}

}  // namespace

bool KvSqlEngine::isMemo(const QSqlField& f) {
  if (!memoLoaded_) {
    memoLoaded_ = true;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select trim(rf.RDB$RELATION_NAME) || '.' || trim(rf.RDB$FIELD_NAME) "
                              "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                              "where f.RDB$FIELD_TYPE = 261 and f.RDB$FIELD_SUB_TYPE = 1")))
      while (q.next()) memoColumns_.insert(q.value(0).toString());
  }
  return memoColumns_.contains(f.tableName().trimmed().toUpper() + QLatin1Char('.') + f.name().toUpper());
}

int KvSqlEngine::CharSize(const QSqlField& f) {
  if (f.length() <= 0) return 0;
  // Text columns are measured in bytes of UTF-8 (four per character).
  if (f.metaType().id() == QMetaType::QString) return int(f.length() / 4);
  return int(f.length());
}

QString KvSqlEngine::TypeName(const QSqlField& f) {
  switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort: return QStringLiteral("ftsmallint");
    case QMetaType::Int:
      return f.length() == 2 ? QStringLiteral("ftsmallint") : QStringLiteral("ftinteger");
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: return QStringLiteral("ftinteger");
    case QMetaType::Bool: return QStringLiteral("ftboolean");
    case QMetaType::Double:
    case QMetaType::Float: return f.precision() > 0 && f.length() > 0 && f.precision() < 16
                                      ? QStringLiteral("ftbcd")
                                      : QStringLiteral("ftfloat");
    case QMetaType::QDate: return QStringLiteral("ftdate");
    case QMetaType::QTime: return QStringLiteral("fttime");
    case QMetaType::QDateTime: return QStringLiteral("ftdatetime");
    case QMetaType::QByteArray: return isMemo(f) ? QStringLiteral("ftmemo") : QStringLiteral("ftblob");
    default: return QStringLiteral("ftString");
  }
}

void KvSqlEngine::fetchInto(KvCursor& c, KvAnswer& a, int packetSize) {
  QSqlQuery& q = *c.query;
  const int n = c.columns.size();
  QByteArray& out = a.rowsJson();
  int sent = 0;
  while (true) {
    if (!c.pending) {
      if (!q.next()) {
        // A selectable procedure runs while its rows are fetched, so the end
        // of the rows may be a failure (an update conflict, say): report it
        // instead of answering with the rows so far.
        const QSqlError err = q.lastError();
        c.pending = false;
        a.more = false;
        c.query.reset();  // ends the read transaction
        if (err.isValid()) a = KvAnswer::Fail(500, kverr::Database, errorText(err));
        return;
      }
    }
    c.pending = false;
    if (packetSize > 0 && sent == packetSize) {
      c.pending = true;  // keep this row for the next packet
      a.more = true;
      return;
    }
    if (a.rowCount() > 0) out.append(',');
    out.append('[');
    for (int i = 0; i < n; ++i) {
      if (i) out.append(',');
      if (c.masked[i]) {
        out.append("null");
      } else if (c.memo[i]) {
        const QVariant v = q.value(i);  // a null memo stays null, not ""
        kvjson::AppendValue(out, v.isNull() ? v : QVariant(QString::fromUtf8(v.toByteArray())));
      } else {
        kvjson::AppendValue(out, q.value(i));
      }
    }
    out.append(']');
    a.countRow();
    ++sent;
  }
}

KvAnswer KvSqlEngine::runSelect(const QString& sql, int packetSize, KvCursor* cursor) {
  return withRetry([&]() -> KvAnswer {
    KvCursor local;
    KvCursor& c = (packetSize > 0 && cursor) ? *cursor : local;
    c = KvCursor{};
    c.query = std::make_unique<QSqlQuery>(db_);
    c.query->setForwardOnly(true);
    if (!c.query->exec(sql)) {
      KvAnswer f = KvAnswer::Fail(500, kverr::Database, errorText(c.query->lastError()));
      c.query.reset();
      return f;
    }
    KvAnswer a;
    // QIBASE counts EXECUTE PROCEDURE as a select even without output
    // columns, and fetching from it then crashes the driver.
    const bool procedure = c.query->isSelect() && c.query->record().isEmpty();
    if (!c.query->isSelect() || procedure) {
      a.rowsAffected = procedure ? 0 : c.query->numRowsAffected();
      c.query.reset();
      return a;
    }
    const QSqlRecord rec = c.query->record();
    for (int i = 0; i < rec.count(); ++i) {
      const QSqlField f = rec.field(i);
      c.columns.push_back({f.name(), TypeName(f), CharSize(f)});
      c.masked.push_back(isSecretColumn(f.name()));
      c.memo.push_back(c.columns.back().type == QLatin1String("ftmemo"));
    }
    a.columns = c.columns;
    fetchInto(c, a, packetSize);
    return a;
  });
}

KvAnswer KvSqlEngine::MetaSql(const QString& sql, int packetSize, KvCursor* cursor) {
  if (cursor) *cursor = KvCursor{};
  if (sql.trimmed().isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Missing SQL text"));
  return runSelect(sql, packetSize, cursor);
}

KvAnswer KvSqlEngine::NextPacket(KvCursor* cursor, int packetSize) {
  if (!cursor || !cursor->query)
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("No query is waiting for its next packet"));
  KvAnswer a;
  a.columns = cursor->columns;
  fetchInto(*cursor, a, packetSize);
  return a;
}

KvAnswer KvSqlEngine::ExecSql(const QString& sql, const QVariantList& params) {
  if (sql.trimmed().isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Missing SQL text"));
  return ExecCacheSql({sql}, {}, {params});
}

KvAnswer KvSqlEngine::ExecCacheSql(const QStringList& statements, const QList<int>& expectRows,
                                   const QList<QVariantList>& params) {
  static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|recreate|drop)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  for (const QString& st : statements)
    if (ddl.match(st).hasMatch()) memoLoaded_ = false;  // column kinds may change
  if (statements.isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("No statements"));
  return withRetry([&]() -> KvAnswer {
    if (!db_.transaction())
      return KvAnswer::Fail(500, kverr::Database, errorText(db_.lastError()));
    qint64 total = 0;
    for (int i = 0; i < statements.size(); ++i) {
      QSqlQuery q(db_);
      const QVariantList& bind = i < params.size() ? params[i] : QVariantList();
      bool ran;
      if (bind.isEmpty()) {
        ran = q.exec(statements[i]);
      } else {
        ran = q.prepare(statements[i]);
        for (const QVariant& v : bind) q.addBindValue(v);
        ran = ran && q.exec();
      }
      if (!ran) {
        KvAnswer f = KvAnswer::Fail(500, kverr::Database, errorText(q.lastError()));
        q.finish();
        db_.rollback();
        return f;
      }
      const int affected = q.numRowsAffected();
      const int want = i < expectRows.size() ? expectRows[i] : -1;
      if (want >= 0 && affected != want) {
        q.finish();
        db_.rollback();
        return KvAnswer::Fail(
            500, kverr::Database,
            affected == 0 ? QStringLiteral("The record no longer exists (statement %1 changed no row)").arg(i + 1)
                          : QStringLiteral("Statement %1 changed %2 rows instead of %3").arg(i + 1).arg(affected).arg(want));
      }
      if (affected > 0) total += affected;
    }
    if (!db_.commit()) {
      KvAnswer f = KvAnswer::Fail(500, kverr::Database, errorText(db_.lastError()));
      db_.rollback();
      return f;
    }
    KvAnswer a;
    a.rowsAffected = total;
    return a;
  });
}

KvAnswer KvSqlEngine::TableSql(const QString& table, const QString& filter, const QString& orderBy,
                               int packetSize, KvCursor* cursor) {
  if (!kvsql::IsIdentifier(table))
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Invalid table name: %1").arg(table));
  QString sql = QStringLiteral("select * from ") + table;
  if (!filter.trimmed().isEmpty()) sql += QStringLiteral(" where ") + filter;
  if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral(" order by ") + orderBy;
  return MetaSql(sql, packetSize, cursor);
}

KvAnswer KvSqlEngine::DbTables() {
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                             "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                             "order by RDB$RELATION_NAME")))
    return KvAnswer::Fail(500, kverr::Database, errorText(q.lastError()));
  QVariantList names;
  KvAnswer a;
  while (q.next()) {
    const QString n = q.value(0).toString();
    names << n;
    a.columns.push_back({n, QStringLiteral("ftString"), 31});
  }
  if (!names.isEmpty()) a.addRow(names);
  return a;
}
