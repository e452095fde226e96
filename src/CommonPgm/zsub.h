#pragma once
#include <QDateTime>
#include <QString>

// Shared data routines: thin wrappers around one request or one stored
// procedure each, with their exact SQL texts and messages.
namespace zsub {

// The database server's current date and time.
QDateTime GetServerTime();
// A new unique key; an empty name means "genno".
QString GetNewKey(const QString& keyName);

}  // namespace zsub
