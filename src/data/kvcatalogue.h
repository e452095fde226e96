#pragma once
#include <QString>

// Whether a table, procedure or function exists (kind "RELATION",
// "PROCEDURE", "FUNCTION"). Clients may not name the system tables, so the
// server answers exactly this form with a fixed statement of its own; both
// sides use these (defined in kvsql.cpp).
namespace kvsql {
QString CatalogueLookupSql(const QString& kind, const QString& name);
bool IsCatalogueLookup(const QString& sql, QString* kind, QString* name);
}  // namespace kvsql
