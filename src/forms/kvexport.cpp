#include "forms/kvexport.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

#include <xlsxwriter.h>

#include "forms/zlst_rules.h"

namespace kvexport {

namespace {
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
  d.sec = t.time().second() + t.time().msec() / 1000.0;
  return d;
}
}  // namespace

bool WriteXlsx(const TZlstExportTable& t, const QString& path, QString* error) {
  lxw_workbook* wb = workbook_new(path.toLocal8Bit().constData());
  if (!wb) {
    if (error) *error = QStringLiteral("cannot create ") + path;
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* amount = workbook_add_format(wb);
  format_set_num_format(amount, "#,##0.00;-#,##0.00");
  lxw_format* quantity = workbook_add_format(wb);
  format_set_num_format(quantity, "#,##0.0000;-#,##0.0000");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy/mm/dd");
  lxw_format* dateTime = workbook_add_format(wb);
  format_set_num_format(dateTime, "yyyy/mm/dd hh:mm:ss");
  lxw_format* time = workbook_add_format(wb);
  format_set_num_format(time, "hh:mm:ss");

  for (int c = 0; c < t.headers.size(); ++c)
    worksheet_write_string(ws, 0, lxw_col_t(c), t.headers[c].toUtf8().constData(), bold);
  for (int r = 0; r < t.rows.size(); ++r) {
    const QVariantList& row = t.rows[r];
    const lxw_row_t xr = lxw_row_t(r + 1);
    for (int c = 0; c < row.size(); ++c) {
      const QVariant& v = row[c];
      if (v.isNull()) continue;
      const lxw_col_t xc = lxw_col_t(c);
      const KvFieldKind k = c < t.kinds.size() ? t.kinds[c] : KvFieldKind::Other;
      switch (k) {
        case KvFieldKind::Integer:
          worksheet_write_number(ws, xr, xc, double(v.toLongLong()), nullptr);
          break;
        case KvFieldKind::Float:
        case KvFieldKind::Money:
          worksheet_write_number(ws, xr, xc, v.toDouble(), amount);
          break;
        case KvFieldKind::Quantity:
          worksheet_write_number(ws, xr, xc, v.toDouble(), quantity);
          break;
        case KvFieldKind::Date: {
          lxw_datetime d = ToLxw(QDateTime(v.toDate(), QTime(0, 0)));
          worksheet_write_datetime(ws, xr, xc, &d, date);
          break;
        }
        case KvFieldKind::DateTime: {
          lxw_datetime d = ToLxw(v.toDateTime());
          worksheet_write_datetime(ws, xr, xc, &d, dateTime);
          break;
        }
        case KvFieldKind::Time: {
          lxw_datetime d{};
          const QTime tm = v.toTime();
          d.hour = tm.hour();
          d.min = tm.minute();
          d.sec = tm.second();
          worksheet_write_datetime(ws, xr, xc, &d, time);
          break;
        }
        default:
          worksheet_write_string(ws, xr, xc, v.toString().toUtf8().constData(), nullptr);
          break;
      }
    }
  }
  const lxw_error rc = workbook_close(wb);
  if (rc != LXW_NO_ERROR) {
    if (error) *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
  }
  return true;
}

bool OpenFile(const QString& path) {
  if (Opener()) return Opener()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

FileOpener SetFileOpener(FileOpener opener) {
  FileOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace kvexport
