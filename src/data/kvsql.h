#pragma once
#include <QDate>
#include <QString>

// The one place where values become SQL text.
namespace kvsql {

// A single-quoted literal with embedded quotes doubled.
QString Quote(const QString& value);
// A date literal in the system's 'mm/dd/yyyy' form.
QString QuoteDate(const QDate& date);
// True for a plain identifier (table or column name) that can be written
// into a statement as it stands.
bool IsIdentifier(const QString& name);

}  // namespace kvsql
