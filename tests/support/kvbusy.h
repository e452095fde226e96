#pragma once
#include <QString>

// A select that keeps the database busy for about ms milliseconds and
// answers one row; a write (a ML_CUR row 'ZZW') that runs about as long.
// The procedures are in every test database (clients may not send EXECUTE
// BLOCK).
inline QString BusyForSql(int ms) { return QStringLiteral("select N from T_BUSY(%1)").arg(ms); }
inline QString SlowWriteSql(int ms) { return QStringLiteral("execute procedure T_SLOWWRITE(%1)").arg(ms); }
