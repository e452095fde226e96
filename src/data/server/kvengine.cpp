/*
 * Runs clients' SQL on a Firebird attachment through the kvfb wrappers and answers in JSON written
 * straight from the statement's descriptor buffers. Selects go MetaSql or TableSql, then
 * runSelect, which prepares in a read-only transaction, switches to read-write when the statement
 * type or the cached catalogue calls for it, and hands off to describe and fetchInto. A paged
 * select leaves its Select in the caller's KvCursor for NextPacket. Writes go ExecSql, then
 * ExecCacheSql, then runBatch inside withRetry; a request id makes a repeated batch return its
 * first recorded outcome. RunScope brackets each public call so that CancelRunning, from another
 * thread, knows which attachment to interrupt.
 */
#include "data/server/kvengine.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "data/kvsql.h"
#include "data/server/kvdatabase.h"

using kvengine_detail::Column;
using kvengine_detail::Select;

namespace {

// The stored password form never leaves the server, whatever the select.
bool isSecretColumn(const QString& name) {
  // Matches only this exact column name, in any letter case; describe turns such a column into
  // kind Null, so its values are always sent as null.
  return name.compare(QLatin1String("USERPASSWORD"), Qt::CaseInsensitive) == 0;
}

// A request that lost a race for a row is run again: at least this often,
// and beyond that while it is still within the lock timeout (many clients
// taking turns on one item's stock row can each lose several times).
constexpr int kMinAttempts = 5;
// A hard ceiling on attempts, whatever the lock timeout allows.
constexpr int kMaxAttempts = 100;

// Firebird answers a lock wait that timed out as it answers one whose
// holder committed meanwhile: "deadlock - update conflicts with concurrent
// update". Only the latter is worth another try (the row is free now); an
// attempt that waited the whole lock timeout is not repeated, so a row held
// for long fails after one timeout rather than after five.
bool retryable(const KvAnswer& a) { return !a.ok() && kvdb::IsConflict(a.message); }

// ---- writing values straight from the descriptor buffers ----------------

// Writes into the answer's row text through a raw pointer: a large result
// is millions of values, and a QByteArray append per piece costs more than
// the fetch. Space past the written part is scratch until the sink closes.
//
// The space grows by doubling, but never far past what one answer may hold
// (the rows are stopped soon after the cap), and each growth is first asked
// of the limit's budget. A refusal cannot stop a value half written: it is
// noted, and the caller ends the answer after the row.
class Sink {
 public:
  // Writing starts after whatever the buffer already holds, with at least 64 KiB of room reserved
  // up front.
  Sink(QByteArray& out, const KvAnswerLimit& limit) : out_(out), limit_(limit) {
    const qsizetype used = out_.size();
    reserve(used, 1 << 16);
  }
  // Closing here gives the buffer its true length on every way out of the writer, early returns
  // included.
  ~Sink() { close(); }
  // Trims the buffer back to the written bytes. Spare capacity over 1 MiB (kSlack * 16) is
  // released.
  void close() {
    if (p_) {
      out_.resize(p_ - out_.data());
      if (out_.capacity() - out_.size() > kSlack * 16) out_.squeeze();
    }
    // A second close does nothing, because the pointers are already null.
    p_ = end_ = nullptr;
  }
  // Must come before any put or pos write, because those do no bounds checks of their own.
  void ensure(qsizetype n) {
    if (end_ - p_ < n) reserve(p_ - out_.data(), n);
  }
  // Unchecked: the caller has already made room with ensure.
  void put(char c) { *p_++ = c; }
  void put(const char* s, qsizetype n) {
    std::memcpy(p_, s, size_t(n));
    p_ += n;
  }
  // A reference, so that to_chars, putDate and putTime can advance the write position in place.
  char*& pos() { return p_; }
  // Counts from the start of the buffer, so rows written before this Sink existed are included.
  qsizetype written() const { return p_ - out_.constData(); }
  bool denied() const { return denied_; }

 private:
  static constexpr qsizetype kSlack = 1 << 16;
  // Example: size 1,048,576, used 1,048,560, n 40. Doubling gives 2,097,152. With maxBytes
  // 1,000,000, the cap becomes max(1,000,000, 1,048,600) + 65,536 = 1,114,136. The bound never
  // drops below used + n, so the room asked for is always there.
  void reserve(qsizetype used, qsizetype n) {
    // Growth starts from the current size, not the capacity, with a floor of 64 KiB.
    qsizetype cap = std::max<qsizetype>(out_.size(), 1 << 16);
    while (cap - used < n) cap *= 2;
    if (limit_.maxBytes > 0) cap = std::min(cap, std::max<qsizetype>(limit_.maxBytes, used + n) + kSlack);
    // The whole new size is asked of the budget. A refusal is only recorded: the buffer still
    // grows, so the value being written can finish.
    if (limit_.reserve && !limit_.reserve(cap)) denied_ = true;
    // The buffer's size becomes the full cap. Bytes past p_ hold nothing meaningful until close
    // trims them away.
    out_.resize(cap);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }
  QByteArray& out_;
  const KvAnswerLimit& limit_;
  char* p_ = nullptr;
  char* end_ = nullptr;
  bool denied_ = false;
};

// Any qint64 fits in 24 characters: up to 19 digits plus a sign.
void appendInt(Sink& out, qint64 v) {
  out.ensure(24);
  out.pos() = std::to_chars(out.pos(), out.pos() + 24, v).ptr;
}

// JSON has no NaN or infinity, so a non-finite double is written as null.
void appendDouble(Sink& out, double d) {
  out.ensure(32);
  if (!std::isfinite(d)) {
    out.put("null", 4);
    return;
  }
  // Shortest text that reads back as the same double.
  out.pos() = std::to_chars(out.pos(), out.pos() + 32, d).ptr;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(const unsigned char* s, qsizetype n) {
  // Lead bytes C0, C1 and F5 to FF, and stray continuation bytes, fail the else branch. E0, ED, F0
  // and F4 narrow the second byte's range. Example: ED A0 80 would be a surrogate; A0 is above 9F,
  // so it is rejected.
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The length check runs before any read past i, so a sequence cut off at the end of the value
    // is rejected rather than read beyond n.
    if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return false;
    for (int k = 2; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Text from the database (UTF-8) as a JSON string, with the escapes of
// kvjson::AppendString. A stored password hash is held back as null,
// whatever alias or expression carries it.
void appendText(Sink& out, const char* s, qsizetype n) {
  // Any text value starting with "$argon2" is withheld, whichever column or expression produced
  // it.
  if (n >= 7 && std::memcmp(s, "$argon2", 7) == 0) {
    out.ensure(4);
    out.put("null", 4);
    return;
  }
  // The slow path goes through QString, so kvjson escapes the replacement characters.
  if (!validUtf8(reinterpret_cast<const unsigned char*>(s), n)) {
    // Bytes that are not UTF-8 become replacement characters, as the
    // QString round trip always made them.
    QByteArray tmp;
    kvjson::AppendString(tmp, QString::fromUtf8(s, n));
    out.ensure(tmp.size());
    out.put(tmp.constData(), tmp.size());
    return;
  }
  out.ensure(n * 6 + 2);
  char* p = out.pos();
  *p++ = '"';
  for (const char* const end = s + n; s < end; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    // Bytes at or above 0x80 pass through unchanged, since the value was just checked to be valid
    // UTF-8. Only control bytes, the quote and the backslash are escaped.
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = char(c);
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case '\n': *p++ = 'n'; break;
      case '\r': *p++ = 'r'; break;
      case '\t': *p++ = 't'; break;
      default: {
        static const char hex[] = "0123456789abcdef";
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hex[c >> 4];
        *p++ = hex[c & 15];
      }
    }
  }
  *p++ = '"';
  out.pos() = p;
}

// Fills the digits from right to left with zero padding. For example, 7 at width 2 gives "07".
// Digits beyond the width are dropped.
char* digits(char* p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = char('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// Days since 1858-11-17 as "yyyy-MM-dd" (proleptic Gregorian, as QDate).
char* putDate(char* p, ISC_DATE days) {
  // Example: days 40587 gives z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, d 1, m 1, y
  // 1970, so the text is "1970-01-01".
  qint64 z = qint64(days) - 40587 + 719468;  // to days since 0000-03-01
  // Floors the division for negative z, so dates before the base day land in the previous 400-year
  // era.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const unsigned d = unsigned(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = unsigned(mp < 10 ? mp + 3 : mp - 9);
  const qint64 y = yoe + era * 400 + (m <= 2);
  // The year is clamped to 0 to 9999, so it always takes exactly four digits.
  p = digits(p, unsigned(std::clamp<qint64>(y, 0, 9999)), 4);
  *p++ = '-';
  p = digits(p, m, 2);
  *p++ = '-';
  return digits(p, d, 2);
}

// Ten-thousandths of a second since midnight as "HH:mm:ss.zzz".
char* putTime(char* p, ISC_TIME t) {
  // The stored unit is 1/10000 s, so dividing by 10 gives milliseconds and the sub-millisecond
  // digit is dropped. Example: 453,000,000 gives 45,300,000 ms, which is "12:35:00.000".
  const unsigned ms = unsigned(t / 10) % 86400000u;
  p = digits(p, ms / 3600000, 2);
  *p++ = ':';
  p = digits(p, ms / 60000 % 60, 2);
  *p++ = ':';
  p = digits(p, ms / 1000 % 60, 2);
  *p++ = '.';
  return digits(p, ms % 1000, 3);
}

// memcpy reads values from descriptor buffers whatever their alignment, without breaking the
// aliasing rules.
template <typename T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit 1 of sqltype marks a nullable column, whose indicator is then set for SQL NULL. NULL values
// and non-text types give an empty string.
QString varText(const XSQLVAR& v) {
  if ((v.sqltype & 1) && *v.sqlind) return {};
  switch (v.sqltype & ~1) {
    case SQL_VARYING: return QString::fromUtf8(v.sqldata + 2, load<short>(v.sqldata));
    case SQL_TEXT: return QString::fromUtf8(v.sqldata, v.sqllen);
    default: return {};
  }
}

// NULL values and non-integer types read as 0. Scale is ignored: the raw stored integer is
// returned.
qint64 varInt(const XSQLVAR& v) {
  if ((v.sqltype & 1) && *v.sqlind) return 0;
  switch (v.sqltype & ~1) {
    case SQL_SHORT: return load<short>(v.sqldata);
    case SQL_LONG: return load<qint32>(v.sqldata);
    case SQL_INT64: return load<qint64>(v.sqldata);
    default: return 0;
  }
}

// Runs a small statement and hands each row to f; false with st set or
// *error filled when it fails.
template <typename F>
bool eachRow(kvfb::Transaction& tr, const char* sql, const QVariantList& params, kvfb::Status& st, QString* error,
             F&& f) {
  // A Bind failure may have filled *error itself without setting st, so *error is overwritten only
  // when st reports the failure.
  kvfb::Statement s;
  if (!s.Prepare(tr, QByteArray(sql), st) || !s.Bind(tr, params, st, error) || !s.Execute(tr, st)) {
    if (st.failed()) *error = st.text();
    return false;
  }
  // Fetch gives 1 for a row, 0 at the end and a negative value on error. Only a clean end returns
  // true.
  int r;
  while ((r = s.Fetch(st)) == 1) f(s);
  if (r < 0) *error = st.text();
  return r == 0;
}

// The SQL text without string literals and comments, as upper-case words.
QStringList words(const QString& sql) {
  // Example: select "x" from P_ITEMS -- note gives SELECT, x, FROM, P_ITEMS. Bare numbers and
  // punctuation yield no word.
  QStringList out;
  const int n = sql.size();
  for (int i = 0; i < n;) {
    const QChar c = sql[i];
    // A doubled quote inside a literal is an escaped quote, not the end of the literal.
    if (c == '\'') {
      for (++i; i < n; ++i)
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') ++i;
          else break;
        }
      ++i;
    } else if (c == '"') {
      // A quoted name is kept exactly as written, because such names are case-sensitive. An
      // unclosed quote runs to the end of the text.
      const int end = sql.indexOf('"', i + 1);
      out << sql.mid(i + 1, (end < 0 ? n : end) - i - 1);
      i = end < 0 ? n : end + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const int end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c.isLetter() || c == '_') {
      const int start = i;
      while (i < n && (sql[i].isLetterOrNumber() || sql[i] == '_' || sql[i] == '$')) ++i;
      out << sql.mid(start, i - start).toUpper();
    } else {
      ++i;
    }
  }
  return out;
}

// Rebuilds an answer from its stored JSON form. Unknown keys go to extra, so nothing recorded is
// lost. Text that is not a JSON object gives a default answer.
KvAnswer answerFromJson(const QByteArray& json) {
  const QJsonObject o = QJsonDocument::fromJson(json).object();
  KvAnswer a;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString k = it.key();
    if (k == QLatin1String("status")) a.status = it->toInt();
    else if (k == QLatin1String("error")) a.error = it->toInt();
    else if (k == QLatin1String("message")) a.message = it->toString();
    else if (k == QLatin1String("more")) a.more = it->toBool();
    else if (k == QLatin1String("rowsAffected")) a.rowsAffected = qint64(it->toDouble());
    else if (k == QLatin1String("columns")) {
      for (const QJsonValue& c : it->toArray()) {
        const QJsonObject co = c.toObject();
        a.columns.push_back({co.value(QLatin1String("name")).toString(), co.value(QLatin1String("type")).toString(),
                             co.value(QLatin1String("size")).toInt()});
      }
    } else if (k == QLatin1String("rows")) {
      for (const QJsonValue& r : it->toArray()) a.addRow(r.toArray().toVariantList());
    } else {
      a.extra.insert(k, *it);
    }
  }
  return a;
}

}  // namespace

// Only a read-write transaction still open when the cursor is dropped is committed, cursor first.
// A commit that fails is rolled back. So whatever a read-write select wrote before its client
// stopped paging is kept.
Select::~Select() {
  if (tr.active() && tr.mode() == kvfb::TxMode::ReadWrite) {
    stmt.CloseCursor();
    kvfb::Status st;
    if (!tr.Commit(st)) tr.Rollback();
  }
}

// Marks the engine busy for CancelRunning while a public call runs.
struct RunScope {
  // Counts the call for its whole lifetime, so every return path ends the run.
  KvSqlEngine& e;
  explicit RunScope(KvSqlEngine& engine) : e(engine) { e.beginRun(); }
  ~RunScope() { e.endRun(); }
};

KvSqlEngine::KvSqlEngine(QSqlDatabase db) : db_(std::move(db)) {}

KvSqlEngine::~KvSqlEngine() = default;

// Returns 0 when the connection is closed or the driver's handle is not an isc_db_handle. Both the
// type name and the meta type are accepted.
isc_db_handle KvSqlEngine::handle() const {
  const QSqlDriver* d = db_.driver();
  if (!d || !db_.isOpen()) return 0;
  const QVariant v = d->handle();
  if (v.isValid() && (qstrcmp(v.typeName(), "isc_db_handle") == 0 || v.metaType() == QMetaType::fromType<isc_db_handle>()))
    return *static_cast<const isc_db_handle*>(v.constData());
  return 0;
}

// Nested runs are counted. Only the outermost one records the attachment and clears both cancel
// flags left over from earlier calls.
void KvSqlEngine::beginRun() {
  std::lock_guard<std::mutex> lock(runMutex_);
  if (running_++ == 0) {
    runningDb_ = handle();
    cancelSent_ = false;
    cancelRequested_ = false;
  }
}

// Only the last run to end resets the state. The cancel withdrawal is done after the mutex is
// released.
void KvSqlEngine::endRun() {
  bool sent = false;
  isc_db_handle db = 0;
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (--running_ > 0) return;
    sent = cancelSent_;
    db = runningDb_;
    cancelSent_ = false;
    runningDb_ = 0;
  }
  // A cancel that arrived after the last statement would hit the next
  // request: withdraw it.
  if (sent && db) {
    // Disabling and then re-enabling cancellation clears a pending cancel on the attachment, so
    // the next statement starts clean.
    ISC_STATUS_ARRAY st{};
    fb_cancel_operation(st, &db, fb_cancel_disable);
    fb_cancel_operation(st, &db, fb_cancel_enable);
  }
}

// Called from another thread. It does nothing while no run is active or no attachment is known.
void KvSqlEngine::CancelRunning() {
  std::lock_guard<std::mutex> lock(runMutex_);
  if (running_ == 0 || !runningDb_) return;
  // withRetry reads cancelRequested_ to stop retrying; cancelSent_ tells endRun to withdraw the
  // cancel.
  cancelRequested_ = true;
  cancelSent_ = true;
  ISC_STATUS_ARRAY st{};
  // The handle is copied, because fb_cancel_operation takes a pointer to it.
  isc_db_handle db = runningDb_;
  fb_cancel_operation(st, &db, fb_cancel_raise);
}

KvAnswer KvSqlEngine::fail(const kvfb::Status& st) {
  return KvAnswer::Fail(500, kverr::Database, st.text());
}

// The cap is shown in MiB to four significant digits. For example, 52,428,800 bytes shows as 50.
KvAnswer KvSqlEngine::tooLarge() const {
  return KvAnswer::Fail(
      413, kverr::TooLarge,
      QStringLiteral("The answer would be larger than %1 MiB, so it is not sent: read big results in packets "
                     "(MetaSql or SQL with packetSize, then NextPacket)")
          .arg(QString::number(double(limit_.maxBytes) / 1048576.0, 'g', 4)));
}

KvAnswer KvSqlEngine::noMemory() {
  return KvAnswer::Fail(503, kverr::Busy,
                        QStringLiteral("The server is busy: answers not yet read by their clients hold the memory "
                                       "for answers. Try again later, or read in smaller packets (packetSize, "
                                       "then NextPacket)"));
}

// Checks an answer that is already built: over the byte cap gives 413, and a budget refusal of its
// capacity gives 503. Otherwise *refusal is left untouched.
bool KvSqlEngine::AnswerMayGrow(const KvAnswer& a, KvAnswer* refusal) {
  const QByteArray& rows = a.rowsText();
  if (limit_.maxBytes > 0 && rows.size() > limit_.maxBytes) {
    *refusal = tooLarge();
    return false;
  }
  if (limit_.reserve && !limit_.reserve(rows.capacity())) {
    *refusal = noMemory();
    return false;
  }
  return true;
}

// Runs the attempt again after a conflict (or when it asks for another go
// through *again), but never after a cancel or a lock wait that timed out.
template <typename F>
static KvAnswer withRetry(const std::atomic<bool>& cancelled, int lockTimeoutSec, F&& attempt,
                          bool* again = nullptr) {
  KvAnswer a;
  QElapsedTimer t;
  QElapsedTimer total;
  total.start();
  for (int i = 1; i <= kMaxAttempts; ++i) {
    t.start();
    a = attempt();
    // An attempt that asks for another go is rerun at once, with no pause and no conflict checks,
    // but it still uses up an attempt number.
    const bool more = again && *again;
    if (again) *again = false;
    if (more) continue;
    // Example: a 10 s lock timeout counts an attempt lasting at least 9,950 ms as one that waited
    // out the lock, so its conflict is not retried.
    const bool timedOut = lockTimeoutSec > 0 && t.elapsed() >= lockTimeoutSec * 1000 - 50;
    // The first four attempts may always be retried. After that, only while the total time is
    // still under the lock timeout. With a timeout of 0, the fifth attempt is the last.
    const bool inTime = i < kMinAttempts || (lockTimeoutSec > 0 && total.elapsed() < lockTimeoutSec * 1000);
    if (!retryable(a) || timedOut || cancelled.load() || !inTime || i == kMaxAttempts) break;
    kvdb::PauseAfterConflict(i);
  }
  return a;
}

// ---- catalog --------------------------------------------------------------

void KvSqlEngine::loadCatalog() {
  // The flag is set before reading, so a failed read is not repeated on every call; it keeps
  // whatever was read until DDL clears the flag.
  if (catalogLoaded_) return;
  catalogLoaded_ = true;
  memoColumns_.clear();
  routines_.clear();
  scaled_.clear();
  kvfb::Transaction tr;
  kvfb::Status st;
  QString err;
  if (!tr.Start(handle(), kvfb::TxMode::ReadOnly, 0, st)) return;
  // Field type 261 is a blob, and sub-type 1 is text. Keys take the form TABLE.FIELD, matching the
  // key isMemo builds.
  eachRow(tr,
          "select trim(rf.RDB$RELATION_NAME) || '.' || trim(rf.RDB$FIELD_NAME) "
          "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
          "where f.RDB$FIELD_TYPE = 261 and f.RDB$FIELD_SUB_TYPE = 1",
          {}, st, &err, [&](const kvfb::Statement& s) { memoColumns_.insert(varText(s.column(0))); });
  // Procedures and functions share one set of names; readOnlySafe only asks whether a word names
  // any of them.
  eachRow(tr,
          "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES union "
          "select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS",
          {}, st, &err, [&](const kvfb::Statement& s) { routines_.insert(varText(s.column(0))); });
  // Views reading procedures or functions, however deep.
  QList<QPair<QString, QString>> uses;
  // Dependent type 1 marks a view, so each pair is a view and something it reads.
  eachRow(tr,
          "select trim(RDB$DEPENDENT_NAME), trim(RDB$DEPENDED_ON_NAME) from RDB$DEPENDENCIES "
          "where RDB$DEPENDENT_TYPE = 1",
          {}, st, &err,
          [&](const kvfb::Statement& s) { uses.append({varText(s.column(0)), varText(s.column(1))}); });
  // Repeats until a pass adds no view, so chains such as view over view over procedure are caught
  // whatever the order of the pairs.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& u : uses)
      if (!routines_.contains(u.first) && routines_.contains(u.second)) {
        routines_.insert(u.first);
        grew = true;
      }
  }
}

bool KvSqlEngine::isMemo(const QSqlField& f) {
  loadCatalog();
  // The table name is trimmed and both parts upper-cased to match the catalogue key "TABLE.FIELD".
  return memoColumns_.contains(f.tableName().trimmed().toUpper() + QLatin1Char('.') + f.name().toUpper());
}

// A select runs read-only when nothing it reads can write: a plain select
// (not FOR UPDATE / WITH LOCK) naming no procedure, function or view over
// one. Selectable procedures that draw numbers are selects too, so anything
// that names one runs read-write.
bool KvSqlEngine::readOnlySafe(const QString& sql) {
  loadCatalog();
  for (const QString& w : words(sql))
    if (routines_.contains(w)) return false;
  return true;
}

// Example: a UTF-8 VARCHAR(50) reports 200 bytes, so its size is 50. Other kinds report their
// length as is, and a length of 0 or less gives 0.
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
      // fieldOf maps SQL_SHORT to Int with length 2, so that case is told apart here.
      return f.length() == 2 ? QStringLiteral("ftsmallint") : QStringLiteral("ftinteger");
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: return QStringLiteral("ftinteger");
    case QMetaType::Bool: return QStringLiteral("ftboolean");
    case QMetaType::Double:
    // A scaled integer with a scale from 1 to 15 becomes ftbcd. For example, NUMERIC(9,2) has
    // length 9 and precision 2. A true float or double has scale 0 and stays ftfloat.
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

// The column as the QIBASE driver described it, so that names, kinds and
// sizes stay what clients have always been answered.
QSqlField KvSqlEngine::fieldOf(kvfb::Transaction& tr, const XSQLVAR& v) {
  // Integers with a negative scale are exact decimals, and are described as Double.
  const bool hasScale = v.sqlscale < 0;
  QMetaType::Type t;
  switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT: t = QMetaType::QString; break;
    case SQL_LONG:
    case SQL_SHORT: t = hasScale ? QMetaType::Double : QMetaType::Int; break;
    case SQL_INT64: t = hasScale ? QMetaType::Double : QMetaType::LongLong; break;
    case SQL_FLOAT:
    case SQL_DOUBLE: t = QMetaType::Double; break;
    case SQL_TIMESTAMP: t = QMetaType::QDateTime; break;
    case SQL_TYPE_TIME: t = QMetaType::QTime; break;
    case SQL_TYPE_DATE: t = QMetaType::QDate; break;
    case SQL_ARRAY: t = QMetaType::QVariantList; break;
    case SQL_BLOB: t = QMetaType::QByteArray; break;
    case SQL_BOOLEAN: t = QMetaType::Bool; break;
    default: t = QMetaType::UnknownType;
  }
  const QString rel = QString::fromLatin1(v.relname, v.relname_length);
  // The alias is simplified, which trims padding and collapses inner whitespace in the column
  // name.
  QSqlField f(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(), QMetaType(t), rel);
  f.setLength(v.sqllen);
  f.setPrecision(qAbs(v.sqlscale));
  // The declared precision is looked up once per table and column, then cached in scaled_. For
  // NUMERIC(15,2), the length becomes 15 and the precision 2.
  if (hasScale) {
    // A table column's size is its declared precision.
    const QString sqlName = QString::fromLatin1(v.sqlname, v.sqlname_length);
    // The newline in the key keeps table and column apart, so two different pairs can never form
    // the same key.
    const QString key = rel + QLatin1Char('\n') + sqlName;
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
      QPair<int, int> found{-1, 0};
      kvfb::Status st;
      QString err;
      eachRow(tr,
              "select b.RDB$FIELD_PRECISION, b.RDB$FIELD_SCALE from RDB$RELATION_FIELDS a, RDB$FIELDS b "
              "where b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE and a.RDB$RELATION_NAME = ? and a.RDB$FIELD_NAME = ?",
              {rel, sqlName}, st, &err, [&](const kvfb::Statement& s) {
                // Only the first row counts.
                if (found.first < 0) found = {int(varInt(s.column(0))), int(qAbs(varInt(s.column(1))))};
              });
      // A miss is cached too, as {-1, 0}. An expression column has no relation and keeps its
      // sqllen and scale.
      it = scaled_.insert(key, found);
    }
    if (it->first >= 0) {
      f.setLength(it->first);
      f.setPrecision(it->second);
    }
  }
  return f;
}

// Builds both the client's column descriptions and the per-column kinds that drive fetchInto. The
// error argument is unused, and the result is always true.
bool KvSqlEngine::describe(kvfb::Transaction& tr, const kvfb::Statement& st, KvCursor& c, QString*) {
  const int n = st.columnCount();
  c.columns.clear();
  c.kinds.clear();
  c.columns.reserve(n);
  c.kinds.reserve(n);
  for (int i = 0; i < n; ++i) {
    const XSQLVAR& v = st.column(i);
    const QSqlField f = fieldOf(tr, v);
    c.columns.push_back({f.name(), TypeName(f), CharSize(f)});
    Column k;
    switch (v.sqltype & ~1) {
      case SQL_TEXT: k.kind = Column::Text; break;
      case SQL_VARYING: k.kind = Column::Varying; break;
      case SQL_SHORT: k.kind = Column::Short; break;
      case SQL_LONG: k.kind = Column::Long; break;
      case SQL_INT64: k.kind = Column::Int64; break;
      case SQL_FLOAT: k.kind = Column::Float; break;
      case SQL_DOUBLE: k.kind = Column::Double; break;
      case SQL_TYPE_DATE: k.kind = Column::Date; break;
      case SQL_TYPE_TIME: k.kind = Column::Time; break;
      case SQL_TIMESTAMP: k.kind = Column::Timestamp; break;
      case SQL_BOOLEAN: k.kind = Column::Boolean; break;
      // Memo versus Blob follows the catalogue's text-blob set, via the type name just computed.
      case SQL_BLOB: k.kind = c.columns.back().type == QLatin1String("ftmemo") ? Column::Memo : Column::Blob; break;
      default: k.kind = Column::Null;
    }
    // Example: scale -2 gives divisor 100, so a stored 12345 is sent as 123.45.
    if (v.sqlscale < 0 && (k.kind == Column::Short || k.kind == Column::Long || k.kind == Column::Int64)) {
      // Divided by an exact power of ten: the nearest double to the decimal.
      k.divisor = std::pow(10.0, -v.sqlscale);
      k.kind = Column::Scaled;
    }
    // This overrides the kind whatever the column's type, so its values always go out as null.
    if (isSecretColumn(f.name())) k.kind = Column::Null;
    c.kinds.push_back(k);
  }
  return true;
}

// ---- selects --------------------------------------------------------------

void KvSqlEngine::fetchInto(KvCursor& c, KvAnswer& a, int packetSize) {
  // Rows are appended to the answer's row text, and a packetSize of 0 means all rows. pending
  // marks a row already fetched but not yet sent. Its values are still in the descriptors, so the
  // next call writes it without fetching.
  Select& q = *c.query;
  const int n = c.kinds.size();
  const Column* kinds = c.kinds.constData();
  // Held in an optional so that refuse can close the writer before the answer it writes into is
  // replaced.
  std::optional<Sink> out(std::in_place, a.rowsJson(), limit_);
  int sent = 0;
  kvfb::Status st;
  QByteArray blob;
  bool blobTooLarge = false;
  // Also drops the cursor's query, so a later NextPacket is answered "No query is waiting".
  auto refuse = [&](KvAnswer why) {
    out.reset();
    q.tr.Rollback();
    a = std::move(why);
    c.query.reset();
    c.pending = false;
  };
  auto failWith = [&](const kvfb::Status& s) { refuse(fail(s)); };
  while (true) {
    if (!c.pending) {
      const int r = q.stmt.Fetch(st);
      if (r != 1) {
        // A selectable procedure runs while its rows are fetched, so the end
        // of the rows may be a failure (an update conflict, say): report it
        // instead of answering with the rows so far.
        c.pending = false;
        a.more = false;
        if (r < 0) return failWith(st);
        // The transaction is committed even when read-only; afterwards the cursor no longer holds
        // a query.
        q.stmt.CloseCursor();
        if (!q.tr.Commit(st)) return failWith(st);
        c.query.reset();
        return;
      }
    }
    c.pending = false;
    // The packet limit is checked only after the next row is fetched, so more is true only when a
    // row really remains. With packetSize 2 and exactly 2 rows, the third fetch ends the result,
    // and more stays false.
    if (packetSize > 0 && sent == packetSize) {
      c.pending = true;  // keep this row for the next packet
      a.more = true;
      return;
    }
    out->ensure(2);
    // rowCount counts rows already in this answer, so every row but the first is preceded by a
    // comma.
    if (a.rowCount() > 0) out->put(',');
    out->put('[');
    for (int i = 0; i < n; ++i) {
      out->ensure(40);  // the widest fixed-size value, a timestamp, and a comma
      if (i) out->put(',');
      const Column& k = kinds[i];
      const XSQLVAR& v = q.stmt.column(i);
      // Covers both the withheld Null kind and an actual SQL NULL.
      if (k.kind == Column::Null || ((v.sqltype & 1) && *v.sqlind)) {
        out->put("null", 4);
        continue;
      }
      const char* d = v.sqldata;
      switch (k.kind) {
        case Column::Text: appendText(*out, d, v.sqllen); break;
        // A VARCHAR value is a two-byte length followed by that many bytes.
        case Column::Varying: appendText(*out, d + 2, load<unsigned short>(d)); break;
        case Column::Short: appendInt(*out, load<short>(d)); break;
        case Column::Long: appendInt(*out, load<qint32>(d)); break;
        case Column::Int64: appendInt(*out, load<qint64>(d)); break;
        case Column::Scaled: {
          // The raw integer is read at its stored width of 2, 4 or 8 bytes before being divided.
          const qint64 x = v.sqllen == 2 ? load<short>(d) : v.sqllen == 4 ? load<qint32>(d) : load<qint64>(d);
          appendDouble(*out, double(x) / k.divisor);
          break;
        }
        case Column::Float: appendDouble(*out, double(load<float>(d))); break;
        case Column::Double: appendDouble(*out, load<double>(d)); break;
        case Column::Date: {
          char*& p = out->pos();
          *p++ = '"';
          p = putDate(p, load<ISC_DATE>(d));
          *p++ = '"';
          break;
        }
        case Column::Time: {
          char*& p = out->pos();
          *p++ = '"';
          p = putTime(p, load<ISC_TIME>(d));
          *p++ = '"';
          break;
        }
        case Column::Timestamp: {
          const auto ts = load<ISC_TIMESTAMP>(d);
          char*& p = out->pos();
          *p++ = '"';
          p = putDate(p, ts.timestamp_date);
          *p++ = 'T';
          p = putTime(p, ts.timestamp_time);
          *p++ = '"';
          break;
        }
        case Column::Boolean:
          if (*d) out->put("true", 4);
          else out->put("false", 5);
          break;
        case Column::Memo:
        case Column::Blob: {
          // The room left under the cap is passed to ReadBlob, so a huge blob is stopped while it
          // is read. A value of -1 means no cap.
          const qint64 room = limit_.maxBytes > 0 ? std::max<qint64>(0, limit_.maxBytes - out->written()) : -1;
          if (!kvfb::ReadBlob(q.tr, load<ISC_QUAD>(d), &blob, st, room, &blobTooLarge))
            return blobTooLarge ? refuse(tooLarge()) : failWith(st);
          if (k.kind == Column::Memo) {
            appendText(*out, blob.constData(), blob.size());
          } else {
            // Binary blobs are sent as base64 text inside a JSON string.
            const QByteArray b64 = blob.toBase64();
            out->ensure(b64.size() + 2);
            out->put('"');
            out->put(b64.constData(), b64.size());
            out->put('"');
          }
          break;
        }
        case Column::Null: break;
      }
    }
    out->ensure(1);
    out->put(']');
    a.countRow();
    ++sent;
    // Stopped as soon as the answer is known to be too big: never built whole.
    if (limit_.maxBytes > 0 && out->written() > limit_.maxBytes) return refuse(tooLarge());
    if (out->denied()) return refuse(noMemory());
  }
}

KvAnswer KvSqlEngine::runSelect(const QString& sql, int packetSize, KvCursor* cursor) {
  const QByteArray text = sql.toUtf8();
  bool forceWrite = false, again = false;
  // forceWrite lives outside the attempt, so once it is set every later attempt runs read-write.
  return withRetry(
      cancelRequested_, lockTimeoutSec_, [&]() -> KvAnswer {
    KvCursor local;
    // Only a paged select with a cursor keeps its state for the caller. Otherwise the cursor is
    // local and is released with the attempt.
    KvCursor& c = (packetSize > 0 && cursor) ? *cursor : local;
    // Each attempt starts from an empty cursor, so a retry carries nothing over from the one that
    // failed.
    c = KvCursor{};
    const isc_db_handle db = handle();
    if (!db) return KvAnswer::Fail(500, kverr::Database, QStringLiteral("The database connection is not open"));
    auto sel = std::make_unique<Select>();
    kvfb::Status st;
    // Prepared in a read-only transaction; a statement may run in another
    // transaction of the same attachment, chosen once its type is known.
    if (!sel->tr.Start(db, kvfb::TxMode::ReadOnly, 0, st) || !sel->stmt.Prepare(sel->tr, text, st)) return fail(st);
    const int type = sel->stmt.type();
    if (type == isc_info_sql_stmt_ddl) catalogLoaded_ = false;  // column kinds may change
    // Read-only needs three things: it was not forced, the statement type is a plain select, and
    // no routine is named.
    const bool readOnly = !forceWrite && type == isc_info_sql_stmt_select && readOnlySafe(sql);
    if (!readOnly && !sel->tr.Start(db, kvfb::TxMode::ReadWrite, lockTimeoutSec_, st)) return fail(st);
    if (!sel->stmt.Execute(sel->tr, st)) {
      sel->tr.Rollback();
      return fail(st);
    }
    KvAnswer a;
    const bool procedure = type == isc_info_sql_stmt_exec_procedure;
    // An executed procedure that has output columns is answered like a select. Any other statement
    // returns only its count, after committing.
    if (!sel->stmt.isSelect() && !(procedure && sel->stmt.columnCount() > 0)) {
      a.rowsAffected = procedure ? 0 : sel->stmt.RowsAffected(st);
      if (!sel->tr.Commit(st)) {
        sel->tr.Rollback();
        return fail(st);
      }
      return a;
    }
    QString err;
    describe(sel->tr, sel->stmt, c, &err);
    c.query = std::move(sel);
    a.columns = c.columns;
    fetchInto(c, a, packetSize);
    // Something the catalog did not show wrote: once more, read-write.
    if (!a.ok() && readOnly && a.rowCount() == 0 && a.message.contains(QLatin1String("read-only transaction"))) {
      forceWrite = again = true;
    }
    return a;
  }, &again);
}

KvAnswer KvSqlEngine::MetaSql(const QString& sql, int packetSize, KvCursor* cursor) {
  // Clears the cursor even for an empty text, so an earlier query waiting there is dropped.
  if (cursor) *cursor = KvCursor{};
  if (sql.trimmed().isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Missing SQL text"));
  RunScope run(*this);
  return runSelect(sql, packetSize, cursor);
}

// Each packet repeats the column list, and its rows start empty.
KvAnswer KvSqlEngine::NextPacket(KvCursor* cursor, int packetSize) {
  if (!cursor || !cursor->query)
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("No query is waiting for its next packet"));
  RunScope run(*this);
  KvAnswer a;
  a.columns = cursor->columns;
  fetchInto(*cursor, a, packetSize);
  return a;
}

// Only the table name is checked as an identifier. The resulting text goes through MetaSql, so
// packets and retries work as for any select.
KvAnswer KvSqlEngine::TableSql(const QString& table, const QString& filter, const QString& orderBy,
                               int packetSize, KvCursor* cursor) {
  if (!kvsql::IsIdentifier(table))
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Invalid table name: %1").arg(table));
  QString sql = QStringLiteral("select * from ") + table;
  if (!filter.trimmed().isEmpty()) sql += QStringLiteral(" where ") + filter;
  if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral(" order by ") + orderBy;
  return MetaSql(sql, packetSize, cursor);
}

// Lists user tables, not views, as one row: each table name is both a column (ftString, size 31)
// and that column's value. With no tables, there is no row.
KvAnswer KvSqlEngine::DbTables() {
  RunScope run(*this);
  kvfb::Transaction tr;
  kvfb::Status st;
  if (!tr.Start(handle(), kvfb::TxMode::ReadOnly, 0, st)) return fail(st);
  QVariantList names;
  KvAnswer a;
  QString err;
  if (!eachRow(tr,
               "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
               "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null order by RDB$RELATION_NAME",
               {}, st, &err, [&](const kvfb::Statement& s) {
                 const QString n = varText(s.column(0));
                 names << n;
                 a.columns.push_back({n, QStringLiteral("ftString"), 31});
               }))
    return KvAnswer::Fail(500, kverr::Database, err);
  if (!names.isEmpty()) a.addRow(names);
  return a;
}

// The kind is matched case-insensitively, but the name must match the catalogue exactly. The
// answer has one CONSTANT column, with a row of 1 only when found.
KvAnswer KvSqlEngine::CatalogueHas(const QString& kind, const QString& name) {
  static const QHash<QString, const char*> sql{
      {QStringLiteral("RELATION"), "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?"},
      {QStringLiteral("PROCEDURE"), "select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?"},
      {QStringLiteral("FUNCTION"), "select 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME = ?"},
  };
  const char* text = sql.value(kind.toUpper());
  if (!text) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Unknown catalogue kind: %1").arg(kind));
  RunScope run(*this);
  kvfb::Transaction tr;
  kvfb::Status st;
  if (!tr.Start(handle(), kvfb::TxMode::ReadOnly, 0, st)) return fail(st);
  KvAnswer a;
  a.columns.push_back({QStringLiteral("CONSTANT"), QStringLiteral("ftinteger"), 4});
  bool found = false;
  QString err;
  if (!eachRow(tr, text, {name}, st, &err, [&](const kvfb::Statement&) { found = true; }))
    return KvAnswer::Fail(500, kverr::Database, err);
  if (found) a.addRow({1});
  return a;
}

// ---- writes ---------------------------------------------------------------

bool KvSqlEngine::IsValidRequestId(const QString& id) {
  // The size counts UTF-16 code units, so 64 is reached sooner with characters outside the basic
  // plane.
  if (id.isEmpty() || id.size() > 64) return false;
  for (const QChar c : id)
    if (!c.isPrint()) return false;
  return true;
}

// One statement, with no row count expected.
KvAnswer KvSqlEngine::ExecSql(const QString& sql, const QVariantList& params, const QString& requestId) {
  if (sql.trimmed().isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Missing SQL text"));
  return ExecCacheSql({sql}, {}, {params}, requestId);
}

// An empty json means not recorded. A record whose answer blob is null or empty becomes "{}", so
// found is never mistaken for absent.
bool KvSqlEngine::storedAnswer(kvfb::Transaction& tr, const QString& requestId, QByteArray* json, QString* error) {
  kvfb::Status st;
  json->clear();
  bool found = false;
  // Through the server's procedures: no user's role holds the table itself.
  const bool ok = eachRow(tr, "select OFOUND, OANSWER from KV_REQUEST_GET(?)", {requestId}, st, error,
                          [&](const kvfb::Statement& s) {
                            // OFOUND is read as a two-byte integer; only the value 1 means
                            // recorded.
                            if (s.isNull(0) || load<short>(s.column(0).sqldata) != 1) return;
                            found = true;
                            const XSQLVAR& v = s.column(1);
                            if (!s.isNull(1)) kvfb::ReadBlob(tr, load<ISC_QUAD>(v.sqldata), json, st);
                          });
  if (ok && found && json->isEmpty()) *json = "{}";
  return ok;
}

KvAnswer KvSqlEngine::ExecCacheSql(const QStringList& statements, const QList<int>& expectRows,
                                   const QList<QVariantList>& params, const QString& requestId) {
  if (statements.isEmpty()) return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("No statements"));
  if (!requestId.isEmpty() && !IsValidRequestId(requestId))
    return KvAnswer::Fail(400, kverr::BadRequest,
                          QStringLiteral("Invalid request id (1 to 64 printable characters)"));
  RunScope run(*this);
  // Every attempt is a fresh transaction, so a conflict undoes all of the batch's statements
  // before they run again.
  KvAnswer a = withRetry(cancelRequested_, lockTimeoutSec_, [&] { return runBatch(statements, expectRows, params, requestId); });
  // Old request records are pruned only after a successful call that carries an id.
  if (!requestId.isEmpty() && a.ok()) pruneRequests();
  return a;
}

// statements, params and expectRows line up by index. A missing params entry binds nothing, and a
// missing expectRows entry means no check.
KvAnswer KvSqlEngine::runBatch(const QStringList& statements, const QList<int>& expectRows,
                               const QList<QVariantList>& params, const QString& requestId) {
  const isc_db_handle db = handle();
  if (!db) return KvAnswer::Fail(500, kverr::Database, QStringLiteral("The database connection is not open"));
  kvfb::Transaction tr;
  kvfb::Status st;
  QString err;
  if (!tr.Start(db, kvfb::TxMode::ReadWrite, lockTimeoutSec_, st)) return fail(st);
  if (!requestId.isEmpty()) {
    QByteArray json;
    if (!storedAnswer(tr, requestId, &json, &err)) return KvAnswer::Fail(500, kverr::Database, err);
    // A committed repeat of this request returns its stored answer without running any statement
    // again.
    if (!json.isEmpty()) return answerFromJson(json);  // done before: the first outcome stands
  }
  qint64 total = 0;
  for (int i = 0; i < statements.size(); ++i) {
    kvfb::Statement s;
    const QVariantList& bind = i < params.size() ? params[i] : QVariantList();
    if (!s.Prepare(tr, statements[i].toUtf8(), st)) return fail(st);
    if (s.type() == isc_info_sql_stmt_ddl) catalogLoaded_ = false;  // column kinds may change
    if (!s.Bind(tr, bind, st, &err)) return st.failed() ? fail(st) : KvAnswer::Fail(500, kverr::Database, err);
    if (!s.Execute(tr, st)) return fail(st);
    const int affected = s.RowsAffected(st);
    const int want = i < expectRows.size() ? expectRows[i] : -1;
    // Example: expectRows [1, -1]. Statement 1 must change exactly one row; 0 rows gives "no
    // longer exists", 2 rows gives "changed 2 rows instead of 1". Statement 2 is not checked.
    if (want >= 0 && affected != want)
      return KvAnswer::Fail(
          500, kverr::Database,
          affected == 0 ? QStringLiteral("The record no longer exists (statement %1 changed no row)").arg(i + 1)
                        : QStringLiteral("Statement %1 changed %2 rows instead of %3").arg(i + 1).arg(affected).arg(want));
    // Only positive counts are added to the total.
    if (affected > 0) total += affected;
  }
  KvAnswer a;
  a.rowsAffected = total;
  if (!requestId.isEmpty()) {
    // Recorded in the batch's own transaction: both commit, or neither.
    kvfb::Statement ins;
    if (!ins.Prepare(tr, "execute procedure KV_REQUEST_PUT(?, ?)", st) ||
        !ins.Bind(tr, {requestId, a.toJson()}, st, &err) || !ins.Execute(tr, st)) {
      // Anything other than a duplicate id is returned as a failure.
      if (!st.has(isc_unique_key_violation) && !st.has(isc_no_dup)) return st.failed() ? fail(st) : KvAnswer::Fail(500, kverr::Database, err);
      // A twin of this request committed meanwhile: its outcome stands.
      tr.Rollback();
      kvfb::Transaction ro;
      QByteArray json;
      if (!ro.Start(db, kvfb::TxMode::ReadOnly, 0, st)) return fail(st);
      if (!storedAnswer(ro, requestId, &json, &err)) return KvAnswer::Fail(500, kverr::Database, err);
      return answerFromJson(json);
    }
  }
  if (!tr.Commit(st)) return fail(st);
  return a;
}

void KvSqlEngine::pruneRequests() {
  // At most hourly; a day is far longer than any client retries a request.
  if (lastPrune_.isValid() && lastPrune_.elapsed() < 3600 * 1000) return;
  // The timer restarts before the attempt, so a failed prune also waits an hour. Failures are
  // silent and never change any answer.
  lastPrune_.start();
  kvfb::Transaction tr;
  kvfb::Status st;
  kvfb::Statement del;
  if (!tr.Start(handle(), kvfb::TxMode::ReadWrite, 0, st)) return;
  if (del.Prepare(tr, "execute procedure KV_REQUEST_PRUNE", st) &&
      del.Execute(tr, st))
    tr.Commit(st);
}

// A read-only lookup that never reruns anything. committed reports whether a record exists, and
// answer holds the stored outcome when it does.
KvAnswer KvSqlEngine::RequestOutcome(const QString& requestId) {
  if (!IsValidRequestId(requestId))
    return KvAnswer::Fail(400, kverr::BadRequest,
                          QStringLiteral("Invalid request id (1 to 64 printable characters)"));
  RunScope run(*this);
  kvfb::Transaction tr;
  kvfb::Status st;
  if (!tr.Start(handle(), kvfb::TxMode::ReadOnly, 0, st)) return fail(st);
  QByteArray json;
  QString err;
  if (!storedAnswer(tr, requestId, &json, &err)) return KvAnswer::Fail(500, kverr::Database, err);
  KvAnswer a;
  a.extra.insert(QStringLiteral("committed"), !json.isEmpty());
  if (!json.isEmpty()) a.extra.insert(QStringLiteral("answer"), QJsonDocument::fromJson(json).object());
  return a;
}
