/*
 * Builds the JSON text of one answer. AppendString and AppendValue encode single strings and
 * values, addRow encodes each row into rows_ as it arrives, and toJson wraps the stored rows with
 * the status, message, column list and flags. Rows are kept only as encoded text, and toJson does
 * not consume them, so it may be called more than once.
 */
#include "data/kvanswer.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QTime>

#include <cmath>

namespace kvjson {

void AppendString(QByteArray& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  out.reserve(out.size() + u.size() + 2);
  out.append('"');
  for (char c : u) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          out.append(buf);
        } else {
          out.append(c);
        }
    }
  }
  out.append('"');
}

static void appendDouble(QByteArray& out, double d) {
  // JSON has no NaN or infinity, so those become null.
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  // Shortest text that reads back as the same double.
  out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

void AppendValue(QByteArray& out, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    out.append("null");
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Bool: out.append(v.toBool() ? "true" : "false"); break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
      out.append(QByteArray::number(v.toLongLong()));
      break;
    case QMetaType::Double:
    case QMetaType::Float: appendDouble(out, v.toDouble()); break;
    case QMetaType::QDateTime:
      AppendString(out, v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
      break;
    case QMetaType::QDate: AppendString(out, v.toDate().toString(Qt::ISODate)); break;
    case QMetaType::QTime: AppendString(out, v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"))); break;
    // Binary becomes base64 inside quotes; that alphabet needs no escaping, so AppendString is not
    // used.
    case QMetaType::QByteArray: {
      out.append('"');
      out.append(v.toByteArray().toBase64());
      out.append('"');
      break;
    }
    default: AppendString(out, v.toString());
  }
}

}  // namespace kvjson

KvAnswer KvAnswer::Fail(int status, int error, const QString& message) {
  KvAnswer a;
  a.status = status;
  a.error = error;
  a.message = message;
  return a;
}

void KvAnswer::addRow(const QVariantList& values) {
  // rows_ holds rows joined by commas without outer brackets, and the counter decides the comma:
  // the first row adds none, each later one adds one before itself.
  if (rowCount_ > 0) rows_.append(',');
  rows_.append('[');
  for (int i = 0; i < values.size(); ++i) {
    if (i) rows_.append(',');
    kvjson::AppendValue(rows_, values[i]);
  }
  rows_.append(']');
  ++rowCount_;
}

QByteArray KvAnswer::toJson() const {
  QByteArray out;
  out.reserve(rows_.size() + 256 + columns.size() * 48);
  out.append("{\"status\":").append(QByteArray::number(status));
  out.append(",\"error\":").append(QByteArray::number(error));
  out.append(",\"message\":");
  kvjson::AppendString(out, message);
  out.append(",\"columns\":[");
  for (int i = 0; i < columns.size(); ++i) {
    if (i) out.append(',');
    out.append("{\"name\":");
    kvjson::AppendString(out, columns[i].name);
    out.append(",\"type\":");
    kvjson::AppendString(out, columns[i].type);
    out.append(",\"size\":").append(QByteArray::number(columns[i].size)).append('}');
  }
  out.append("],\"rows\":[").append(rows_).append(']');
  out.append(",\"more\":").append(more ? "true" : "false");
  // rowsAffected is written only when it is zero or more; -1 leaves the field out.
  if (rowsAffected >= 0) out.append(",\"rowsAffected\":").append(QByteArray::number(rowsAffected));
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    out.append(',');
    kvjson::AppendString(out, it.key());
    out.append(':');
    // Each extra value is wrapped in a one-key object so QJsonDocument can encode it, then the
    // five leading characters {"v": and the final } are cut away; {"v":[1,2]} is 11 bytes and
    // mid(5, 5) leaves [1,2].
    QJsonObject one{{QStringLiteral("v"), it.value()}};
    QByteArray j = QJsonDocument(one).toJson(QJsonDocument::Compact);
    // {"v":X} -> X
    out.append(j.mid(5, j.size() - 6));
  }
  out.append('}');
  return out;
}
