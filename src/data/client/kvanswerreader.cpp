/*
 * Decodes the middleware's JSON answers into column descriptions and typed row values, and
 * converts single values between JSON and QVariant by field kind. Date, time and timestamp text is
 * first tried with hand-written fixed-width parsers and only then with Qt's ISO parsing. A
 * byte-level Parser walks the answer without building a QJsonDocument. KvAnswerReader::Read takes
 * the head members itself, hands the rows list to RowReader, which converts each value by the kind
 * of the column at the same position, and skips any other member. Rows that come before their
 * columns are skipped at first and read again from a saved position once the whole object has been
 * checked.
 */
#include "data/client/kvanswerreader.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- dates

namespace {

// Reads exactly n ASCII digits with no sign; works on raw UTF-8 bytes and on UTF-16 units alike.
// With n of at most 4 the value cannot overflow.
template <class Ch>
bool Digits(const Ch* p, int n, int* out) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const auto c = p[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + int(c - '0');
  }
  *out = v;
  return true;
}

// "yyyy-MM-dd"
template <class Ch>
bool ParseDate(const Ch* p, qsizetype n, QDate* d) {
  // Only the exact 10-character form is taken here; an out-of-range part, such as month 13, makes
  // the QDate invalid and the function returns false.
  int y, m, day;
  if (n != 10 || p[4] != '-' || p[7] != '-' || !Digits(p, 4, &y) || !Digits(p + 5, 2, &m) ||
      !Digits(p + 8, 2, &day))
    return false;
  *d = QDate(y, m, day);
  return d->isValid();
}

// "HH:mm:ss", "HH:mm:ss.z", "HH:mm:ss.zzz" (further digits are dropped)
template <class Ch>
bool ParseTime(const Ch* p, qsizetype n, QTime* t) {
  // Fraction digits are weighted 100, 10, 1, then 0: ".5" gives 500 ms, ".12" gives 120 ms and
  // ".1234" gives 123 ms. Later digits are still checked but add nothing. A bare "HH:mm:ss." (n ==
  // 9) is refused.
  int h, m, s, ms = 0;
  if (n < 8 || p[2] != ':' || p[5] != ':' || !Digits(p, 2, &h) || !Digits(p + 3, 2, &m) || !Digits(p + 6, 2, &s))
    return false;
  if (n > 8) {
    if (p[8] != '.' || n == 9) return false;
    int scale = 100;
    for (qsizetype i = 9; i < n; ++i) {
      if (p[i] < '0' || p[i] > '9') return false;
      if (scale > 0) ms += int(p[i] - '0') * scale;
      scale /= 10;
    }
  }
  *t = QTime(h, m, s, ms);
  return t->isValid();
}

// "yyyy-MM-ddTHH:mm:ss.zzz", or with a space for the 'T'.
template <class Ch>
bool ParseDateTime(const Ch* p, qsizetype n, QDateTime* dt) {
  QDate d;
  QTime t;
  // Needs at least the 19 characters of "yyyy-MM-ddTHH:mm:ss". The date is checked on its first 10
  // characters, the separator at index 10, and the rest, from index 11, goes to ParseTime.
  if (n < 19 || (p[10] != 'T' && p[10] != ' ') || !ParseDate(p, 10, &d) || !ParseTime(p + 11, n - 11, &t))
    return false;
  *dt = QDateTime(d, t);
  return true;
}

}  // namespace

// When the fast form does not match, a space separator becomes 'T' so that Qt's ISO parser, which
// wants the 'T', can try other ISO forms. If both fail the result is an invalid QDateTime.
QDateTime KvParseTimestamp(QStringView text) {
  QDateTime dt;
  if (ParseDateTime(text.utf16(), text.size(), &dt)) return dt;
  QString s = text.toString();
  if (s.size() > 10 && s[10] == QLatin1Char(' ')) s[10] = QLatin1Char('T');
  return QDateTime::fromString(s, Qt::ISODateWithMs);
}

QDate KvParseDate(QStringView text) {
  QDate d;
  if (ParseDate(text.utf16(), text.size(), &d)) return d;
  return QDate::fromString(text.toString(), Qt::ISODate);
}

QTime KvParseTime(QStringView text) {
  QTime t;
  if (ParseTime(text.utf16(), text.size(), &t)) return t;
  return QTime::fromString(text.toString(), Qt::ISODateWithMs);
}

// ---------------------------------------------------------------- values of JSON objects

QVariant KvValueFromJson(const QJsonValue& v, KvFieldKind kind) {
  // A JSON null or missing value gives an invalid QVariant, whatever the kind.
  if (v.isNull() || v.isUndefined()) return QVariant();
  switch (kind) {
    case KvFieldKind::DateTime: return KvParseTimestamp(v.toString());
    case KvFieldKind::Date: return KvParseDate(v.toString());
    case KvFieldKind::Time: return KvParseTime(v.toString());
    case KvFieldKind::Blob: return QByteArray::fromBase64(v.toString().toLatin1());
    case KvFieldKind::Integer:
      // Integer text is trimmed first; text that is not a number yields 0.
      if (v.isString()) return v.toString().trimmed().toLongLong();
      // A number JSON holds as a double is cut toward zero, so 2.9 gives 2.
      return v.toVariant().typeId() == QMetaType::LongLong ? v.toInteger() : qint64(v.toDouble());
    case KvFieldKind::Float:
    case KvFieldKind::Money:
    case KvFieldKind::Quantity: return v.isString() ? v.toString().toDouble() : v.toDouble();
    case KvFieldKind::Boolean: return v.toBool();
    default: break;
  }
  // Kinds not handled above keep the JSON shape: numbers as Qt's JSON gives them, booleans as
  // bool, and anything else as text.
  if (v.isDouble()) return v.toVariant();  // qint64 for integers, else double
  if (v.isBool()) return v.toBool();
  return v.toString();
}

QJsonValue KvValueToJson(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QJsonValue::Null;
  switch (v.typeId()) {
    // Dates and times are always written with milliseconds, in the same shapes that ParseDateTime
    // and ParseTime read back.
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QByteArray:
      // Bytes go out as an object with one "base64" member, not as a bare string.
      return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong: return QJsonValue(v.toLongLong());
    // Values above qint64's maximum become a double, which rounds them: 2^63 goes out as
    // 9.223372036854776e18.
    case QMetaType::ULongLong:
      // Beyond qint64 only a double can carry it.
      return v.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? QJsonValue(double(v.toULongLong()))
                                                                          : QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    // Every other type is sent as its QVariant text form.
    default: return v.toString();
  }
}

// ---------------------------------------------------------------- the reader

namespace {

// Bounds the closers_ stack of Parser::skip. RowReader itself refuses lists and objects inside a
// row.
constexpr int kMaxDepth = 64;  // for skipped fields; rows and columns are shallow

// A cursor over a byte range it does not own; the buffer must outlive the parser and any pointer
// that string() hands out.
class Parser {
 public:
  Parser(const char* begin, const char* end) : p_(begin), end_(end) {}

  QString error;
  const char* pos() const { return p_; }

  // Only the first message is kept, so the innermost cause survives the failures of its callers.
  // It always returns false, so callers can return it directly.
  bool fail(const char* what) {
    if (error.isEmpty()) error = QString::fromLatin1(what);
    return false;
  }

  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool atEnd() {
    ws();
    return p_ >= end_;
  }
  // The next significant character, not consumed; 0 at the end.
  char peek() {
    ws();
    return p_ < end_ ? *p_ : '\0';
  }
  // At the end of input peek() yields 0, which never matches, so running out of data becomes "ends
  // too early".
  bool expect(char c) {
    if (peek() != c) return fail(p_ >= end_ ? "the answer ends too early" : "unexpected character");
    ++p_;
    return true;
  }
  // After a member or element: true with *more when a ',' follows, false on
  // a syntax error; `close` ends the container.
  bool next(char close, bool* more) {
    const char c = peek();
    if (c == ',') {
      ++p_;
      *more = true;
      return true;
    }
    if (c == close) {
      ++p_;
      *more = false;
      return true;
    }
    return fail(p_ >= end_ ? "the answer ends too early" : "expected ',' or the end of a list");
  }

  // A string's bytes, unescaped only when it has escapes (*scratch then holds them).
  bool string(const char** s, qsizetype* n, QByteArray* scratch) {
    if (!expect('"')) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\') ++p_;
    if (p_ >= end_) return fail("the answer ends inside a text");
    if (*p_ == '"') {
      *s = start;
      *n = p_ - start;
      ++p_;
      return true;
    }
    scratch->clear();
    scratch->append(start, p_ - start);
    while (p_ < end_ && *p_ != '"') {
      if (*p_ != '\\') {
        scratch->append(*p_++);
        continue;
      }
      // A backslash as the last byte leaves the loop, and the end-of-input check below refuses it.
      if (++p_ >= end_) break;
      const char e = *p_++;
      switch (e) {
        case '"': scratch->append('"'); break;
        case '\\': scratch->append('\\'); break;
        case '/': scratch->append('/'); break;
        case 'b': scratch->append('\b'); break;
        case 'f': scratch->append('\f'); break;
        case 'n': scratch->append('\n'); break;
        case 'r': scratch->append('\r'); break;
        case 't': scratch->append('\t'); break;
        case 'u': {
          uint cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* back = p_;
            p_ += 2;
            uint low = 0;
            if (!hex4(&low)) return false;
            if (low >= 0xDC00 && low < 0xE000)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              p_ = back;
          }
          // Either half of a pair standing alone becomes U+FFFD, so the UTF-8 written below is
          // always well formed.
          if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone half of a pair
          utf8(scratch, cp);
          break;
        }
        default: return fail("invalid escape in a text");
      }
    }
    if (p_ >= end_) return fail("the answer ends inside a text");
    ++p_;
    *s = scratch->constData();
    *n = scratch->size();
    return true;
  }

  bool qstring(QString* out) {
    const char* s;
    qsizetype n;
    if (!string(&s, &n, &scratch_)) return false;
    *out = QString::fromUtf8(s, n);
    return true;
  }

  // A number token: its text and whether it is written as an integer.
  bool number(const char** s, qsizetype* n, bool* integer) {
    ws();
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    if (p_ == digits || (*digits == '0' && p_ - digits > 1)) return fail("invalid number");
    *integer = true;
    if (p_ < end_ && *p_ == '.') {
      *integer = false;
      const char* f = ++p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == f) return fail("invalid number");
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      *integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* x = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == x) return fail("invalid number");
    }
    *s = start;
    *n = p_ - start;
    return true;
  }

  // Only the word's bytes are checked. A character straight after it, as in "truex", is left for
  // the caller's next() or expect() to refuse.
  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return fail("invalid value");
    p_ += n;
    return true;
  }

  // Skips one value of any shape, nested at most kMaxDepth deep.
  bool skip() {
    int depth = 0;
    const char* s;
    qsizetype n;
    bool integer;
    for (;;) {
      const char c = peek();
      bool done = true;  // the value just read is complete
      if (c == '{' || c == '[') {
        if (depth >= kMaxDepth) return fail("the answer is nested too deeply");
        ++p_;
        const char close = c == '{' ? '}' : ']';
        closers_[depth++] = close;
        if (peek() == close) {
          ++p_;
          --depth;
        } else {
          // A non-empty object starts with a member name and a colon before its first value.
          if (c == '{' && !(string(&s, &n, &scratch_) && expect(':'))) return false;
          done = false;
        }
      } else if (c == '"') {
        if (!string(&s, &n, &scratch_)) return false;
      } else if (c == 't') {
        if (!literal("true")) return false;
      } else if (c == 'f') {
        if (!literal("false")) return false;
      } else if (c == 'n') {
        if (!literal("null")) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!number(&s, &n, &integer)) return false;
      } else {
        return fail(c ? "invalid value" : "the answer ends too early");
      }
      if (!done) continue;
      // Close the containers this value ends; a ',' goes on with the next
      // element, or member (whose name comes first).
      while (depth > 0) {
        const char d = peek();
        if (d == ',') {
          ++p_;
          // After a ',' inside an object the next member's name and colon are read here, so the
          // loop above only ever meets values.
          if (closers_[depth - 1] == '}' && !(string(&s, &n, &scratch_) && expect(':'))) return false;
          break;
        }
        if (d != closers_[depth - 1]) return fail(d ? "expected ',' or the end of a list" : "the answer ends too early");
        ++p_;
        --depth;
      }
      if (depth == 0) return true;
    }
  }

  QByteArray scratch_;
  char closers_[kMaxDepth] = {};

 private:
  // Consumes four hex digits of either case. It fails before reading anything when fewer than four
  // bytes remain.
  bool hex4(uint* out) {
    if (end_ - p_ < 4) return fail("the answer ends inside a text");
    uint v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= uint(c - '0');
      else if (c >= 'a' && c <= 'f') v |= uint(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= uint(c - 'A' + 10);
      else return fail("invalid escape in a text");
    }
    *out = v;
    return true;
  }
  // Writes one code point as 1 to 4 UTF-8 bytes. The pair formula above gives at most 0x10FFFF, so
  // four bytes are always enough.
  static void utf8(QByteArray* out, uint cp) {
    if (cp < 0x80) {
      out->append(char(cp));
    } else if (cp < 0x800) {
      out->append(char(0xC0 | (cp >> 6))).append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->append(char(0xE0 | (cp >> 12))).append(char(0x80 | ((cp >> 6) & 0x3F))).append(char(0x80 | (cp & 0x3F)));
    } else {
      out->append(char(0xF0 | (cp >> 18)))
          .append(char(0x80 | ((cp >> 12) & 0x3F)))
          .append(char(0x80 | ((cp >> 6) & 0x3F)))
          .append(char(0x80 | (cp & 0x3F)));
    }
  }

  const char* p_;
  const char* end_;
};

bool Is(const char* s, qsizetype n, const char* word) {
  return size_t(n) == std::strlen(word) && std::memcmp(s, word, size_t(n)) == 0;
}

// A number token as a double; values too small for a double are 0, values
// too large refuse.
bool ToDouble(const char* s, qsizetype n, double* out) {
  const auto r = std::from_chars(s, s + n, *out);
  if (r.ec == std::errc::result_out_of_range) {
    const char* e = std::find_if(s, s + n, [](char c) { return c == 'e' || c == 'E'; });
    if (e + 1 < s + n && e[1] == '-') {
      *out = 0;
      return true;
    }
    return false;
  }
  return r.ec == std::errc() && r.ptr == s + n && std::isfinite(*out);
}

// Fails on any token from_chars cannot take whole as an integer, such as "9223372036854775808",
// which is one past qint64's maximum.
bool ToInt64(const char* s, qsizetype n, qint64* out) {
  const auto r = std::from_chars(s, s + n, *out);
  return r.ec == std::errc() && r.ptr == s + n;
}

// Reads the rows list against a column list that it only references, so the columns must stay
// alive and unchanged while rows() runs.
class RowReader {
 public:
  RowReader(Parser& p, const QVector<KvAnswerReader::Column>& columns) : p_(p), columns_(columns) {}

  // *out is cleared first, so on failure it holds only the complete rows read so far. Each row
  // must have exactly one value per column: with two columns, [1] fails as too short and [1,2,3]
  // fails at its third value. With no columns only empty rows are accepted.
  bool rows(QVector<QVariantList>* out) {
    out->clear();
    if (p_.peek() != '[') return p_.fail("rows: not a list");
    p_.expect('[');
    if (p_.peek() == ']') return p_.expect(']');
    const int n = int(columns_.size());
    bool more = true;
    while (more) {
      if (p_.peek() != '[') return p_.fail("a row is not a list");
      p_.expect('[');
      QVariantList row;
      row.reserve(n);
      if (p_.peek() == ']') {
        p_.expect(']');
      } else {
        bool again = true;
        while (again) {
          if (row.size() >= n) return p_.fail("a row has more values than there are columns");
          QVariant v;
          if (!value(columns_[row.size()].kind, &v)) return false;
          row.append(std::move(v));
          if (!p_.next(']', &again)) return false;
        }
      }
      if (row.size() != n) return p_.fail("a row has fewer values than there are columns");
      out->append(std::move(row));
      if (!p_.next(']', &more)) return false;
    }
    return true;
  }

 private:
  // A null leaves *out invalid. true and false become 1 and 0 in integer columns, 1.0 and 0.0 in
  // float columns, and bool in boolean, text and Other columns. Any other kind refuses them.
  bool value(KvFieldKind kind, QVariant* out) {
    const char c = p_.peek();
    const char* s;
    qsizetype n;
    if (c == '"') {
      if (!p_.string(&s, &n, &scratch_)) return false;
      return text(kind, s, n, out);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      bool integer;
      if (!p_.number(&s, &n, &integer)) return false;
      return number(kind, s, n, integer, out);
    }
    if (c == 'n') return p_.literal("null");  // *out stays null
    if (c == 't' || c == 'f') {
      if (!p_.literal(c == 't' ? "true" : "false")) return false;
      const bool b = c == 't';
      if (IsIntegerKind(kind)) *out = qint64(b);
      else if (IsFloatKind(kind)) *out = double(b);
      else if (kind == KvFieldKind::Boolean || kind == KvFieldKind::Other || IsTextKind(kind)) *out = b;
      else return p_.fail("a true or false in a column of another kind");
      return true;
    }
    if (c == '[' || c == '{') return p_.fail("a row value is a list or an object");
    return p_.fail(c ? "invalid value" : "the answer ends too early");
  }

  // Text never fails here. Date and time text the parsers cannot read gives an invalid value, and
  // unreadable numbers give 0. In a Boolean column only "true", in any case and after trimming,
  // gives true.
  bool text(KvFieldKind kind, const char* s, qsizetype n, QVariant* out) {
    switch (kind) {
      case KvFieldKind::DateTime: {
        QDateTime dt;
        *out = ParseDateTime(s, n, &dt) ? dt : KvParseTimestamp(QString::fromUtf8(s, n));
        return true;
      }
      case KvFieldKind::Date: {
        QDate d;
        *out = ParseDate(s, n, &d) ? d : KvParseDate(QString::fromUtf8(s, n));
        return true;
      }
      case KvFieldKind::Time: {
        QTime t;
        *out = ParseTime(s, n, &t) ? t : KvParseTime(QString::fromUtf8(s, n));
        return true;
      }
      // fromRawData wraps the parsed bytes without copying them before they are decoded.
      case KvFieldKind::Blob: *out = QByteArray::fromBase64(QByteArray::fromRawData(s, n)); return true;
      case KvFieldKind::Integer: *out = QByteArray(s, n).trimmed().toLongLong(); return true;
      case KvFieldKind::Float:
      case KvFieldKind::Money:
      case KvFieldKind::Quantity: *out = QByteArray(s, n).trimmed().toDouble(); return true;
      case KvFieldKind::Boolean: *out = QByteArray(s, n).trimmed().compare("true", Qt::CaseInsensitive) == 0; return true;
      default: *out = QString::fromUtf8(s, n); return true;
    }
  }

  // Float kinds read every token as a double. Integer kinds read integer tokens exactly and cut
  // fractions toward zero, so 12.9 gives 12 and -12.9 gives -12. Text and Other columns keep whole
  // numbers that fit in qint64 as qint64 and take the rest as a double. Other kinds refuse
  // numbers.
  bool number(KvFieldKind kind, const char* s, qsizetype n, bool integer, QVariant* out) {
    qint64 i;
    double d;
    if (IsFloatKind(kind)) {
      if (!ToDouble(s, n, &d)) return p_.fail("a number too large for its column");
      *out = d;
      return true;
    }
    if (IsIntegerKind(kind)) {
      if (integer) {
        if (!ToInt64(s, n, &i)) return p_.fail("a number too large for its column");
        *out = i;
        return true;
      }
      // Whole numbers written as fractions are cut to their integer part.
      if (!ToDouble(s, n, &d) || std::fabs(d) >= 9223372036854775807.0)
        return p_.fail("a number too large for its column");
      *out = qint64(d);
      return true;
    }
    if (kind == KvFieldKind::Other || IsTextKind(kind)) {
      if (integer && ToInt64(s, n, &i)) {
        *out = i;
        return true;
      }
      if (!ToDouble(s, n, &d)) return p_.fail("a number too large for a double");
      *out = d;
      return true;
    }
    return p_.fail("a number in a column of another kind");
  }

  Parser& p_;
  const QVector<KvAnswerReader::Column>& columns_;
  QByteArray scratch_;
};

}  // namespace

// Every output is reset first, so nothing from an earlier answer remains. On failure the columns,
// rows and head are cleared and the message is kept in error_.
bool KvAnswerReader::Read(const QByteArray& json) {
  columns.clear();
  rows.clear();
  more = false;
  rowsAffected = -1;
  head_ = QJsonObject();
  error_.clear();

  Parser p(json.constData(), json.constData() + json.size());
  const char* deferredRows = nullptr;  // rows that came before their columns
  bool sawColumns = false;
  auto failed = [&] {
    error_ = p.error.isEmpty() ? QStringLiteral("malformed answer") : p.error;
    columns.clear();
    rows.clear();
    head_ = QJsonObject();
    return false;
  };

  if (p.peek() != '{') {
    p.fail("the answer is not an object");
    return failed();
  }
  p.expect('{');
  bool member = p.peek() != '}';
  if (!member) p.expect('}');
  // Keys get their own buffer because reading a value reuses the parser's scratch_, while the key
  // is still compared after its value has been read.
  QByteArray keyScratch;
  while (member) {
    const char* k;
    qsizetype kn;
    if (p.peek() != '"') {
      p.fail("expected a field name");
      return failed();
    }
    if (!p.string(&k, &kn, &keyScratch) || !p.expect(':')) return failed();
    const char* s;
    qsizetype n;
    bool integer;
    if (Is(k, kn, "status") || Is(k, kn, "error") || Is(k, kn, "rowsAffected")) {
      const char c = p.peek();
      if (c != '-' && (c < '0' || c > '9')) {
        p.fail("a status field is not a number");
        return failed();
      }
      double d;
      if (!p.number(&s, &n, &integer)) return failed();
      // The limit 9e15 is below 2^53, so whole values up to it are held exactly by the double kept
      // in head_. rowsAffected is then cut to an integer.
      if (!ToDouble(s, n, &d) || std::fabs(d) > 9e15) {
        p.fail("a status field is out of range");
        return failed();
      }
      if (Is(k, kn, "rowsAffected"))
        rowsAffected = qint64(d);
      else
        head_.insert(QString::fromLatin1(k, kn), d);
    } else if (Is(k, kn, "message")) {
      QString m;
      // A null message is stored as an empty text, so the head always has a message member once
      // one was sent.
      if (p.peek() == 'n') {
        if (!p.literal("null")) return failed();
      } else if (p.peek() != '"') {
        p.fail("the message is not a text");
        return failed();
      } else if (!p.qstring(&m)) {
        return failed();
      }
      head_.insert(QStringLiteral("message"), m);
    } else if (Is(k, kn, "more")) {
      const char c = p.peek();
      if (!(c == 't' ? p.literal("true") : c == 'f' ? p.literal("false") : p.fail("more is not true or false")))
        return failed();
      more = c == 't';
    } else if (Is(k, kn, "columns")) {
      // A second "columns" member replaces the first.
      columns.clear();
      sawColumns = true;
      if (p.peek() != '[') {
        p.fail("columns: not a list");
        return failed();
      }
      p.expect('[');
      bool again = p.peek() != ']';
      if (!again) p.expect(']');
      while (again) {
        if (p.peek() != '{') {
          p.fail("a column is not an object");
          return failed();
        }
        p.expect('{');
        Column col;
        bool field = p.peek() != '}';
        if (!field) p.expect('}');
        while (field) {
          const char* f;
          qsizetype fn;
          // The name f is compared again after qstring() has reused scratch_, so it needs a buffer
          // that the value cannot overwrite.
          QByteArray fieldScratch;
          if (p.peek() != '"') {
            p.fail("expected a field name");
            return failed();
          }
          if (!p.string(&f, &fn, &fieldScratch) || !p.expect(':')) return failed();
          if (Is(f, fn, "name") || Is(f, fn, "type")) {
            if (p.peek() != '"') {
              p.fail("a column's name or type is not a text");
              return failed();
            }
            QString v;
            if (!p.qstring(&v)) return failed();
            (Is(f, fn, "name") ? col.name : col.type) = v;
          } else if (Is(f, fn, "size")) {
            double d;
            if (!p.number(&s, &n, &integer) || !ToDouble(s, n, &d)) return failed();
            // The size is clamped to the int range, so 1e12 becomes 2147483647.
            col.size = int(qBound(-2147483647.0, d, 2147483647.0));
          } else if (!p.skip()) {
            return failed();
          }
          if (!p.next('}', &field)) return failed();
        }
        // The kind is derived once here and used by RowReader for every value of the column.
        col.kind = ParseFieldKind(col.type);
        columns.append(col);
        if (!p.next(']', &again)) return failed();
      }
    } else if (Is(k, kn, "rows")) {
      if (sawColumns) {
        RowReader r(p, columns);
        if (!r.rows(&rows)) return failed();
        // A later rows member read directly replaces any rows that were deferred before it.
        deferredRows = nullptr;
      } else {
        // The start of the rows is remembered, and skip() still checks their syntax, so the second
        // pass below runs only after the rest of the object has been accepted.
        deferredRows = p.pos();
        if (!p.skip()) return failed();
      }
    } else if (!p.skip()) {
      return failed();
    }
    if (!p.next('}', &member)) return failed();
  }
  // Anything but whitespace after the closing brace refuses the whole answer.
  if (!p.atEnd()) {
    p.fail("text after the answer");
    return failed();
  }
  if (deferredRows) {
    // The second parser reads from the saved position and stops after the rows list. Its error
    // text is copied over so that failed() reports the real cause.
    Parser again(deferredRows, json.constData() + json.size());
    RowReader r(again, columns);
    if (!r.rows(&rows)) {
      p.error = again.error;
      return failed();
    }
  }
  return true;
}
