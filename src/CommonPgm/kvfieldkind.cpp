/*
 * Turns a column type name from the server into a KvFieldKind through one fixed lookup table.
 * Several names share a kind (three string types, five integer types), and no name maps to
 * Quantity; that kind comes only from kvmoney::KindOfColumn.
 */
#include "CommonPgm/kvfieldkind.h"

#include <QHash>

KvFieldKind ParseFieldKind(const QString& typeName) {
  // Built once on the first call and then only read; every key is lower case so that it matches
  // the normalised name below.
  static const QHash<QString, KvFieldKind> kinds{
      {QStringLiteral("ftstring"), KvFieldKind::String},     {QStringLiteral("ftwidestring"), KvFieldKind::String},
      {QStringLiteral("ftfixedchar"), KvFieldKind::String},  {QStringLiteral("ftmemo"), KvFieldKind::Memo},
      {QStringLiteral("ftwidememo"), KvFieldKind::Memo},     {QStringLiteral("ftsmallint"), KvFieldKind::Integer},
      {QStringLiteral("ftinteger"), KvFieldKind::Integer},   {QStringLiteral("ftword"), KvFieldKind::Integer},
      {QStringLiteral("ftautoinc"), KvFieldKind::Integer},   {QStringLiteral("ftlargeint"), KvFieldKind::Integer},
      {QStringLiteral("ftfloat"), KvFieldKind::Float},       {QStringLiteral("ftbcd"), KvFieldKind::Money},
      {QStringLiteral("ftfmtbcd"), KvFieldKind::Money},      {QStringLiteral("ftcurrency"), KvFieldKind::Money},
      {QStringLiteral("ftdate"), KvFieldKind::Date},         {QStringLiteral("fttime"), KvFieldKind::Time},
      {QStringLiteral("ftdatetime"), KvFieldKind::DateTime}, {QStringLiteral("fttimestamp"), KvFieldKind::DateTime},
      {QStringLiteral("ftboolean"), KvFieldKind::Boolean},   {QStringLiteral("ftblob"), KvFieldKind::Blob},
      {QStringLiteral("ftgraphic"), KvFieldKind::Blob},
  };
  // The name is trimmed and lower-cased first, so " ftString " finds "ftstring"; an empty or
  // unlisted name gives Other.
  return kinds.value(typeName.trimmed().toLower(), KvFieldKind::Other);
}
