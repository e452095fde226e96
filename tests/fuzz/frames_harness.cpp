/*
 * Runs one fuzz input through two kinds of check. First, Expected restates the framing rule: a
 * 4-byte big-endian length, then that many payload bytes, where a length of 0 or one above the
 * limit is a BadLength. ReadInPieces feeds the same bytes to KvFrameReader in several piece
 * patterns, and Differs compares the two splits under four limits. Then CheckRequest takes each
 * frame split at the largest limit, plus the whole input as one payload. A parse failure must come
 * back as a 400 answer, values must survive KvAnswer encoding as Qt's writer keeps them, accepted
 * names must be ASCII identifiers, and the RPC must answer 200 or 400.
 */
#include "frames_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QtEndian>
#include <vector>

#include "data/kvsql.h"
#include "data/server/kvanswer.h"
#include "data/server/kvengine.h"
#include "data/server/kvframe.h"
#include "data/server/kvrpc.h"

namespace {

using Result = KvFrameReader::Result;
// This is 16 MiB. Only frames split under this limit go on to the request checks.
constexpr qint64 kMaxRequest = 16 * 1024 * 1024;

// Records the outcome of a split: whole frames in order, how the stream ended, the offending
// length on BadLength, and whether bytes of an unfinished frame remain.
struct Split {
  std::vector<QByteArray> frames;
  Result end = Result::NeedMore;
  quint32 badLength = 0;
  bool midFrame = false;
};

// What the protocol says a byte stream holds, written from its description
// rather than from the reader.
Split Expected(const QByteArray& in, qint64 limit) {
  Split s;
  qsizetype pos = 0;
  while (in.size() - pos >= 4) {
    // Example: the bytes 00 00 00 03 'a' 'b' 'c' 00 at limit 4096 give the frame "abc" with one
    // byte left over, so midFrame is true and end stays NeedMore.
    const quint32 len = qFromBigEndian<quint32>(in.constData() + pos);
    // A bad prefix ends the split at once and counts as mid-frame even if nothing follows it.
    // Example: at limit 1, the prefix 00 00 00 02 gives BadLength with badLength 2.
    if (len == 0 || qint64(len) > limit) {
      s.end = Result::BadLength;
      s.badLength = len;
      s.midFrame = true;
      return s;
    }
    // When fewer payload bytes remain than the prefix announces, the split stops and waits for
    // more, as the reader does.
    if (in.size() - pos - 4 < qint64(len)) break;
    s.frames.push_back(in.mid(pos + 4, len));
    pos += 4 + qsizetype(len);
  }
  s.midFrame = pos < in.size();
  return s;
}

// The reader as the server drives it: bytes come in pieces, and whole frames
// are taken after each piece until the reader wants more or gives up.
Split ReadInPieces(const QByteArray& in, qint64 limit, const std::vector<int>& pieces) {
  KvFrameReader r;
  Split s;
  qsizetype pos = 0;
  size_t k = 0;
  for (;;) {
    // Drains every complete frame before the next piece arrives. BadLength returns at once; any
    // other result breaks out to append more bytes.
    for (;;) {
      QByteArray payload;
      quint32 len = 0;
      const Result res = r.next(limit, &payload, &len);
      if (res == Result::Frame) {
        s.frames.push_back(payload);
        continue;
      }
      if (res == Result::BadLength) {
        s.end = res;
        s.badLength = len;
        s.midFrame = r.midFrame();
        return s;
      }
      break;
    }
    // This check comes after the drain, so frames completed by the last piece are still taken. The
    // first pass drains an empty reader.
    if (pos >= in.size()) break;
    // With no piece sizes, the whole input goes in at once. Otherwise the sizes cycle: {3, 1, 7}
    // feeds 3, 1, 7, 3, 1 bytes and so on, and mid() clamps the last piece at the end.
    const qsizetype n = pieces.empty() ? in.size() : pieces[k++ % pieces.size()];
    r.append(in.mid(pos, n));
    pos += n;
  }
  s.midFrame = r.midFrame();
  return s;
}

// Returns an empty string when both splits agree, otherwise the first difference found, prefixed
// with the limit and the piecing pattern.
std::string Differs(const Split& want, const Split& got, qint64 limit, const char* how) {
  std::string where = "limit " + std::to_string(limit) + ", " + how + ": ";
  if (want.end != got.end) return where + "end state differs";
  if (want.badLength != got.badLength) return where + "bad length differs";
  if (want.midFrame != got.midFrame) return where + "midFrame differs";
  if (want.frames.size() != got.frames.size())
    return where + std::to_string(got.frames.size()) + " frames instead of " + std::to_string(want.frames.size());
  for (size_t i = 0; i < want.frames.size(); ++i)
    if (want.frames[i] != got.frames[i]) return where + "frame " + std::to_string(i) + " differs";
  return {};
}

// The RPC methods that need the database meet one that never opened, and say
// so on the message log for every input.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Our encoder's answer must read back as JSON, and text must survive it as
// well as it survives Qt's own writer.
std::string CheckAnswer(const QByteArray& json, QJsonObject* parsed, const char* what) {
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
  if (e.error != QJsonParseError::NoError || !doc.isObject())
    return std::string(what) + ": answer is not a JSON object: " + e.errorString().toStdString() + " in " +
           json.left(300).toStdString();
  *parsed = doc.object();
  // Every answer must carry these four fields with these JSON types.
  if (!parsed->value(QLatin1String("status")).isDouble() || !parsed->value(QLatin1String("rows")).isArray() ||
      !parsed->value(QLatin1String("columns")).isArray() || !parsed->value(QLatin1String("message")).isString())
    return std::string(what) + ": answer lacks a standard field";
  return {};
}

// The value is wrapped in an array because a QJsonDocument holds only an array or an object at top
// level. It is then written and parsed again, giving what Qt's writer keeps of it.
QJsonValue ThroughQt(const QJsonValue& v) {
  const QJsonArray a{v};
  return QJsonDocument::fromJson(QJsonDocument(a).toJson(QJsonDocument::Compact)).array().at(0);
}

QString ThroughQt(const QString& s) { return ThroughQt(QJsonValue(s)).toString(); }

std::string CheckMessage(const QString& message) {
  // The text travels in an answer with status and error both 501, and must read back as Qt's
  // writer would keep it.
  const QByteArray json = KvAnswer::Fail(501, 501, message).toJson();
  QJsonObject a;
  if (std::string err = CheckAnswer(json, &a, "failure answer"); !err.empty()) return err;
  if (a.value(QLatin1String("message")).toString() != ThroughQt(message)) return "failure text changed on the way";
  return {};
}

// Values as a row of an answer: each must come back as it went in.
std::string CheckRow(const QJsonArray& values) {
  KvAnswer a;
  QVariantList row;
  for (const QJsonValue& v : values) {
    // An object with a "base64" key stands for a byte-array value. It is decoded so that the row
    // carries raw bytes.
    if (v.isObject() && v.toObject().contains(QLatin1String("base64")))
      row << QByteArray::fromBase64(v.toObject().value(QLatin1String("base64")).toString().toLatin1());
    else
      row << v.toVariant();
  }
  a.addRow(row);
  QJsonObject back;
  if (std::string err = CheckAnswer(a.toJson(), &back, "row answer"); !err.empty()) return err;
  const QJsonArray got = back.value(QLatin1String("rows")).toArray().at(0).toArray();
  if (got.size() != values.size()) return "row answer has " + std::to_string(got.size()) + " values instead of " +
                                          std::to_string(values.size());
  for (qsizetype i = 0; i < values.size(); ++i) {
    const QJsonValue in = values.at(i);
    const QJsonValue out = got.at(i);
    bool same = true;
    if (in.isNull()) same = out.isNull();
    else if (in.isBool()) same = out == in;
    else if (in.isDouble()) same = out.isDouble() && out.toDouble() == in.toDouble();
    else if (in.isString())  // a stored password hash is never sent
      same = in.toString().startsWith(QLatin1String("$argon2")) ? out.isNull() : out == ThroughQt(in);
    else if (row[i].typeId() == QMetaType::QByteArray)
      same = QByteArray::fromBase64(out.toString().toLatin1()) == row[i].toByteArray();
    if (!same)
      return "value " + std::to_string(i) + " changed in a row: " +
             QJsonDocument(QJsonArray{in, out}).toJson(QJsonDocument::Compact).left(300).toStdString();
  }
  return {};
}

std::string CheckName(const QString& name) {
  // Only names the SQL layer accepts are checked. Such a name must be 1 to 63 ASCII characters,
  // start with a letter, and go on with letters, digits, '_' or '$'. Example: "a$1" passes, while
  // "1a" or a 64-character name makes an accepted name an error.
  if (!kvsql::IsIdentifier(name)) return {};
  const QString& t = name;
  bool ok = !t.isEmpty() && t.size() <= 63 && t[0].unicode() < 128 && t[0].isLetter();
  for (const QChar c : t)
    ok = ok && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
  return ok ? std::string() : "accepted as a name: " + name.toStdString();
}

std::string CheckRequest(const QByteArray& payload) {
  QJsonObject r;
  QString fn;
  // A non-empty result is the encoded failure answer. An empty result means r and fn have been
  // filled.
  const QByteArray bad = kvproto::ParseRequest(payload, &r, &fn);
  if (!bad.isEmpty()) {
    QJsonObject a;
    if (std::string err = CheckAnswer(bad, &a, "parse failure"); !err.empty()) return err;
    if (a.value(QLatin1String("status")).toInt() != 400 || a.value(QLatin1String("error")).toInt() != 400)
      return "parse failure is not a 400";
    return {};
  }
  if (fn.isEmpty()) return "a request without function was accepted";
  // The function name comes back to the client inside this error text, so it must survive encoding
  // too.
  if (std::string err = CheckMessage(QStringLiteral("Unknown function code: ") + fn); !err.empty()) return err;

  // Function-specific fields of an answer are written by Qt inside our encoder.
  {
    KvAnswer a;
    // Every field outside the standard answer fields is copied into extra, as a function-specific
    // field would be.
    static const QStringList standard{"status", "error", "message", "columns", "rows", "more", "rowsAffected"};
    for (auto it = r.begin(); it != r.end(); ++it)
      if (!standard.contains(it.key())) a.extra.insert(it.key(), it.value());
    QJsonObject back;
    if (std::string err = CheckAnswer(a.toJson(), &back, "extra fields"); !err.empty()) return err;
    for (auto it = a.extra.begin(); it != a.extra.end(); ++it)
      if (back.value(ThroughQt(it.key())) != ThroughQt(it.value()))
        return "extra field changed on the way: " + it.key().left(100).toStdString();
  }

  // Bound values, from "params" and from each statement object.
  std::vector<QJsonArray> rows;
  if (r.value(QLatin1String("params")).isArray()) rows.push_back(r.value(QLatin1String("params")).toArray());
  for (const QJsonValue& st : r.value(QLatin1String("statements")).toArray())
    if (st.isObject() && st.toObject().value(QLatin1String("params")).isArray())
      rows.push_back(st.toObject().value(QLatin1String("params")).toArray());
  for (const QJsonArray& row : rows)
    if (std::string err = CheckRow(row); !err.empty()) return err;

  if (std::string err = CheckName(r.value(QLatin1String("table")).toString()); !err.empty()) return err;

  // RPC fields: numbers as their shortest exact text, anything else as text.
  const QJsonValue fv = r.value(QLatin1String("fields"));
  if (fv.isArray()) {
    QStringList fields;
    for (const QJsonValue& v : fv.toArray())
      fields << (v.isDouble() ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest) : v.toString());
    for (const QString& f : fields)
      if (std::string err = CheckName(f.trimmed()); !err.empty()) return err;
    // Whatever the field list, Run must still produce a well-formed answer with status 200 or 400.
    KvSqlEngine engine{QSqlDatabase()};
    TServerObjectRPC rpc(engine);
    // The previous handler is restored right after Run, so only the RPC's own messages are
    // silenced.
    const QtMessageHandler before = qInstallMessageHandler(Quiet);
    const KvAnswer answer = rpc.Run(fields);
    qInstallMessageHandler(before);
    QJsonObject back;
    if (std::string err = CheckAnswer(answer.toJson(), &back, "RPC"); !err.empty()) return err;
    const int status = back.value(QLatin1String("status")).toInt();
    if (status != 200 && status != 400) return "RPC answered " + std::to_string(status);
  }
  return {};
}

}  // namespace

std::string KvFuzzOneInput(const uint8_t* data, size_t size) {
  const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));

  // Piece sizes taken from the input itself, so that the fuzzer steers them.
  std::vector<int> steered;
  // Each of up to the first 8 bytes gives a piece of 1 to 13 bytes. Example: 0x20 (32) gives 1 +
  // 32 % 13 = 7.
  for (size_t i = 0; i < size && i < 8; ++i) steered.push_back(1 + data[i] % 13);

  Split framed;
  // The small limits 1 and 5 turn almost every prefix into BadLength and so exercise the early
  // stop.
  for (const qint64 limit : {qint64(1), qint64(5), qint64(4096), kMaxRequest}) {
    const Split want = Expected(in, limit);
    const struct {
      std::vector<int> pieces;
      const char* how;
    } ways[] = {{{}, "one piece"}, {{1}, "byte by byte"}, {{3, 1, 7}, "3-1-7 pieces"}, {steered, "steered pieces"}};
    for (const auto& w : ways)
      if (std::string err = Differs(want, ReadInPieces(in, limit, w.pieces), limit, w.how); !err.empty()) return err;
    if (limit == kMaxRequest) framed = want;
  }

  for (const QByteArray& payload : framed.frames)
    if (std::string err = CheckRequest(payload); !err.empty()) return err;
  // The whole input as one payload, so that JSON reaches the parser without
  // the fuzzer first having to learn the length prefix.
  if (!in.isEmpty())
    if (std::string err = CheckRequest(in); !err.empty()) return err;
  return {};
}
