#include "reports/kvreportout.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include "shell/kvsession.h"

namespace kvreport {

const KvTextTable& OutputTexts() {
  static const KvTextTable texts = {
      {"unwritable", "无法写入文件 %1：%2", "The file %1 cannot be written: %2"},
      {"format", "不支持的图片格式：%1（可用 png、jpg、bmp）", "Picture format %1 is not supported (png, jpg, bmp)"},
      {"no_printer", "没有可用的打印机。", "No printer is available."},
      {"no_named_printer", "找不到打印机 %1。", "The printer %1 cannot be found."},
      {"print_failed", "无法在打印机 %1 上打印。", "The printer %1 cannot print."},
      {"no_pages", "报表没有页面。", "The report has no pages."},
  };
  return texts;
}

namespace {
QString Msg(const char* key) { return OutputTexts().Get(key, SessionLanguage()); }

// The page's size as a layout without margins: portrait paper turned when
// the page is wider than tall.
QPageLayout LayoutOf(const KvReportPages& pages) {
  const QSizeF s = pages.pageSizePt;
  const bool landscape = s.width() > s.height();
  return QPageLayout(QPageSize(landscape ? s.transposed() : s, QPageSize::Point),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}
}  // namespace

void PaintPage(QPainter& painter, const QPicture& page, double dpi) {
  painter.save();
  painter.scale(dpi / 72.0, dpi / 72.0);
  painter.drawPicture(0, 0, page);
  painter.restore();
}

QImage RenderPage(const KvReportPages& pages, int index, int dpi) {
  QImage image((pages.pageSizePt * dpi / 72.0).toSize(), QImage::Format_RGB32);
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  PaintPage(painter, pages.pages.at(index), dpi);
  return image;
}

bool WritePdf(const QString& path, const KvReportPages& pages, QString* error, const QString& title) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  {
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Kelvora"));
    writer.setTitle(title);
    writer.setResolution(1200);
    writer.setPageLayout(LayoutOf(pages));
    QPainter painter;
    if (!painter.begin(&writer)) {
      file.cancelWriting();
      if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), QString());
      return false;
    }
    for (int i = 0; i < pages.PageCount(); ++i) {
      if (i > 0) writer.newPage();
      PaintPage(painter, pages.pages[i], writer.resolution());
    }
    painter.end();
  }
  if (!file.commit()) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

bool WriteImages(const QString& path, const KvReportPages& pages, int dpi, QStringList* files, QString* error) {
  const QFileInfo info(path);
  const QString suffix = info.suffix().toLower();
  const char* format = suffix == QLatin1String("png")                                 ? "PNG"
                       : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                       : suffix == QLatin1String("bmp")                                ? "BMP"
                                                                                       : nullptr;
  if (!format) {
    if (error) *error = Msg("format").arg(suffix);
    return false;
  }
  if (files) files->clear();
  for (int i = 0; i < pages.PageCount(); ++i) {
    const QString name = info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(i + 1).arg(
        info.suffix()));
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !RenderPage(pages, i, dpi).save(&file, format, format[0] == 'J' ? 90 : -1) ||
        !file.commit()) {
      if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(name), file.errorString());
      return false;
    }
    if (files) files->append(name);
  }
  return true;
}

bool PrintPages(QPrinter& printer, const KvReportPages& pages, QString* error) {
  if (pages.PageCount() == 0) {
    if (error) *error = Msg("no_pages");
    return false;
  }
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(pages));
  int from = 1, to = pages.PageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = qMax(1, printer.fromPage());
    to = qMin(to, printer.toPage() > 0 ? printer.toPage() : to);
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = Msg("print_failed").arg(printer.printerName());
    return false;
  }
  for (int i = from; i <= to; ++i) {
    if (i > from) printer.newPage();
    PaintPage(painter, pages.pages[i - 1], printer.resolution());
  }
  painter.end();
  return true;
}

bool AskPrinter(QPrinter& printer, int pageCount, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, qMax(1, pageCount));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  return dialog.exec() == QDialog::Accepted;
}

bool Print(const KvReportPages& pages, const QString& printerName, bool withDialog, QWidget* parent,
           QString* error, const QString& jobName) {
  const QPrinterInfo info =
      printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
  if (info.isNull()) {
    if (error)
      *error = printerName.isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty()
                   ? Msg("no_printer")
                   : Msg("no_named_printer").arg(printerName);
    return false;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(jobName);
  if (withDialog && !AskPrinter(printer, pages.PageCount(), parent)) {
    if (error) error->clear();
    return false;
  }
  return PrintPages(printer, pages, error);
}

}  // namespace kvreport
