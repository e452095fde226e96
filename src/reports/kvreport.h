#pragma once
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "CommonPgm/kvfieldkind.h"

class TdbOClientDataset;

// The report engine: a layout of bands made in code, run over rows, painted
// into one QPicture per page.
//
// Layout sizes are millimetres. Pages are painted in points (1/72 inch) from
// the page's top-left corner, with fonts sized in pixels of that unit, so a
// page plays back the same on a screen, a printer, a PDF or an image at any
// resolution (scale the painter by dpi / 72).
namespace kvreport {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// The first CJK-capable family installed (Chinese must render in every
// output), else the system's general font.
QString DefaultFontFamily();

struct KvPageSetup {
  QSizeF sizeMm{210, 297};  // portrait size; A4
  bool landscape = false;
  QMarginsF marginsMm{10, 10, 10, 10};

  QSizeF PageSizeMm() const { return landscape ? sizeMm.transposed() : sizeMm; }
  QSizeF PageSizePt() const { return PageSizeMm() * kPointsPerMm; }
};

class KvReport;

// One row as an element's condition sees it. For a group header it is the
// group's first row, for a group footer its last; without data Index() is -1
// and every value is invalid.
class KvRow {
 public:
  KvRow(const KvReport& report, const QHash<QString, int>& columns, int row)
      : report_(&report), columns_(&columns), row_(row) {}
  int Index() const { return row_; }
  // By field name in any case; invalid for a field the data does not have.
  QVariant Value(const QString& field) const;
  QString String(const QString& field) const { return Value(field).toString(); }

 private:
  const KvReport* report_;
  const QHash<QString, int>* columns_;  // upper-case name -> column
  int row_;
};

enum class KvElementKind {
  Text,        // `text` as it is
  Field,       // the row's value of `field`, formatted
  Line,        // from the rectangle's top-left to its bottom-right corner
  Box,
  Image,
  RichText,    // `text` is HTML; <FIELD> in it is replaced by the row's value
  PageNumber,
  PageCount,
  PageNofM,    // `text` is the pattern, %1 the page and %2 the count
  PrintTime,   // the run's start, `format` (default "yyyy/MM/dd hh:mm:ss")
  Sum,         // running sum of `field` over the report or over `sumGroup`'s group
};

struct KvElement {
  KvElementKind kind = KvElementKind::Text;
  QRectF rectMm;  // x from the left margin, y from the band's top
  QString text;
  QString field;
  // Numbers: "#,##0.00" style (',' separates thousands, '0' a kept decimal,
  // '#' an optional one); dates and times: a QDateTime pattern. Empty: by the
  // field's kind (kvmoney::FormatForKind).
  QString format;
  QString sumGroup;
  double fontPt = 0;  // 0: the report's font size
  QString fontFamily;  // empty: the report's font
  bool bold = false;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  double penMm = 0.2;
  QImage image;
  // Text, Field, Sum, PrintTime and PageNumber: break into lines within the
  // width (at words, else anywhere; "\n" too). The element grows downwards to
  // its lines, elements lying wholly below it move down by as much, and the
  // band grows with them (never shrinks). A page footer keeps its height.
  bool wrap = false;
  // Decide per row, when set: whether the element prints bold (instead of
  // `bold`) and whether it prints at all.
  std::function<bool(const KvRow&)> boldWhen;
  std::function<bool(const KvRow&)> printWhen;
};

KvElement Text(const QRectF& mm, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
KvElement Field(const QRectF& mm, const QString& field, const QString& format = {},
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
KvElement Line(const QPointF& fromMm, const QPointF& toMm, double penMm = 0.2);
KvElement Box(const QRectF& mm, double penMm = 0.2);
KvElement Image(const QRectF& mm, const QImage& image);
KvElement RichText(const QRectF& mm, const QString& html);
KvElement PageNumber(const QRectF& mm, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);
KvElement PageCount(const QRectF& mm, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);
KvElement PageNofM(const QRectF& mm, const QString& pattern = QStringLiteral("Page %1 of %2"),
                   Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);
KvElement PrintTime(const QRectF& mm, const QString& format = {}, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
KvElement Sum(const QRectF& mm, const QString& field, const QString& overGroup = {}, const QString& format = {},
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);

enum class KvBandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

struct KvBand {
  KvBandKind kind = KvBandKind::Detail;
  double heightMm = 5;
  QString groupField;  // group header and footer: the field whose change starts a group
  bool newPage = false;  // group header: each group but the report's first starts on a new page
  QVector<KvElement> elements;
};

struct KvReportField {
  QString name;
  KvFieldKind kind = KvFieldKind::Other;
};

// What a page shows, as data: one entry per text drawn. The exports that
// rebuild a document (HTML, RTF, workbook) read these, not the pictures.
struct KvPageItem {
  KvBandKind band = KvBandKind::Detail;
  int bandSeq = 0;  // the printed band it belongs to, counted over the run from 0
  QRectF rectPt;    // on the page, in points from its top-left corner
  QString text;     // as printed
  QVariant value;   // a field's or a sum's value (number, date...); invalid for fixed text
  KvFieldKind kind = KvFieldKind::Other;
  double fontPt = 9;
  bool bold = false;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Pages of a run or of an archive.
struct KvReportPages {
  QSizeF pageSizePt;
  QVector<QPicture> pages;
  QVector<QStringList> texts;  // per page, the texts drawn, in drawing order (empty from an archive)
  QVector<QVector<KvPageItem>> items;  // per page, as `texts` but with place and value
  // The resolution the pictures were recorded at (QPicture's, which follows
  // the screen). A picture keeps its texts' sizes in points of it and plays
  // them back at the device's resolution, so a page must be played on a
  // device of this resolution (PaintPage sees to it).
  int pictureDpi = PictureDpi();
  static int PictureDpi();
  int PageCount() const { return int(pages.size()); }
};

enum class KvRunStatus { Done, Cancelled, Failed };

class KvReport {
 public:
  KvPageSetup page;
  QString fontFamily = DefaultFontFamily();
  double fontPt = 9;
  // Fixed for "print time"; an invalid one is the run's start.
  QDateTime printTime;

  // Bands of one kind print in the order added; group headers nest in the
  // order added (outermost first). The reference holds until the next AddBand.
  KvBand& AddBand(KvBandKind kind, double heightMm, const QString& groupField = {});

  // Rows held by the report.
  void SetRows(const QVector<KvReportField>& fields, const QVector<QVariantList>& rows);
  // An open dataset, read in place; packets still on the server are fetched
  // before the run. The dataset must outlive the run.
  void SetDataset(TdbOClientDataset* dataset);

  // Two passes: the first counts the pages, the second paints them. Progress
  // goes through KvUi's WaitBegin/WaitTick/WaitEnd; a cancel there ends the
  // run with no pages. Failed: the layout does not fit the data or the page,
  // or a band grows taller than a page's body (`error` says why; no pages).
  KvRunStatus Run(KvReportPages* out, QString* error = nullptr);

 private:
  struct Pass;
  friend class KvRow;
  QVariant ValueAt(int row, int col) const;
  QVector<KvBand> bands_;
  QVector<KvReportField> fields_;
  QVector<QVariantList> rows_;
  TdbOClientDataset* dataset_ = nullptr;
};

// The text of a value: by `format` when given, else by the kind.
QString FormatValue(KvFieldKind kind, const QVariant& value, const QString& format);

}  // namespace kvreport
