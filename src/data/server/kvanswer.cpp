/*
 * Encodes answers for the wire. Values are appended as JSON straight into a byte buffer as each
 * row is added, and the answer is then either joined into one text by toJson or handed out in
 * three pieces by TakeJsonParts. head writes everything up to the rows' opening bracket and tail
 * closes it and adds more, rowsAffected and the extra fields; both outputs use the same two, so
 * they agree.
 */
#include "data/server/kvanswer.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvjson {

// Large results are millions of values, so the encoders below write digits
// and escapes themselves instead of going through QString formatting.

void AppendString(QByteArray& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  out.append('"');
  const char* p = u.constData();
  const char* const end = p + u.size();
  const char* run = p;  // start of the stretch that needs no escape
  // Copies each run of bytes that needs no escape in one append; only quote, backslash and bytes
  // below 0x20 break a run. Bytes of multi-byte UTF-8 characters are 0x80 or above and stay in the
  // run.
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, p - run);
    run = p + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out.append(buf, 6);
      }
    }
  }
  out.append(run, end - run);
  out.append('"');
}

namespace {

// Writes exactly width digits from the right, zero-padded: value 7 with width 3 gives 007. Digits
// beyond the width are dropped, so callers keep values in range.
char* digits(char* p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = char('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// "yyyy-MM-dd"; false for years that do not fit four digits.
bool putDate(char*& p, QDate d) {
  int y, m, day;
  d.getDate(&y, &m, &day);
  // A negative or five-digit year would not fit the fixed four-digit field, so the caller falls
  // back to Qt's formatting.
  if (y < 0 || y > 9999) return false;
  p = digits(p, y, 4);
  *p++ = '-';
  p = digits(p, m, 2);
  *p++ = '-';
  p = digits(p, day, 2);
  return true;
}

// "HH:mm:ss.zzz"
void putTime(char*& p, QTime t) {
  p = digits(p, t.hour(), 2);
  *p++ = ':';
  p = digits(p, t.minute(), 2);
  *p++ = ':';
  p = digits(p, t.second(), 2);
  *p++ = '.';
  p = digits(p, t.msec(), 3);
}

void appendDouble(QByteArray& out, double d) {
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  // Shortest text that reads back as the same double.
  char buf[32];
  // std::to_chars without a precision gives the shortest text that reads back as the same value;
  // 32 bytes exceed the longest such text.
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, r.ptr - buf);
}

void appendInteger(QByteArray& out, qlonglong v) {
  // 24 bytes hold the 20 characters of the most negative 64-bit value.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr - buf);
}

}  // namespace

void AppendValue(QByteArray& out, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    out.append("null");
    return;
  }
  // buf holds one quoted date-time at most: 1 + 10 + 1 + 12 + 1 = 25 characters.
  char buf[40];
  char* p = buf;
  switch (v.typeId()) {
    case QMetaType::Bool: out.append(v.toBool() ? "true" : "false"); break;
    // Unsigned 64-bit values go their own way, since toLongLong would turn those above the signed
    // range negative.
    case QMetaType::ULongLong: out.append(QByteArray::number(v.toULongLong())); break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
      appendInteger(out, v.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float: appendDouble(out, v.toDouble()); break;
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      *p++ = '"';
      // An invalid value, or a year outside 0 to 9999, takes the slower QString path; the quote
      // already put in buf is then discarded.
      if (dt.isValid() && putDate(p, dt.date())) {
        *p++ = 'T';
        putTime(p, dt.time());
        *p++ = '"';
        out.append(buf, p - buf);
      } else {
        AppendString(out, dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
      }
      break;
    }
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      *p++ = '"';
      if (d.isValid() && putDate(p, d)) {
        *p++ = '"';
        out.append(buf, p - buf);
      } else {
        AppendString(out, d.toString(Qt::ISODate));
      }
      break;
    }
    case QMetaType::QTime: {
      const QTime t = v.toTime();
      if (t.isValid()) {
        *p++ = '"';
        putTime(p, t);
        *p++ = '"';
        out.append(buf, p - buf);
      } else {
        // An invalid time is written as an empty string rather than null.
        AppendString(out, QString());
      }
      break;
    }
    case QMetaType::QByteArray: {
      out.append('"');
      out.append(v.toByteArray().toBase64());
      out.append('"');
      break;
    }
    case QMetaType::QString: {
      // A stored password hash never leaves the server, whatever alias or
      // expression carries it.
      const QString text = v.toString();
      // The test is on the value alone, so any text starting with this prefix is sent as null.
      if (text.startsWith(QLatin1String("$argon2")))
        out.append("null");
      else
        AppendString(out, text);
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
  // Commas separate rows and values; rowCount_ tells whether this is the first row.
  if (rowCount_ > 0) rows_.append(',');
  rows_.append('[');
  for (int i = 0; i < values.size(); ++i) {
    if (i) rows_.append(',');
    kvjson::AppendValue(rows_, values[i]);
  }
  rows_.append(']');
  ++rowCount_;
}

QByteArray KvAnswer::head() const {
  QByteArray out;
  out.reserve(256 + columns.size() * 48);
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
  out.append("],\"rows\":[");
  return out;
}

QByteArray KvAnswer::tail() const {
  QByteArray out("]");
  out.append(",\"more\":").append(more ? "true" : "false");
  if (rowsAffected >= 0) out.append(",\"rowsAffected\":").append(QByteArray::number(rowsAffected));
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    out.append(',');
    kvjson::AppendString(out, it.key());
    out.append(':');
    // Each extra value is wrapped so QJsonDocument can encode it, then the five leading characters
    // and the closing brace are cut: {"v":true} is 10 bytes and mid(5, 4) leaves true.
    QJsonObject one{{QStringLiteral("v"), it.value()}};
    QByteArray j = QJsonDocument(one).toJson(QJsonDocument::Compact);
    // {"v":X} -> X
    out.append(j.mid(5, j.size() - 6));
  }
  out.append('}');
  return out;
}

QByteArray KvAnswer::toJson() const {
  QByteArray out = head();
  const QByteArray end = tail();
  // Reserves once for rows and tail, so the possibly large rows_ is appended without regrowing.
  out.reserve(out.size() + rows_.size() + end.size());
  out.append(rows_).append(end);
  return out;
}

QByteArrayList KvAnswer::TakeJsonParts() {
  // rows_ is moved out; with it and the count reset, a later toJson or second call yields the head
  // and tail around no rows.
  QByteArrayList parts{head(), std::move(rows_), tail()};
  rows_ = QByteArray();
  rowCount_ = 0;
  return parts;
}
