#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

#include "CommonPgm/kvfieldkind.h"

struct TZlstExportTable;

// Writing the rows a list shows to files other programs open.
namespace kvexport {

// An .xlsx workbook of one sheet: titles in the first row, amounts as
// numbers with the amount format, quantities with four decimals, integers
// as numbers, dates and times as dates, text as it stands. False with the
// reason in `error` when the file could not be written.
bool WriteXlsx(const TZlstExportTable& table, const QString& path, QString* error = nullptr);

// A sheet whose cells carry their own kinds, for rows that mix titles,
// amounts and totals in one column (a report's bands). A null value leaves
// the cell empty; kinds are written as for a list's columns.
struct KvSheetCell {
  QVariant value;
  KvFieldKind kind = KvFieldKind::Other;
  bool bold = false;
};
struct KvSheet {
  QVector<QVector<KvSheetCell>> rows;  // from the sheet's first row
  QVector<double> widths;              // column widths in characters; 0 or missing: the default
};
bool WriteXlsx(const KvSheet& sheet, const QString& path, QString* error = nullptr);

// Opens a file with the system's program for its type. Tests replace it.
using FileOpener = std::function<bool(const QString& path)>;
bool OpenFile(const QString& path);
FileOpener SetFileOpener(FileOpener opener);  // returns the previous one; empty restores the system's

}  // namespace kvexport
