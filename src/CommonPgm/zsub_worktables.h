#pragma once
#include <QString>

// The local work tables the report templates fill: "apply.dat" and
// "accfin.dat", each an SQLite file holding one table of the same name
// (apply, accfin).
namespace zsub {

// Creates the folder when missing and both tables in it, replacing earlier
// copies. False, with the reason in `error`, when a table cannot be made.
bool CreateWorkTables(const QString& folder, QString* error = nullptr);

}  // namespace zsub
