#pragma once
#include <QString>

// What a column holds, read once from the type name the server gives it
// ("ftString", "ftinteger", ...) so that decoding, display, editing and
// sorting never compare type names again.
enum class KvFieldKind {
  Other,     // empty or unknown type name: values are taken as they come
  String,    // ftString, ftWideString, ftFixedChar
  Memo,      // ftmemo: text blobs of a table
  Integer,   // ftsmallint, ftinteger, ftword, ftautoinc, ftlargeint: all 64 bits
  Float,     // ftfloat: shown as an amount
  Money,     // ftbcd, ftfmtbcd, ftcurrency: shown as an amount
  Quantity,  // a float column a dataset names as a quantity or price (4 decimals)
  Date,      // ftdate
  Time,      // fttime
  DateTime,  // ftdatetime, fttimestamp
  Boolean,   // ftboolean
  Blob,      // ftblob, ftgraphic: base64 on the wire
};

// Case-insensitive; unknown names give Other.
KvFieldKind ParseFieldKind(const QString& typeName);

inline bool IsIntegerKind(KvFieldKind k) { return k == KvFieldKind::Integer; }
inline bool IsFloatKind(KvFieldKind k) {
  return k == KvFieldKind::Float || k == KvFieldKind::Money || k == KvFieldKind::Quantity;
}
inline bool IsNumericKind(KvFieldKind k) { return IsIntegerKind(k) || IsFloatKind(k); }
inline bool IsTemporalKind(KvFieldKind k) {
  return k == KvFieldKind::Date || k == KvFieldKind::Time || k == KvFieldKind::DateTime;
}
inline bool IsTextKind(KvFieldKind k) { return k == KvFieldKind::String || k == KvFieldKind::Memo; }
