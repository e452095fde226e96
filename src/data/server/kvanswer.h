#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>

// One answer of the application server, in the shape the wire carries it.
// Rows are encoded to JSON as they are added, so large results are written
// once and never held as a second copy of QVariants.
struct KvColumn {
  QString name;
  QString type;  // "ftString", "ftinteger", ... as the server names column kinds
  int size = 0;
};

class KvAnswer {
 public:
  int status = 200;
  int error = 0;
  QString message;
  QVector<KvColumn> columns;
  bool more = false;         // a packet limit cut the rows; NextPacket gives the rest
  qint64 rowsAffected = -1;  // for statements; -1 when not known
  QJsonObject extra;         // function-specific fields

  static KvAnswer Fail(int status, int error, const QString& message);
  bool ok() const { return status == 200; }

  void addRow(const QVariantList& values);
  // Raw access for the row encoder of the SQL engine.
  QByteArray& rowsJson() { return rows_; }
  void countRow() { ++rowCount_; }
  int rowCount() const { return rowCount_; }

  QByteArray toJson() const;
  // The same JSON in three pieces (up to the rows, the rows, the rest), the
  // rows moved out rather than copied, so a large answer is never held twice.
  QByteArrayList TakeJsonParts();
  const QByteArray& rowsText() const { return rows_; }

 private:
  QByteArray head() const;
  QByteArray tail() const;
  QByteArray rows_;  // "[..],[..]" without the outer brackets
  int rowCount_ = 0;
};

namespace kvjson {
void AppendString(QByteArray& out, const QString& s);
// Appends a value in the wire's form: dates as ISO 8601 text, binary as base64,
// null as null.
void AppendValue(QByteArray& out, const QVariant& v);
}  // namespace kvjson
