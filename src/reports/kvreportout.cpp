/*
 * Turns a run's pages into outputs: a PDF, one picture file per page, printed sheets, and
 * documents rebuilt from the page items (HTML, XHTML, RTF and a workbook). The painted outputs
 * play each page's QPicture through PaintPage, which scales points to the device's dots and draws
 * a rendered image instead when the device's resolution differs from the pictures'. The rebuilt
 * documents read only `items`: CheckItems refuses pages without any, PageItems drops empty texts,
 * Lines groups items into rows by their tops, and each format lays those rows out its own way.
 * Files go through QSaveFile, so a failed write leaves whatever file was at the path untouched.
 * Printing asks through an optional hook that can stand in for the print dialog.
 */
#include "reports/kvreportout.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "forms/kvexport.h"
#include "shell/kvsession.h"

namespace kvreport {

// Message texts by key, each in a Chinese and an English form; Msg looks them up with the
// session's language.
const KvTextTable& OutputTexts() {
  static const KvTextTable texts = {
      {"unwritable", "无法写入文件 %1：%2", "The file %1 cannot be written: %2"},
      {"format", "不支持的图片格式：%1（可用 png、jpg、bmp）", "Picture format %1 is not supported (png, jpg, bmp)"},
      {"no_printer", "没有可用的打印机。", "No printer is available."},
      {"no_named_printer", "找不到打印机 %1。", "The printer %1 cannot be found."},
      {"print_failed", "无法在打印机 %1 上打印。", "The printer %1 cannot print."},
      {"no_pages", "报表没有页面。", "The report has no pages."},
      {"no_items", "这些页面没有可导出的文字（旧版本的报表文件）；请导出为 PDF 或图片。",
       "These pages carry no texts to export (a report file of an older version); export to PDF or pictures instead."},
  };
  return texts;
}

namespace {
// The message for `key` in the session's language; callers fill its %1 and %2 with arg().
QString Msg(const char* key) { return OutputTexts().Get(key, SessionLanguage()); }

// The page's size as a layout without margins: portrait paper turned when
// the page is wider than tall.
QPageLayout LayoutOf(const KvReportPages& pages) {
  const QSizeF s = pages.pageSizePt;
  // Example: a 842 by 595 pt page (A4 across) becomes 595 by 842 paper set to landscape, so the
  // writer or printer sees a standard portrait sheet turned. Margins are zero because the pictures
  // place everything from the page's corner.
  const bool landscape = s.width() > s.height();
  return QPageLayout(QPageSize(landscape ? s.transposed() : s, QPageSize::Point),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}
}  // namespace

namespace {
void SetDpi(QImage& image, int dpi) {
  // Dots per metre from dots per inch: 96 dpi gives qRound(96 / 0.0254) = 3780. An image's dots
  // per metre set its logical resolution as a paint device.
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
}

// The picture scaled from points to the device's dots; right only on a
// device of the pictures' resolution.
void PlayPage(QPainter& painter, const QPicture& page, double dpi) {
  // save and restore keep the scale from leaking into later drawing on the same painter. Example:
  // at 300 dpi the scale is about 4.17, so a 595 pt wide page fills about 2479 dots.
  painter.save();
  painter.scale(dpi / 72.0, dpi / 72.0);
  painter.drawPicture(0, 0, page);
  painter.restore();
}
}  // namespace

void PaintPage(QPainter& painter, const KvReportPages& pages, int index, double dpi) {
  const QPaintDevice* device = painter.device();
  // A painter without a device, or one whose device has the pictures' resolution in both
  // directions, plays the picture as vectors; any other device gets a bitmap of its own
  // resolution.
  if (!device || (device->logicalDpiX() == pages.pictureDpi && device->logicalDpiY() == pages.pictureDpi)) {
    PlayPage(painter, pages.pages.at(index), dpi);
    return;
  }
  // Played here the texts would grow by the two resolutions' ratio: draw
  // the page as an image of the device's dots instead.
  painter.drawImage(QRectF(QPointF(0, 0), pages.pageSizePt * dpi / 72.0), RenderPage(pages, index, qRound(dpi)));
}

QImage RenderPage(const KvReportPages& pages, int index, int dpi) {
  // The image is sized in device dots: an A4 page of 595.3 by 841.9 pt at 150 dpi gives about 1240
  // by 1754 pixels, toSize rounding each side.
  QImage image((pages.pageSizePt * dpi / 72.0).toSize(), QImage::Format_RGB32);
  // While the picture plays, the image claims the pictures' resolution, so QPicture keeps its
  // texts at their recorded sizes and only PlayPage's scale turns points into pixels.
  SetDpi(image, pages.pictureDpi);
  // RGB32 has no transparency; the white fill is the paper.
  image.fill(Qt::white);
  {
    // The painter lives in this block so it is ended before the resolution changes and the image
    // is returned.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PlayPage(painter, pages.pages.at(index), dpi);
  }
  // Afterwards the image carries the requested dpi, so a saved file or a printer drawing it has
  // the page's physical size.
  SetDpi(image, dpi);
  return image;
}

bool WritePdf(const QString& path, const KvReportPages& pages, QString* error, const QString& title) {
  QSaveFile file(path);
  // The file is limited to owner read and write before anything goes into it; either failure
  // reports the path with the file's error.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  {
    // The writer lives in this block so it has finished writing into `file` before commit renames
    // the file into place.
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Kelvora"));
    writer.setTitle(title);
    // The pictures' own resolution keeps their texts' sizes; PDF coordinates
    // are exact at any resolution.
    writer.setResolution(pages.pictureDpi);
    // No margins, because the pictures' coordinates start at the page's corner.
    writer.setPageLayout(LayoutOf(pages));
    QPainter painter;
    if (!painter.begin(&writer)) {
      // cancelWriting discards the temporary file, so nothing replaces the path; the reason is
      // left empty.
      file.cancelWriting();
      if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), QString());
      return false;
    }
    for (int i = 0; i < pages.PageCount(); ++i) {
      // newPage only between pages: the writer starts on its first page already, so no blank page
      // trails the last.
      if (i > 0) writer.newPage();
      // The writer's resolution equals pictureDpi, so PaintPage plays vectors here rather than
      // images.
      PaintPage(painter, pages, i, writer.resolution());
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
  // Only the suffix picks the format, in any case: png, JPG and jpeg all work; any other suffix
  // fails before a file is written.
  const char* format = suffix == QLatin1String("png")                                 ? "PNG"
                       : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                       : suffix == QLatin1String("bmp")                                ? "BMP"
                                                                                       : nullptr;
  if (!format) {
    if (error) *error = Msg("format").arg(suffix);
    return false;
  }
  // On a failure `files` keeps just the pages written before it.
  if (files) files->clear();
  for (int i = 0; i < pages.PageCount(); ++i) {
    // Each page gets its own file beside the path: report.png gives report_1.png, report_2.png and
    // on, with the suffix as typed; completeBaseName keeps inner dots, so a.b.png gives a.b_1.png.
    const QString name = info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(i + 1).arg(
        info.suffix()));
    QSaveFile file(name);
    // JPEG saves at quality 90, the others at their default (-1). Permissions, rendering, saving
    // and commit in one condition: the first to fail stops the loop and names this page's file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !RenderPage(pages, i, dpi).save(&file, format, format[0] == 'J' ? 90 : -1) ||
        !file.commit()) {
      if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(name), file.errorString());
      return false;
    }
    if (files) files->append(name);
  }
  return true;
}

// ---- Documents rebuilt from the items ---------------------------------------------------

namespace {

using Item = const KvPageItem*;

QVector<Item> PageItems(const KvReportPages& pages, int page) {
  // Pointers into pages.items for one page, empty texts left out; a page past the end of `items`
  // gives none. The pointers hold while `pages` is unchanged.
  QVector<Item> out;
  if (page < pages.items.size())
    for (const KvPageItem& it : pages.items[page])
      if (!it.text.isEmpty()) out.append(&it);
  return out;
}

// Items into lines by their tops (a wrapped text grows downwards from the
// top its row shares), top to bottom; each line left to right.
QVector<QVector<Item>> Lines(QVector<Item> items) {
  // Stable, so items with equal tops keep their drawing order.
  std::stable_sort(items.begin(), items.end(), [](Item a, Item b) { return a->rectPt.top() < b->rectPt.top(); });
  QVector<QVector<Item>> lines;
  double lineTop = 0, lineHeight = 0;
  for (Item it : items) {
    const double top = it->rectPt.top();
    // A new line starts when an item's top lies beyond the tolerance below the line's first top:
    // the larger of 1.5 pt and 40% of the smaller of the first item's height and this one's.
    // Example: a line started by a 12 pt tall text; a 12 pt item 3 pt lower is within max(1.5,
    // 4.8) and joins, one 6 pt lower starts a new line.
    if (lines.isEmpty() || top - lineTop > std::max(1.5, 0.4 * std::min(lineHeight, it->rectPt.height()))) {
      lines.append(QVector<Item>());
      lineTop = top;
      lineHeight = it->rectPt.height();
    }
    lines.last().append(it);
  }
  // Within a line, left to right; equal lefts keep their top order.
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(), [](Item a, Item b) { return a->rectPt.left() < b->rectPt.left(); });
  return lines;
}

// How many lines a text fills: its line breaks, or for a box at least two
// lines tall (a text the engine wrapped) as many as its height holds.
int LinesIn(const KvPageItem& it) {
  const int breaks = int(it.text.count(QLatin1Char('\n'))) + 1;
  const double line = it.fontPt * 1.2;
  // A line is taken as 1.2 times the font. Example: a 9 pt text without breaks in a 30 pt box: 30
  // is at least 21.6, so max(1, int(30 / 10.8)) = 2 lines; in a 15 pt box it counts 1.
  return it.rectPt.height() >= 2 * line ? std::max(breaks, int(it.rectPt.height() / line)) : breaks;
}

// Writes `data` through a temporary file renamed into place.
bool SaveWhole(const QString& path, const QByteArray& data, QString* error) {
  QSaveFile file(path);
  // A short write or a failed commit leaves the temporary file uncommitted, so the path keeps its
  // old contents.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(data) != data.size() ||
      !file.commit()) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

bool CheckItems(const KvReportPages& pages, QString* error) {
  // No pages is checked before no items, so an empty run gets the plainer message.
  if (pages.PageCount() == 0) {
    if (error) *error = Msg("no_pages");
    return false;
  }
  if (!HasItems(pages)) {
    if (error) *error = Msg("no_items");
    return false;
  }
  return true;
}

// Two decimals, fixed notation: 595.2756 gives "595.28".
QString Pt(double v) { return QString::number(v, 'f', 2); }

QString XmlEscape(const QString& s) {
  QString out;
  out.reserve(s.size() + 8);
  for (const QChar c : s) {
    switch (c.unicode()) {
      // Quotes are escaped too, so the result serves in attribute values as well as in text.
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&#39;"); break;
      // Besides the specials, characters below 0x20 other than newline and tab, carriage return
      // among them, are dropped; newline and tab stay for the white-space rules to show.
      default:
        // Control characters are not allowed in XML.
        if (c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\t')) out += c;
    }
  }
  return out;
}

// A family name safe inside a quoted CSS string.
QString CssFamily() {
  QString f = DefaultFontFamily();
  // Quotes, angle brackets, ampersand and backslash are removed, not escaped, since the name goes
  // inside a quoted string of the style sheet in a <style> element.
  f.remove(QRegularExpression(QStringLiteral("[\"'<>&\\\\]")));
  return f;
}

QString Markup(const KvReportPages& pages, const QString& title, bool xhtml) {
  QString h;
  // Session language "E" tags the document English; any other tags it Chinese.
  const QString lang = SessionLanguage() == QLatin1String("E") ? QStringLiteral("en") : QStringLiteral("zh");
  if (xhtml) {
    // XHTML needs the XML declaration, the doctype and a self-closed meta; plain HTML gets the
    // short forms below.
    h += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"%1\" lang=\"%1\">\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n")
             .arg(lang);
  } else {
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n").arg(lang);
  }
  // An empty title prints as "Report".
  h += QStringLiteral("<title>%1</title>\n").arg(XmlEscape(title.isEmpty() ? QStringLiteral("Report") : title));
  const QSizeF size = pages.pageSizePt;
  // Each page is a box of the report's size in points, each text an absolutely placed flex box:
  // justify-content places it across, align-items up and down, and white-space: pre keeps spaces
  // and breaks without wrapping. @page prints each page box on a sheet of that size without
  // margins.
  h += QStringLiteral(
           "<style type=\"text/css\">\n"
           "body { margin: 0; background: #808080; }\n"
           "div.page { position: relative; overflow: hidden; background: #fff; margin: 0 auto 12pt auto; "
           "width: %1pt; height: %2pt; page-break-after: always; break-after: page; }\n"
           "div.page:last-child { page-break-after: auto; break-after: auto; }\n"
           "div.t { position: absolute; display: flex; white-space: pre; overflow: hidden; line-height: 1.15; "
           "font-family: \"%3\", sans-serif; color: #000; }\n"
           "@page { size: %1pt %2pt; margin: 0; }\n"
           "@media print { body { background: none; } div.page { margin: 0; } }\n"
           "</style>\n</head>\n<body>\n")
           .arg(Pt(size.width()), Pt(size.height()), CssFamily());
  for (int p = 0; p < pages.PageCount(); ++p) {
    h += QStringLiteral("<div class=\"page\">\n");
    for (Item it : PageItems(pages, p)) {
      const Qt::Alignment a = it->align;
      // Right wins over centre, and without a top or bottom flag the text is centred up and down.
      const char* horizontal = a & Qt::AlignRight ? "flex-end" : a & Qt::AlignHCenter ? "center" : "flex-start";
      const char* textAlign = a & Qt::AlignRight ? "right" : a & Qt::AlignHCenter ? "center" : "left";
      const char* vertical = a & Qt::AlignBottom ? "flex-end" : a & Qt::AlignTop ? "flex-start" : "center";
      const QRectF r = it->rectPt;
      // A text LinesIn counts as several lines gets pre-wrap, so the browser may wrap it within
      // its box; one-line texts stay unwrapped and overflow: hidden clips them.
      h += QStringLiteral(
               "<div class=\"t\" style=\"left: %1pt; top: %2pt; width: %3pt; height: %4pt; font-size: %5pt; "
               "justify-content: %6; text-align: %7; align-items: %8;%9%10\">%11</div>\n")
               .arg(Pt(r.left()), Pt(r.top()), Pt(r.width()), Pt(r.height()), Pt(it->fontPt),
                    QLatin1String(horizontal), QLatin1String(textAlign), QLatin1String(vertical),
                    it->bold ? QStringLiteral(" font-weight: bold;") : QString(),
                    LinesIn(*it) > 1 ? QStringLiteral(" white-space: pre-wrap;") : QString(), XmlEscape(it->text));
    }
    h += QStringLiteral("</div>\n");
  }
  h += QStringLiteral("</body>\n</html>\n");
  return h;
}

// ---- RTF -----------------------------------------------------------------------------

int Twips(double pt) { return int(std::lround(pt * 20)); }

// Outside ASCII as \uN? (the UTF-16 unit as a signed number, '?' for
// readers without Unicode); the RTF specials behind a backslash.
QByteArray RtfText(const QString& s) {
  QByteArray out;
  for (const QChar c : s) {
    const ushort u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\n') {
      out += "\\line ";
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u < 0x20) {
      // Other control characters are dropped.
      continue;
    } else if (u < 0x80) {
      out += char(u);
    } else {
      // Example: 0x4E2D is 20013, below 32768, so it stays positive; units from 0x8000 up come out
      // negative, 0xFFFD as -3. A character beyond 0xFFFF is written as its two surrogates in
      // turn.
      out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
  }
  return out;
}

QByteArray Rtf(const KvReportPages& pages, const QString& title) {
  // Margins from the texts' extent over all pages, so tab stops count from
  // the leftmost text.
  const QSizeF size = pages.pageSizePt;
  // The extremes start at the opposite sides so any item narrows them; without items they stay at
  // the page's size and the clamps below bound them.
  double left = size.width(), top = size.height(), right = 0, bottom = 0;
  for (int p = 0; p < pages.PageCount(); ++p)
    for (Item it : PageItems(pages, p)) {
      left = std::min(left, it->rectPt.left());
      top = std::min(top, it->rectPt.top());
      right = std::max(right, it->rectPt.right());
      bottom = std::max(bottom, it->rectPt.bottom());
    }
  // Each margin is floored and held between 0 and a third of the page. Example: a leftmost text at
  // 28.35 pt on a 595 pt page gives 28 pt; one at 250 pt is held to about 198.3 pt.
  left = std::clamp(std::floor(left), 0.0, size.width() / 3);
  top = std::clamp(std::floor(top), 0.0, size.height() / 3);
  const double marginRight = std::clamp(std::floor(size.width() - right), 0.0, size.width() / 3);
  // The bottom margin is 2 pt less than the space under the lowest text, and not below 0.
  const double marginBottom = std::clamp(std::floor(size.height() - bottom) - 2, 0.0, size.height() / 3);

  QByteArray r;
  r += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
  r += "{\\fonttbl{\\f0\\fnil\\fcharset134 " + RtfText(DefaultFontFamily()) + ";}}\n";
  r += "{\\info{\\title " + RtfText(title) + "}}\n";
  // Page size and margins in twips (20 a point), \landscape when wider than tall, and \viewkind1
  // for page layout view.
  r += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\\viewkind1\n")
           .arg(Twips(size.width()))
           .arg(Twips(size.height()))
           .arg(Twips(left))
           .arg(Twips(marginRight))
           .arg(Twips(top))
           .arg(Twips(marginBottom))
           .arg(size.width() > size.height() ? QStringLiteral("\\landscape") : QString())
           .toLatin1();
  for (int p = 0; p < pages.PageCount(); ++p) {
    if (p > 0) r += "\\page\n";
    // Where the previous line ended, starting at the top margin, so each paragraph's space before
    // is the gap down to its line's top.
    double lastBottom = top;
    const QVector<QVector<Item>> lines = Lines(PageItems(pages, p));
    // A page without texts still gets an empty paragraph, so its \page break is not next to the
    // previous one.
    if (lines.isEmpty()) r += "\\pard\\plain\\f0\\par\n";
    for (const QVector<Item>& line : lines) {
      // Space before and an exact line height keep the texts at their height
      // on the page; a wrapped text's lines share its height (the word
      // processor wraps it anew at the margin, not at the box).
      double lineTop = line.first()->rectPt.top(), lineHeight = 0;
      int most = 1;
      for (Item it : line) {
        const int count = LinesIn(*it);
        lineTop = std::min(lineTop, it->rectPt.top());
        // Line height is the largest per-line share of any item's box, at least 1.2 times its
        // font. Example: a 9 pt text in a 30 pt box counted as 2 lines gives 15 pt.
        lineHeight = std::max({lineHeight, it->rectPt.height() / count, it->fontPt * 1.2});
        most = std::max(most, count);
      }
      // Example: the previous line ended at 100 pt and this one starts at 112.4 pt: \sb is
      // floor(12.4 × 20) = 248 twips; an overlap gives 0.
      const int before = std::max(0, int(std::floor((lineTop - lastBottom) * 20)));
      // The next gap counts from below this line's tallest wrapped text: lineHeight times the
      // largest line count.
      lastBottom = std::max(lastBottom, lineTop) + lineHeight * most;
      struct Stop {
        int pos;
        const char* kind;
      };
      QVector<Stop> stops;
      QVector<bool> tabbed;
      for (int i = 0; i < line.size(); ++i) {
        const KvPageItem& it = *line[i];
        const QRectF& rect = it.rectPt;
        Stop s{0, ""};
        // Right texts set a right tab at their right edge, centred ones a centre tab at their
        // middle, left ones a plain tab at their left edge, all in twips from the left margin.
        if (it.align & Qt::AlignRight)
          s = {Twips(rect.right() - left), "\\tqr"};
        else if (it.align & Qt::AlignHCenter)
          s = {Twips(rect.center().x() - left), "\\tqc"};
        else
          s = {Twips(rect.left() - left), ""};
        // A left text at the margin starts the line without a tab.
        const bool tab = !(i == 0 && *s.kind == 0 && s.pos < 20);
        tabbed.append(tab);
        // A stop at or left of the margin is not set, though its text still gets its \tab.
        if (tab && s.pos > 0) stops.append(s);
      }
      // Stops go in increasing order; two texts sharing an edge set the stop once.
      std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.pos < b.pos; });
      // A negative \sl is an exact line height in twips; \slmult0 makes it an absolute height, not
      // a multiple.
      r += "\\pard\\plain\\f0\\sb" + QByteArray::number(before) + "\\sa0\\sl-" +
           QByteArray::number(Twips(lineHeight)) + "\\slmult0";
      int lastPos = -1;
      for (const Stop& s : stops) {
        if (s.pos == lastPos) continue;
        r += s.kind;
        r += "\\tx" + QByteArray::number(s.pos);
        lastPos = s.pos;
      }
      r += ' ';
      for (int i = 0; i < line.size(); ++i) {
        const KvPageItem& it = *line[i];
        if (tabbed[i]) r += "\\tab";
        // \fs counts half-points: 9 pt gives 18, never below 2.
        r += "{\\fs" + QByteArray::number(std::max(2, int(std::lround(it.fontPt * 2))));
        if (it.bold) r += "\\b";
        // Each text in a group of its own, so its size and bold end with it.
        r += ' ' + RtfText(it.text) + '}';
      }
      r += "\\par\n";
    }
  }
  r += "}\n";
  return r;
}

// ---- Workbook ------------------------------------------------------------------------

struct Column {
  // In points: the left edge of the column's first text and the furthest right edge of the texts
  // merged into it.
  double left, right;
};

// Columns from the left edges of the detail texts, close edges (within a
// few points) taken as one; each column spans its texts.
QVector<Column> Columns(const QVector<Item>& items) {
  QVector<Item> detail;
  for (Item it : items)
    if (it->band == KvBandKind::Detail) detail.append(it);
  if (detail.isEmpty())  // no rows: the other bands' texts give the columns
    for (Item it : items)
      if (it->band != KvBandKind::PageHeader && it->band != KvBandKind::PageFooter) detail.append(it);
  std::sort(detail.begin(), detail.end(), [](Item a, Item b) { return a->rectPt.left() < b->rectPt.left(); });
  QVector<Column> columns;
  double first = 0;
  for (Item it : detail) {
    const QRectF& r = it->rectPt;
    // Lefts are compared with the column's first left, not the previous text's, so close lefts do
    // not chain into one wide column: lefts 10, 13 and 16 give columns at 10 and 16.
    if (columns.isEmpty() || r.left() - first > 4) {
      columns.append({r.left(), r.right()});
      first = r.left();
    } else {
      columns.last().right = std::max(columns.last().right, r.right());
    }
  }
  return columns;
}

// The column of a text: the one whose left edge it starts at, or whose
// right edge it ends at when aligned right (a total under its amounts),
// else the one it starts in (a title across the page starts in the first).
// Spans are no guide: one wide text (a description over the columns below
// it) would take a column over the whole width.
int ColumnOf(const QVector<Column>& columns, const KvPageItem& it) {
  const QRectF& r = it.rectPt;
  // A left edge within 4 pt of a column's left decides first.
  for (int c = 0; c < columns.size(); ++c)
    if (std::abs(r.left() - columns[c].left) <= 4) return c;
  if (it.align & Qt::AlignRight)
    for (int c = 0; c < columns.size(); ++c)
      if (std::abs(r.right() - columns[c].right) <= 4) return c;
  // Last fallback: the rightmost column whose left is at most 4 pt right of the text's left; a
  // text left of every column, or no columns at all, gives 0.
  int c = 0;
  while (c + 1 < columns.size() && columns[c + 1].left <= r.left() + 4) ++c;
  return c;
}

// A field's or a sum's value as a number or a date when it is one; the
// printed text otherwise.
kvexport::KvSheetCell CellOf(const KvPageItem& it) {
  const QVariant& v = it.value;
  if (v.isValid() && !v.isNull()) {
    KvFieldKind k = it.kind;
    // A kind neither numeric nor temporal is replaced by one read from the variant's type: integer
    // types as Integer, floating point as Money, dates, date-times and times as themselves.
    if (!IsNumericKind(k) && !IsTemporalKind(k)) {
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: k = KvFieldKind::Integer; break;
        case QMetaType::Double:
        case QMetaType::Float: k = KvFieldKind::Money; break;
        case QMetaType::QDate: k = KvFieldKind::Date; break;
        case QMetaType::QDateTime: k = KvFieldKind::DateTime; break;
        case QMetaType::QTime: k = KvFieldKind::Time; break;
        default: break;
      }
    }
    // The value is kept only if it converts for its kind: a numeric value that does not read as a
    // number, an invalid date, or any other kind falls back to the printed text as a string.
    bool ok = false;
    if (IsNumericKind(k)) {
      v.toDouble(&ok);
    } else if (k == KvFieldKind::Date) {
      ok = v.toDate().isValid();
    } else if (k == KvFieldKind::DateTime) {
      ok = v.toDateTime().isValid();
    } else if (k == KvFieldKind::Time) {
      ok = v.toTime().isValid();
    }
    if (ok) return {v, k, it.bold};
  }
  return {it.text, KvFieldKind::String, it.bold};
}

kvexport::KvSheet Sheet(const KvReportPages& pages) {
  QVector<Item> items;
  // All pages' items together, since a sheet has no pages.
  for (int p = 0; p < pages.PageCount(); ++p) items += PageItems(pages, p);
  // Stable, so each band's items keep their drawing order.
  std::stable_sort(items.begin(), items.end(), [](Item a, Item b) { return a->bandSeq < b->bandSeq; });
  const QVector<Column> columns = Columns(items);
  kvexport::KvSheet sheet;
  // At least one cell a row, so column 0 from ColumnOf is in range even without columns.
  const int count = std::max(1, int(columns.size()));
  int header = -1;  // the bandSeq of the page header written
  for (int i = 0; i < items.size();) {
    int j = i;
    QVector<Item> band;
    while (j < items.size() && items[j]->bandSeq == items[i]->bandSeq) band.append(items[j++]);
    const KvBandKind kind = items[i]->band;
    i = j;
    // Page footers never reach the sheet.
    if (kind == KvBandKind::PageFooter) continue;
    if (kind == KvBandKind::PageHeader) {
      // Each page prints its own header with a bandSeq of its own; only the first one printed is
      // written, the others are skipped.
      if (header >= 0 && header != band.first()->bandSeq) continue;
      header = band.first()->bandSeq;
    }
    for (const QVector<Item>& line : Lines(band)) {
      QVector<kvexport::KvSheetCell> row(count);
      for (Item it : line) {
        kvexport::KvSheetCell cell = CellOf(*it);
        // Header texts are bold in the sheet.
        if (kind == KvBandKind::PageHeader) cell.bold = true;
        kvexport::KvSheetCell& at = row[ColumnOf(columns, *it)];
        // An empty cell takes the item's cell; a second text in the same column joins the first,
        // after a space, as a string.
        if (at.value.isNull()) {
          at = cell;
        } else {  // two texts in one column: kept together as text
          at.value = at.value.toString() + QLatin1Char(' ') + it->text;
          at.kind = KvFieldKind::String;
        }
      }
      sheet.rows.append(row);
    }
  }
  // Widths from the room each column has on the page (about 5 points a character).
  for (int c = 0; c < columns.size(); ++c) {
    // Room is the distance to the next column's left, or for the last column its own span.
    // Example: 100 pt of room gives 100 / 5 + 1 = 21, held between 4 and 80.
    const double room = c + 1 < columns.size() ? columns[c + 1].left - columns[c].left
                                                : columns[c].right - columns[c].left;
    sheet.widths.append(std::clamp(room / 5.0 + 1, 4.0, 80.0));
  }
  return sheet;
}

}  // namespace

bool HasItems(const KvReportPages& pages) {
  // True when any page has an item, even one with empty text that PageItems would drop.
  for (const auto& page : pages.items)
    if (!page.isEmpty()) return true;
  return false;
}

bool WriteHtml(const QString& path, const KvReportPages& pages, QString* error, const QString& title) {
  // Checked first, so no file is written for pages without items; the markup is saved as UTF-8, as
  // its header declares.
  return CheckItems(pages, error) && SaveWhole(path, Markup(pages, title, false).toUtf8(), error);
}

bool WriteXhtml(const QString& path, const KvReportPages& pages, QString* error, const QString& title) {
  return CheckItems(pages, error) && SaveWhole(path, Markup(pages, title, true).toUtf8(), error);
}

bool WriteRtf(const QString& path, const KvReportPages& pages, QString* error, const QString& title) {
  return CheckItems(pages, error) && SaveWhole(path, Rtf(pages, title), error);
}

bool WriteXlsx(const QString& path, const KvReportPages& pages, QString* error) {
  if (!CheckItems(pages, error)) return false;
  // The workbook is made aside, then copied in whole.
  QSaveFile file(path);
  // The temporary folder and the workbook in it are removed when `aside` goes out of scope.
  QTemporaryDir aside;
  if (!file.open(QIODevice::WriteOnly) || !aside.isValid()) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  const QString made = aside.filePath(QStringLiteral("report.xlsx"));
  QString why;
  // `why` carries the workbook writer's reason into the message.
  if (!kvexport::WriteXlsx(Sheet(pages), made, &why)) {
    file.cancelWriting();
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), why);
    return false;
  }
  QFile in(made);
  if (!in.open(QIODevice::ReadOnly)) {
    file.cancelWriting();
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), in.errorString());
    return false;
  }
  // The workbook is read whole and written through the save file, so the path changes only on
  // commit.
  const QByteArray data = in.readAll();
  if (file.write(data) != data.size() || !file.commit()) {
    if (error) *error = Msg("unwritable").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

bool PrintPages(QPrinter& printer, const KvReportPages& pages, QString* error) {
  if (pages.PageCount() == 0) {
    if (error) *error = Msg("no_pages");
    return false;
  }
  // Full page puts the painter's origin at the paper's corner, not the printable area's, matching
  // the pictures' coordinates.
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(pages));
  // See WritePdf. A printer that keeps a resolution of its own gets images.
  printer.setResolution(pages.pictureDpi);
  int from = 1, to = pages.PageCount();
  // A page range from the dialog narrows the pages: from at least 1, to at most the page count, a
  // toPage of 0 meaning to the end. Example: a range of 2 to 99 on 5 pages prints pages 2 to 5.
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
    // The printer's resolution after setResolution decides: equal to pictureDpi gives vectors,
    // else PaintPage draws images.
    PaintPage(painter, pages, i - 1, printer.resolution());
  }
  painter.end();
  return true;
}

namespace {
AskPrinterHook& AskHook() {
  // Empty until SetAskPrinterHook sets one; while empty, AskPrinter shows the dialog.
  static AskPrinterHook hook;
  return hook;
}
}  // namespace

AskPrinterHook SetAskPrinterHook(AskPrinterHook hook) {
  // The old hook is handed back so a caller can restore it; setting an empty hook brings the
  // dialog back.
  std::swap(AskHook(), hook);
  return hook;
}

bool AskPrinter(QPrinter& printer, int pageCount, QWidget* parent) {
  // A set hook replaces the dialog wholly: it gets the printer to set up and its answer is the
  // result.
  if (AskHook()) return AskHook()(printer, pageCount, parent);
  QPrintDialog dialog(&printer, parent);
  // Pages 1 to the count, at least 1 even for a report without pages; the range option lets the
  // user pick some.
  dialog.setMinMax(1, qMax(1, pageCount));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  return dialog.exec() == QDialog::Accepted;
}

bool Print(const KvReportPages& pages, const QString& printerName, bool withDialog, QWidget* parent,
           QString* error, const QString& jobName) {
  // An empty name means the system's default printer.
  const QPrinterInfo info =
      printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
  // "No printer" when no name was given or none is installed; otherwise the named one is reported
  // missing.
  const QString missing = printerName.isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty()
                              ? Msg("no_printer")
                              : Msg("no_named_printer").arg(printerName);
  // Without a dialog a missing printer fails at once; with one the user may still choose a
  // printer.
  if (info.isNull() && !withDialog) {
    if (error) *error = missing;
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  if (!info.isNull()) printer.setPrinterName(info.printerName());
  printer.setDocName(jobName);
  // A cancelled dialog returns false with the error cleared, so callers can tell cancelling from
  // failing.
  if (withDialog && !AskPrinter(printer, pages.PageCount(), parent)) {
    if (error) error->clear();
    return false;
  }
  // The dialog may leave a printer that is not there when the user chose none.
  if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid()) {
    if (error) *error = missing;
    return false;
  }
  return PrintPages(printer, pages, error);
}

}  // namespace kvreport
