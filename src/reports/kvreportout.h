#pragma once
#include <functional>
#include <QString>
#include <QStringList>

#include "forms/kvtexts.h"
#include "reports/kvreport.h"

class QPainter;
class QPrinter;
class QWidget;

// Pages of a run or an archive out to PDF, pictures and printers. Every page
// is played back from its QPicture scaled to the device, so each output is
// the page the preview shows.
namespace kvreport {

// Plays a page back on a painter whose device has `dpi` dots per inch.
void PaintPage(QPainter& painter, const KvReportPages& pages, int index, double dpi);
// One page as an image at `dpi`, on white.
QImage RenderPage(const KvReportPages& pages, int index, int dpi = 150);

// One PDF page per report page; text stays text (searchable, Chinese too).
// Written whole or not at all.
bool WritePdf(const QString& path, const KvReportPages& pages, QString* error, const QString& title = {});

// One picture per page, named after `path` with the page number before the
// suffix ("list.png" -> "list_1.png", "list_2.png"...); the suffix picks the
// format: png, jpg/jpeg or bmp. `files` gets the names written.
bool WriteImages(const QString& path, const KvReportPages& pages, int dpi, QStringList* files, QString* error);

// Documents rebuilt from the pages' items (KvReportPages::items), not from
// the pictures, so the texts stay editable. Pages without items (an archive
// of an older version) are refused with a message; a file is written whole
// or not at all.
//
// HTML and XHTML: one block of the page's size per page, each text placed
// where it was printed, with its size, weight and alignment, a page break
// between the blocks when printed. XHTML is XHTML 1.0 Strict.
bool WriteHtml(const QString& path, const KvReportPages& pages, QString* error, const QString& title = {});
bool WriteXhtml(const QString& path, const KvReportPages& pages, QString* error, const QString& title = {});
// RTF for a word processor: each page's texts in lines by their height on
// the page, left to right, placed with tab stops at their positions (right
// tabs for right-aligned texts), a page break between pages.
bool WriteRtf(const QString& path, const KvReportPages& pages, QString* error, const QString& title = {});
// A workbook of one sheet: every printed band a row (a band of several lines
// a row per line) in print order; the first page header once, in bold, and
// no page footers. Columns come from the left edges of the detail texts;
// amounts are numbers with the amount format, dates dates, the rest text.
bool WriteXlsx(const QString& path, const KvReportPages& pages, QString* error);
// True when the pages carry the items the documents above are made from.
bool HasItems(const KvReportPages& pages);

// Prints on a printer set up already (pages from the printer's from/to range
// when one is set). No dialog.
bool PrintPages(QPrinter& printer, const KvReportPages& pages, QString* error);
// The print dialog: printer, range, copies. False when the user cancels.
bool AskPrinter(QPrinter& printer, int pageCount, QWidget* parent);
// Replaces the dialog (tests); returns the one before. Empty: the dialog.
using AskPrinterHook = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
AskPrinterHook SetAskPrinterHook(AskPrinterHook hook);
// The named printer (empty: the default), with or without the dialog.
// Without the dialog, false with a message when the printer is not there.
// The dialog is shown even then: it can still print to a PDF file. A
// cancelled dialog is false with an empty message.
bool Print(const KvReportPages& pages, const QString& printerName, bool withDialog, QWidget* parent,
           QString* error, const QString& jobName = {});

const KvTextTable& OutputTexts();

}  // namespace kvreport
