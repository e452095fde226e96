#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include "CommonPgm/kvfieldkind.h"
#include "data/client/kvcall.h"

// Reads one answer of the application server straight from its bytes: the
// status fields, the columns, and the rows value by value, each converted
// once for its column's kind. Nothing of the answer is built as a JSON
// document first. Malformed input (bad syntax, rows that are not arrays of
// plain values as long as the columns, numbers that do not fit their column,
// nesting beyond a small depth) makes Read() fail and keeps no rows.
class KvAnswerReader {
 public:
  struct Column {
    QString name;
    QString type;
    int size = 0;
    KvFieldKind kind = KvFieldKind::Other;
  };

  // Fields of the answer object other than these are skipped.
  QVector<Column> columns;
  QVector<QVariantList> rows;
  bool more = false;
  qint64 rowsAffected = -1;

  // False when the bytes are no well-formed answer; Error() says why.
  bool Read(const QByteArray& json);
  QString Error() const { return error_; }
  // The answer's status as StatusOf reads it (valid after a successful Read).
  KvStatus Status() const { return StatusOf(head_); }

 private:
  QJsonObject head_;  // status, error and message as they came
  QString error_;
};

// One JSON value of an answer converted for a column of the kind, the way
// the reader converts it (for callers that already hold a QJsonValue).
QVariant KvValueFromJson(const QJsonValue& v, KvFieldKind kind);
// A request parameter in the wire's form: integers with all 64 bits,
// timestamps "yyyy-MM-ddTHH:mm:ss.zzz", binary as {"base64": ...}.
QJsonValue KvValueToJson(const QVariant& v);
// Text of the wire's date and time forms; the space of older senders is
// accepted in place of the 'T'. Invalid values when the text is no such form.
QDateTime KvParseTimestamp(QStringView text);
QDate KvParseDate(QStringView text);
QTime KvParseTime(QStringView text);
