/*
 * Wraps the Firebird C API for the server: Status reads error vectors, Transaction starts, commits
 * and rolls back with a parameter block built from the mode and lock timeout, and Statement turns
 * SQL into described output and input areas whose entries point into one buffer each. Calls go
 * Prepare, then Bind, then Execute, then Fetch until it returns 0; Prepare again releases
 * everything the previous statement held. Bind converts QVariant values to the column's stored
 * form, writing blob parameters inside the same transaction first. Blobs are read and written in
 * segments, and RowsAffected reads the counts the server kept for the last execution.
 */
#include "data/server/kvfb.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <vector>

namespace kvfb {

namespace {

// Every prepare, describe, execute and fetch below passes this dialect.
constexpr unsigned short kDialect = SQL_DIALECT_V6;

// Storage of one descriptor entry: VARCHAR keeps its length in front.
int dataSize(const XSQLVAR& v) {
  // The low bit of sqltype is the nullable flag, hence the mask. A VARCHAR(20) takes 22 bytes;
  // blobs and arrays hold only their 8-byte id; a length of 0 or less falls back to 8.
  switch (v.sqltype & ~1) {
    case SQL_VARYING: return v.sqllen + 2;
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD: return int(sizeof(ISC_QUAD));
    default: return v.sqllen > 0 ? v.sqllen : 8;
  }
}

// Rounds up to a multiple of 8 (5 to 8, 9 to 16) so every value starts aligned for doubles and
// 64-bit integers.
int aligned(int n) { return (n + 7) & ~7; }

// calloc zeroes the area, so sqld starts at 0; sqln is the capacity, and the caller frees it with
// std::free.
XSQLDA* newDa(int n) {
  auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  da->version = SQLDA_VERSION1;
  da->sqln = short(n);
  return da;
}

// Points every entry of a described area into one buffer.
void layout(XSQLDA* da, QByteArray& buf) {
  // The buffer starts with one short null indicator per entry, then each value. For an INTEGER and
  // a VARCHAR(10): indicators 4 bytes round to 8, the integer 4 to 8, the varchar 12 to 16, 32
  // bytes in all.
  int total = aligned(int(sizeof(short)) * da->sqld);
  for (int i = 0; i < da->sqld; ++i) total += aligned(dataSize(da->sqlvar[i]));
  // Replacing buf invalidates pointers from an earlier layout, so buf must live as long as the
  // area is used.
  buf = QByteArray(total, '\0');
  char* p = buf.data();
  auto* ind = reinterpret_cast<short*>(p);
  p += aligned(int(sizeof(short)) * da->sqld);
  for (int i = 0; i < da->sqld; ++i) {
    XSQLVAR& v = da->sqlvar[i];
    v.sqlind = &ind[i];
    v.sqldata = p;
    p += aligned(dataSize(v));
  }
}

const QDate kBaseDate(1858, 11, 17);

}  // namespace

// A cstring argument takes a length and a pointer, so its cluster is three slots; every other kind
// takes two. The walk stops at isc_arg_end or before leaving the array.
bool Status::has(ISC_STATUS code) const {
  // Clusters of (kind, value...): gds codes follow isc_arg_gds.
  for (int i = 0; i < ISC_STATUS_LENGTH - 1 && v[i] != isc_arg_end;) {
    const ISC_STATUS kind = v[i];
    if (kind == isc_arg_gds && v[i + 1] == code) return true;
    if (kind == isc_arg_cstring) {
      i += 3;
    } else {
      i += 2;
    }
  }
  return false;
}

QString Status::text() const {
  QString msg;
  char buf[512];
  const ISC_STATUS* p = v;
  // fb_interpret advances p past each message; with no error the text is empty.
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!msg.isEmpty()) msg += QLatin1String(" - ");
    msg += QString::fromUtf8(buf);
  }
  return msg;
}

bool Transaction::Start(isc_db_handle db, TxMode mode, int lockTimeoutSec, Status& st) {
  // Rolling back first means reusing a Transaction never leaves the previous one open.
  Rollback();
  db_ = db;
  mode_ = mode;
  std::vector<char> tpb{char(isc_tpb_version3)};
  // Read-only transactions never wait on locks.
  if (mode == TxMode::ReadOnly) {
    tpb.insert(tpb.end(), {char(isc_tpb_read), char(isc_tpb_read_committed), char(isc_tpb_rec_version),
                           char(isc_tpb_nowait)});
  } else {
    tpb.insert(tpb.end(), {char(isc_tpb_write), char(isc_tpb_read_committed), char(isc_tpb_rec_version)});
    // 0 fails a lock conflict at once; a negative value waits without limit; a positive one is
    // sent as a length byte then four little-endian bytes, so 10 becomes 4, 10, 0, 0, 0.
    if (lockTimeoutSec == 0) {
      tpb.push_back(char(isc_tpb_nowait));
    } else {
      tpb.push_back(char(isc_tpb_wait));
      if (lockTimeoutSec > 0) {
        tpb.push_back(char(isc_tpb_lock_timeout));
        tpb.push_back(char(4));
        for (int i = 0; i < 4; ++i) tpb.push_back(char((lockTimeoutSec >> (8 * i)) & 0xff));
      }
    }
  }
  st.clear();
  isc_start_transaction(st.v, &tr_, 1, &db_, static_cast<unsigned short>(tpb.size()), tpb.data());
  // With the handle reset, Commit and Rollback become no-ops.
  if (st.failed()) {
    tr_ = 0;
    return false;
  }
  return true;
}

bool Transaction::Commit(Status& st) {
  if (!tr_) return true;
  st.clear();
  isc_commit_transaction(st.v, &tr_);
  // On failure the handle stays, so the caller can still roll back.
  if (st.failed()) return false;
  tr_ = 0;
  return true;
}

void Transaction::Rollback() {
  if (!tr_) return;
  Status st;
  isc_rollback_transaction(st.v, &tr_);
  // A cancel signalled between two calls may hit the first attempt.
  if (st.failed() && tr_) isc_rollback_transaction(st.v, &tr_);
  tr_ = 0;
}

// A negative limit means none; when the limit is exceeded, out is cleared and *overLimit set.
bool ReadBlob(Transaction& tr, const ISC_QUAD& id, QByteArray* out, Status& st, qint64 limit, bool* overLimit) {
  st.clear();
  if (overLimit) *overLimit = false;
  isc_blob_handle bh = 0;
  ISC_QUAD bid = id;
  if (isc_open_blob2(st.v, tr.db(), tr.handle(), &bh, &bid, 0, nullptr)) return false;
  // The total length first, so the bytes land in one allocation.
  const char items[] = {isc_info_blob_total_length};
  char info[32];
  qsizetype total = 0;
  // The info reply is the item byte, a two-byte length, then the value. If the call fails, total
  // stays 0 and the buffer grows chunk by chunk instead.
  if (!isc_blob_info(st.v, &bh, sizeof items, items, sizeof info, info) && info[0] == isc_info_blob_total_length) {
    const short len = short(isc_vax_integer(info + 1, 2));
    total = isc_vax_integer(info + 3, len);
  }
  auto tooLong = [&] {
    Status ignore;
    isc_close_blob(ignore.v, &bh);
    out->clear();
    if (overLimit) *overLimit = true;
    return false;
  };
  // Checking the declared length first refuses an oversized blob before allocating it.
  if (limit >= 0 && total > limit) return tooLong();
  out->resize(total);
  qsizetype read = 0;
  constexpr unsigned short kChunk = 65535;
  while (true) {
    // Keeps room for one full segment past what was read; the surplus is trimmed after the loop.
    if (out->size() - read < kChunk) out->resize(read + kChunk);
    unsigned short got = 0;
    const ISC_STATUS r = isc_get_segment(st.v, &bh, &got, kChunk, out->data() + read);
    read += got;
    if (limit >= 0 && read > limit) return tooLong();
    // isc_segment means only part of a segment fit and more follows.
    if (r == 0 || r == isc_segment) continue;
    if (r == isc_segstr_eof) break;
    // Any other result is an error already held in st; the blob is closed with a separate status
    // so that error stays.
    Status ignore;
    isc_close_blob(ignore.v, &bh);
    return false;
  }
  out->resize(read);
  st.clear();
  isc_close_blob(st.v, &bh);
  return !st.failed();
}

// Creates the blob in the transaction and leaves its id in *id for binding. Chunks of 32768 fit
// the unsigned short length; empty data gives a blob with no segments.
bool WriteBlob(Transaction& tr, const QByteArray& data, ISC_QUAD* id, Status& st) {
  st.clear();
  isc_blob_handle bh = 0;
  if (isc_create_blob2(st.v, tr.db(), tr.handle(), &bh, id, 0, nullptr)) return false;
  constexpr qsizetype kChunk = 32768;
  for (qsizetype at = 0; at < data.size(); at += kChunk) {
    const auto n = static_cast<unsigned short>(std::min(kChunk, data.size() - at));
    if (isc_put_segment(st.v, &bh, n, data.constData() + at)) {
      Status ignore;
      // Cancelling discards the partial blob; the separate status keeps the put_segment error in
      // st.
      isc_cancel_blob(ignore.v, &bh);
      return false;
    }
  }
  return !isc_close_blob(st.v, &bh);
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_) {
    Status st;
    // DSQL_drop frees the server's statement handle itself, unlike DSQL_close.
    isc_dsql_free_statement(st.v, &stmt_, DSQL_drop);
    stmt_ = 0;
  }
  std::free(out_);
  std::free(in_);
  out_ = in_ = nullptr;
  cursorOpen_ = false;
  procRowGiven_ = false;
}

// Releasing first lets one Statement be reused for new SQL. The output area first tries 16
// columns; a select of 20 columns is described again into an area sized for 20.
bool Statement::Prepare(Transaction& tr, const QByteArray& sqlUtf8, Status& st) {
  release();
  st.clear();
  if (isc_dsql_allocate_statement(st.v, tr.db(), &stmt_)) return false;
  out_ = newDa(16);
  if (isc_dsql_prepare(st.v, tr.handle(), &stmt_, 0, sqlUtf8.constData(), kDialect, out_)) return false;
  if (out_->sqld > out_->sqln) {
    const int n = out_->sqld;
    std::free(out_);
    out_ = newDa(n);
    if (isc_dsql_describe(st.v, &stmt_, kDialect, out_)) return false;
  }
  layout(out_, outBuf_);

  // The same two-step sizing for parameters, starting at 8.
  in_ = newDa(8);
  if (isc_dsql_describe_bind(st.v, &stmt_, kDialect, in_)) return false;
  if (in_->sqld > in_->sqln) {
    const int n = in_->sqld;
    std::free(in_);
    in_ = newDa(n);
    if (isc_dsql_describe_bind(st.v, &stmt_, kDialect, in_)) return false;
  }

  // The statement type, read as item, two-byte length, value, decides the paths taken by Execute,
  // Fetch and RowsAffected.
  const char item = isc_info_sql_stmt_type;
  char info[16];
  if (isc_dsql_sql_info(st.v, &stmt_, 1, &item, sizeof info, info)) return false;
  const short len = short(isc_vax_integer(info + 1, 2));
  type_ = int(isc_vax_integer(info + 3, len));
  return true;
}

namespace {

// The stored integer of a whole or scaled number parameter of `size` bytes;
// false when the value does not fit (a 40-digit number must not become 0
// or wrap around). Text that is no number at all stays 0, as the QIBASE
// driver made it.
bool wholeNumber(const QVariant& val, double scale, int size, qint64* out) {
  // Bounds follow the parameter size; size 2 allows -32768 to 32767.
  const qint64 hi = size == 8 ? std::numeric_limits<qint64>::max() : size == 4 ? INT32_MAX : SHRT_MAX;
  const qint64 lo = size == 8 ? std::numeric_limits<qint64>::min() : size == 4 ? INT32_MIN : SHRT_MIN;
  const int type = val.typeId();
  bool ok = false;
  // A nonzero scale sends even integers through the double branch so they are multiplied; NUMERIC
  // with sqlscale -2 has scale 100, and 1.25 becomes floor(0.5 + 125) = 125.
  if (!scale && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Long ||
                 type == QMetaType::Short || type == QMetaType::Bool)) {
    *out = val.toLongLong();
  } else if (!scale && (type == QMetaType::ULongLong || type == QMetaType::UInt)) {
    // Rejected before the cast so a large unsigned value cannot wrap negative.
    if (val.toULongLong() > quint64(hi)) return false;
    *out = qint64(val.toULongLong());
  } else if (!scale && type == QMetaType::QString && (*out = val.toString().trimmed().toLongLong(&ok), ok)) {
  } else {
    double d = val.toDouble(&ok);
    if (!ok) {
      *out = 0;
      return true;
    }
    // Unscaled values round halves away from zero; scaled ones round halves upward.
    d = scale ? std::floor(0.5 + d * scale) : std::round(d);
    // -2^63 and 2^63 are exact doubles; NaN fails every comparison.
    if (!(d >= double(lo) && d < -double(lo))) return false;
    *out = qint64(d);
  }
  // Catches values that fit 64 bits but not the column, such as 40000 for a smallint.
  return *out >= lo && *out <= hi;
}

}  // namespace

// More values than parameters is an error; missing ones are bound as null. The first pass fixes
// text lengths, because layout depends on them, and the second writes values.
bool Statement::Bind(Transaction& tr, const QVariantList& values, Status& st, QString* error) {
  st.clear();
  const int n = paramCount();
  if (values.size() > n) {
    *error = QStringLiteral("%1 values given for %2 parameters").arg(values.size()).arg(n);
    return false;
  }
  // Text goes as VARCHAR of its own length, so that the database, not a
  // buffer size, decides whether it fits its column.
  std::vector<QByteArray> text(n);
  for (int i = 0; i < n; ++i) {
    XSQLVAR& v = in_->sqlvar[i];
    // Marks the entry nullable so its indicator is read.
    v.sqltype |= 1;  // every parameter may be null
    const int kind = v.sqltype & ~1;
    const QVariant val = i < values.size() ? values[i] : QVariant();
    if (val.isNull()) continue;
    // Parameters of kind SQL_NULL are sent as text too.
    if (kind == SQL_VARYING || kind == SQL_TEXT || kind == SQL_NULL) {
      text[i] = val.toString().toUtf8();
      if (text[i].size() > 32765) {
        *error = QStringLiteral("Parameter %1: text of %2 bytes is too long").arg(i + 1).arg(text[i].size());
        return false;
      }
      v.sqltype = SQL_VARYING | 1;
      v.sqllen = short(text[i].size());
    }
  }
  // Laid out only now, after sqllen was set for each text, so every slot fits.
  layout(in_, inBuf_);
  for (int i = 0; i < n; ++i) {
    XSQLVAR& v = in_->sqlvar[i];
    const QVariant val = i < values.size() ? values[i] : QVariant();
    if (val.isNull()) {
      *v.sqlind = -1;
      continue;
    }
    *v.sqlind = 0;
    char* d = v.sqldata;
    // A negative sqlscale gives the multiplier (-2 gives 100); 0 means a whole number.
    const double scale = v.sqlscale < 0 ? std::pow(10.0, -v.sqlscale) : 0;
    // The same conversions as the QIBASE driver made, so that values sent
    // before keep their meaning.
    switch (v.sqltype & ~1) {
      case SQL_VARYING: {
        const auto len = short(text[i].size());
        std::memcpy(d, &len, 2);
        std::memcpy(d + 2, text[i].constData(), size_t(len));
        break;
      }
      case SQL_INT64:
      case SQL_LONG:
      case SQL_SHORT: {
        const int size = (v.sqltype & ~1) == SQL_INT64 ? 8 : (v.sqltype & ~1) == SQL_LONG ? 4 : 2;
        qint64 x = 0;
        if (!wholeNumber(val, scale, size, &x)) {
          *error = QStringLiteral("Parameter %1: %2 is out of range for its column (%3)")
                       .arg(i + 1)
                       .arg(val.toString().left(60))
                       .arg(size == 8 ? QStringLiteral("bigint") : size == 4 ? QStringLiteral("integer")
                                                                             : QStringLiteral("smallint"));
          return false;
        }
        if (size == 8) std::memcpy(d, &x, 8);
        else if (size == 4) {
          const qint32 y = qint32(x);
          std::memcpy(d, &y, 4);
        } else {
          const short y = short(x);
          std::memcpy(d, &y, 2);
        }
        break;
      }
      case SQL_FLOAT: {
        const float x = float(val.toDouble());
        std::memcpy(d, &x, 4);
        break;
      }
      case SQL_DOUBLE: {
        const double x = val.toDouble();
        std::memcpy(d, &x, 8);
        break;
      }
      case SQL_TIMESTAMP: {
        const QDateTime dt = val.toDateTime();
        ISC_TIMESTAMP ts;
        // Dates count days from 1858-11-17, so 1858-11-18 is 1; times count tenths of a
        // millisecond, so 00:00:01 is 10000.
        ts.timestamp_date = ISC_DATE(kBaseDate.daysTo(dt.date()));
        ts.timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(dt.time()) * 10);
        std::memcpy(d, &ts, sizeof ts);
        break;
      }
      case SQL_TYPE_TIME: {
        const ISC_TIME t = ISC_TIME(QTime(0, 0).msecsTo(val.toTime()) * 10);
        std::memcpy(d, &t, sizeof t);
        break;
      }
      case SQL_TYPE_DATE: {
        const ISC_DATE x = ISC_DATE(kBaseDate.daysTo(val.toDate()));
        std::memcpy(d, &x, sizeof x);
        break;
      }
      case SQL_BOOLEAN: *reinterpret_cast<FB_BOOLEAN*>(d) = val.toBool() ? FB_TRUE : FB_FALSE; break;
      case SQL_BLOB: {
        // Strings go as UTF-8, anything else as raw bytes; the blob is written in the transaction
        // before the statement runs.
        const QByteArray bytes = val.typeId() == QMetaType::QString ? val.toString().toUtf8() : val.toByteArray();
        ISC_QUAD id{};
        if (!WriteBlob(tr, bytes, &id, st)) return false;
        std::memcpy(d, &id, sizeof id);
        break;
      }
      default:
        *error = QStringLiteral("Parameter %1: unsupported kind %2").arg(i + 1).arg(v.sqltype & ~1);
        return false;
    }
  }
  return true;
}

// Any open cursor is closed first. A procedure with outputs is run by execute2, which fills the
// output area at once with no cursor; other statements open a cursor only when they are selects.
bool Statement::Execute(Transaction& tr, Status& st) {
  CloseCursor();
  st.clear();
  XSQLDA* in = paramCount() > 0 ? in_ : nullptr;
  procRowGiven_ = false;
  if (type_ == isc_info_sql_stmt_exec_procedure && columnCount() > 0) {
    if (isc_dsql_execute2(st.v, tr.handle(), &stmt_, kDialect, in, out_)) return false;
    return true;
  }
  if (isc_dsql_execute(st.v, tr.handle(), &stmt_, kDialect, in)) return false;
  cursorOpen_ = isSelect();
  return true;
}

// Returns 1 for a row, 0 at the end and -1 on error with st set; after the end or an error,
// further calls return 0.
int Statement::Fetch(Status& st) {
  if (type_ == isc_info_sql_stmt_exec_procedure) {
    // The one output row came with the call.
    if (procRowGiven_ || columnCount() == 0) return 0;
    procRowGiven_ = true;
    return 1;
  }
  if (!cursorOpen_) return 0;
  st.clear();
  const ISC_STATUS r = isc_dsql_fetch(st.v, &stmt_, kDialect, out_);
  if (r == 0) return 1;
  cursorOpen_ = false;
  // 100 is the code for no more rows.
  if (r == 100) return 0;
  return -1;
}

void Statement::CloseCursor() {
  if (!cursorOpen_) return;
  Status st;
  // DSQL_close closes the cursor but keeps the statement prepared for another Execute.
  isc_dsql_free_statement(st.v, &stmt_, DSQL_close);
  cursorOpen_ = false;
}

// Returns -1 for other statement types or when the info call fails.
int Statement::RowsAffected(Status& st) {
  char want;
  bool procedure = false;
  switch (type_) {
    case isc_info_sql_stmt_select: want = isc_info_req_select_count; break;
    case isc_info_sql_stmt_update: want = isc_info_req_update_count; break;
    case isc_info_sql_stmt_delete: want = isc_info_req_delete_count; break;
    case isc_info_sql_stmt_insert: want = isc_info_req_insert_count; break;
    case isc_info_sql_stmt_exec_procedure: procedure = true; want = 0; break;
    default: return -1;
  }
  const char item = isc_info_sql_records;
  char buf[64];
  st.clear();
  if (isc_dsql_sql_info(st.v, &stmt_, 1, &item, sizeof buf, buf) || buf[0] != isc_info_sql_records) return -1;
  int result = -1;
  // A procedure call counts all the rows it changed.
  for (const char* p = buf + 3; p < buf + sizeof buf && *p != isc_info_end;) {
    const char kind = *p++;
    const short len = short(isc_vax_integer(p, 2));
    p += 2;
    const int value = int(isc_vax_integer(p, len));
    p += len;
    // A procedure that inserted 2 rows and deleted 1 reports 3; select counts are not added.
    if (procedure) {
      if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
          kind == isc_info_req_delete_count)
        result = (result < 0 ? 0 : result) + value;
    } else if (kind == want) {
      return value;
    }
  }
  return result;
}

}  // namespace kvfb
