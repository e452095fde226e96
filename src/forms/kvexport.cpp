/*
 * Writes sheets to .xlsx files through libxlsxwriter and opens files with a replaceable opener.
 * The table overload turns a list into a KvSheet: a bold text title row, then each data row with
 * its column's kind. The sheet writer creates the workbook, builds a plain and a bold set of
 * number formats, sets column widths, writes each non-null cell by its kind, and only then closes
 * the workbook. OpenFile uses the function stored by SetFileOpener, or the system's handler when
 * none is stored.
 */
#include "forms/kvexport.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

#include <xlsxwriter.h>

#include "forms/zlst_rules.h"

namespace kvexport {

namespace {
// A function-local static, created on first use and shared by OpenFile and SetFileOpener.
FileOpener& Opener() {
  static FileOpener opener;
  return opener;
}

lxw_datetime ToLxw(const QDateTime& t) {
  lxw_datetime d{};
  d.year = t.date().year();
  d.month = t.date().month();
  d.day = t.date().day();
  d.hour = t.time().hour();
  d.min = t.time().minute();
  // Milliseconds become a fraction of a second: 12:30:05.250 gives sec 5.25.
  d.sec = t.time().second() + t.time().msec() / 1000.0;
  return d;
}
}  // namespace

bool WriteXlsx(const KvSheet& sheet, const QString& path, QString* error) {
  lxw_workbook* wb = workbook_new(path.toLocal8Bit().constData());
  if (!wb) {
    if (error) *error = QStringLiteral("cannot create ") + path;
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  // Formats by kind, each also in bold (titles, totals).
  auto add = [&](const char* numFormat, bool isBold) {
    lxw_format* f = workbook_add_format(wb);
    if (numFormat) format_set_num_format(f, numFormat);
    if (isBold) format_set_bold(f);
    return f;
  };
  struct Formats {
    lxw_format *plain, *amount, *quantity, *date, *dateTime, *time;
  } formats[2];
  // formats[0] is the regular set and formats[1] the bold one; the regular plain format is null,
  // so plain cells use the workbook's default format.
  for (int b = 0; b < 2; ++b)
    formats[b] = {b ? add(nullptr, true) : nullptr, add("#,##0.00;-#,##0.00", b), add("#,##0.0000;-#,##0.0000", b),
                  add("yyyy/mm/dd", b),     add("yyyy/mm/dd hh:mm:ss", b),     add("hh:mm:ss", b)};

  // Each width applies to its own column only (first and last column both c); a width of 0 or less
  // keeps the default.
  for (int c = 0; c < sheet.widths.size(); ++c)
    if (sheet.widths[c] > 0) worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr);
  for (int r = 0; r < sheet.rows.size(); ++r) {
    const QVector<KvSheetCell>& row = sheet.rows[r];
    const lxw_row_t xr = lxw_row_t(r);
    for (int c = 0; c < row.size(); ++c) {
      const QVariant& v = row[c].value;
      if (v.isNull()) continue;
      const lxw_col_t xc = lxw_col_t(c);
      const Formats& f = formats[row[c].bold ? 1 : 0];
      switch (row[c].kind) {
        case KvFieldKind::Integer:
          worksheet_write_number(ws, xr, xc, double(v.toLongLong()), f.plain);
          break;
        case KvFieldKind::Float:
        case KvFieldKind::Money:
          worksheet_write_number(ws, xr, xc, v.toDouble(), f.amount);
          break;
        case KvFieldKind::Quantity:
          worksheet_write_number(ws, xr, xc, v.toDouble(), f.quantity);
          break;
        case KvFieldKind::Date: {
          // A date is written at midnight, so only its day reaches the cell.
          lxw_datetime d = ToLxw(QDateTime(v.toDate(), QTime(0, 0)));
          worksheet_write_datetime(ws, xr, xc, &d, f.date);
          break;
        }
        case KvFieldKind::DateTime: {
          lxw_datetime d = ToLxw(v.toDateTime());
          worksheet_write_datetime(ws, xr, xc, &d, f.dateTime);
          break;
        }
        case KvFieldKind::Time: {
          // The date fields stay zero and, unlike ToLxw, milliseconds are dropped.
          lxw_datetime d{};
          const QTime tm = v.toTime();
          d.hour = tm.hour();
          d.min = tm.minute();
          d.sec = tm.second();
          worksheet_write_datetime(ws, xr, xc, &d, f.time);
          break;
        }
        // String, Other and any other kind go in as UTF-8 text.
        default:
          worksheet_write_string(ws, xr, xc, v.toString().toUtf8().constData(), f.plain);
          break;
      }
    }
  }
  // The file is only written at close, so failures to write show up here.
  const lxw_error rc = workbook_close(wb);
  if (rc != LXW_NO_ERROR) {
    if (error) *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
  }
  return true;
}

bool WriteXlsx(const TZlstExportTable& t, const QString& path, QString* error) {
  KvSheet sheet;
  QVector<KvSheetCell> titles;
  for (const QString& h : t.headers) titles.append({h, KvFieldKind::String, true});
  sheet.rows.append(titles);
  for (const QVariantList& row : t.rows) {
    QVector<KvSheetCell> cells;
    for (int c = 0; c < row.size(); ++c)
      cells.append({row[c], c < t.kinds.size() ? t.kinds[c] : KvFieldKind::Other, false});
    sheet.rows.append(cells);
  }
  return WriteXlsx(sheet, path, error);
}

bool OpenFile(const QString& path) {
  // An empty opener is false here, so the system handler is used.
  if (Opener()) return Opener()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The previous opener is returned; passing an empty one makes OpenFile use the system handler
// again.
FileOpener SetFileOpener(FileOpener opener) {
  FileOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace kvexport
