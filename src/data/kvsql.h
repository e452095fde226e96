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

// What the login window reads before anybody is logged in: the installation
// row, and the program version the version check reads. The server answers
// these texts, and no other, before a login; both sides use these constants.
extern const char* const LoginSetupSql;
extern const char* const LoginVersionSql;

}  // namespace kvsql
