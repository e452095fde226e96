/*
 * Lays out a report's bands over its rows into one recorded picture per page, together with each
 * page's texts and items. It also supplies the element constructors and the value formatting that
 * the layout uses. Run makes two passes of a private Pass: the first has no painter and only
 * counts pages; the second paints the same layout with the page count known, so page-count
 * elements can print. Each pass checks bands and fields in prepare, then walks the rows. A group
 * breaks where a group column's value changes, and a new page starts when a band no longer fits.
 * Bands with wrapping elements grow to their measured text. Running sums reset per group level. A
 * cancelled wait or a band too tall for its page ends the run with no pages.
 */
#include "reports/kvreport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "data/client/dbclient.h"

namespace kvreport {

// Takes the first family in the fixed list that is installed, compared case-insensitively, and
// otherwise the system's general font. The choice is made once, in a function-local static, so
// fonts installed afterwards are not seen.
QString DefaultFontFamily() {
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const char* f : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC",
                          "WenQuanYi Zen Hei", "Droid Sans Fallback", "AR PL UMing CN", "Microsoft YaHei", "SimSun"})
      if (installed.contains(QLatin1String(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

// ---- Elements ---------------------------------------------------------------

namespace {
// Fills the fields every element has; the constructors below add only what their kind needs.
KvElement Make(KvElementKind kind, const QRectF& mm, Qt::Alignment align) {
  KvElement e;
  e.kind = kind;
  e.rectMm = mm;
  e.align = align;
  return e;
}
}  // namespace

KvElement Text(const QRectF& mm, const QString& text, Qt::Alignment align) {
  KvElement e = Make(KvElementKind::Text, mm, align);
  e.text = text;
  return e;
}
KvElement Field(const QRectF& mm, const QString& field, const QString& format, Qt::Alignment align) {
  KvElement e = Make(KvElementKind::Field, mm, align);
  e.field = field;
  e.format = format;
  return e;
}
KvElement Line(const QPointF& fromMm, const QPointF& toMm, double penMm) {
  // The two end points become the rect's top-left and bottom-right without normalizing, and draw
  // later draws from topLeft to bottomRight. A line going up or to the left therefore keeps its
  // direction.
  KvElement e = Make(KvElementKind::Line, QRectF(fromMm, toMm), {});
  e.penMm = penMm;
  return e;
}
KvElement Box(const QRectF& mm, double penMm) {
  KvElement e = Make(KvElementKind::Box, mm, {});
  e.penMm = penMm;
  return e;
}
KvElement Image(const QRectF& mm, const QImage& image) {
  KvElement e = Make(KvElementKind::Image, mm, {});
  e.image = image;
  return e;
}
KvElement RichText(const QRectF& mm, const QString& html) {
  KvElement e = Make(KvElementKind::RichText, mm, {});
  // The HTML stays in text; merge markers in it are filled from the row only when the element is
  // drawn.
  e.text = html;
  return e;
}
KvElement PageNumber(const QRectF& mm, Qt::Alignment align) { return Make(KvElementKind::PageNumber, mm, align); }
KvElement PageCount(const QRectF& mm, Qt::Alignment align) { return Make(KvElementKind::PageCount, mm, align); }
// The pattern takes %1 for the page and %2 for the count; an empty pattern gets a default in
// textOf.
KvElement PageNofM(const QRectF& mm, const QString& pattern, Qt::Alignment align) {
  KvElement e = Make(KvElementKind::PageNofM, mm, align);
  e.text = pattern;
  return e;
}
KvElement PrintTime(const QRectF& mm, const QString& format, Qt::Alignment align) {
  KvElement e = Make(KvElementKind::PrintTime, mm, align);
  e.format = format;
  return e;
}
// An empty overGroup sums over the whole report; otherwise the sum is zeroed at every break of
// that group.
KvElement Sum(const QRectF& mm, const QString& field, const QString& overGroup, const QString& format,
              Qt::Alignment align) {
  KvElement e = Make(KvElementKind::Sum, mm, align);
  e.field = field;
  e.sumGroup = overGroup;
  e.format = format;
  return e;
}

// ---- Formats ----------------------------------------------------------------

namespace {
// Accepts only '#', '0', ',' and '.', with at most one dot. "#,##0.00" qualifies; an empty string
// and "0.0.0" do not.
bool IsNumberPattern(const QString& f) {
  if (f.isEmpty()) return false;
  for (QChar c : f)
    if (c != QLatin1Char('#') && c != QLatin1Char('0') && c != QLatin1Char(',') && c != QLatin1Char('.')) return false;
  return f.count(QLatin1Char('.')) <= 1;
}

// Every character after the dot sets the most decimals, and each '0' among them sets one required
// decimal. A comma before the dot turns on grouping. Example with "#,##0.0#" and r = 1234.5:
// maxDec is 2 and minDec is 1, so s is "1234.50". The optional zero is chopped to give "1234.5",
// and grouping gives "1,234.5".
QString FormatNumber(double v, const QString& f) {
  const int dot = f.indexOf(QLatin1Char('.'));
  const QString frac = dot < 0 ? QString() : f.mid(dot + 1);
  const int maxDec = int(frac.size());
  const int minDec = int(frac.count(QLatin1Char('0')));
  const bool group = f.left(dot < 0 ? f.size() : dot).contains(QLatin1Char(','));
  const double r = kvmoney::RoundTo(maxDec, v);
  QString s = QString::number(std::fabs(r), 'f', maxDec);
  if (maxDec > minDec) {
    int decimals = maxDec;
    while (decimals > minDec && s.endsWith(QLatin1Char('0'))) {
      s.chop(1);
      --decimals;
    }
    // With no required decimals left, the bare dot goes too. Under "0.##", r = 3 becomes "3.00",
    // then "3.", then "3".
    if (decimals == 0 && s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (group) {
    int intEnd = s.indexOf(QLatin1Char('.'));
    if (intEnd < 0) intEnd = int(s.size());
    // Commas go every three digits leftwards from the dot; i > 0 keeps a comma off the front. The
    // sign is added only later, so it never affects the positions.
    for (int i = intEnd - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
  }
  // A negative value whose printed digits are all zero prints without a sign. Under "0.00", -0.001
  // gives "0.00" and not "-0.00".
  const bool zero = !s.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return r < 0 && !zero ? QLatin1Char('-') + s : s;
}
}  // namespace

// Tried in order: an empty format or a null value gets kvmoney's default text for the kind; a
// number pattern is used when the value converts to double; a format with %1 wraps the default
// text; then date, time or date-time formats by kind or variant type; else the default. A value
// that does not convert under a number pattern falls through to the later cases.
QString FormatValue(KvFieldKind kind, const QVariant& value, const QString& format) {
  if (format.isEmpty() || value.isNull()) return kvmoney::FormatForKind(kind, value);
  if (IsNumberPattern(format)) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok) return FormatNumber(v, format);
  }
  if (format.contains(QLatin1String("%1"))) return format.arg(kvmoney::FormatForKind(kind, value));
  if (kind == KvFieldKind::Date || value.typeId() == QMetaType::QDate) return value.toDate().toString(format);
  if (kind == KvFieldKind::Time || value.typeId() == QMetaType::QTime) return value.toTime().toString(format);
  if (kind == KvFieldKind::DateTime || value.typeId() == QMetaType::QDateTime)
    return value.toDateTime().toString(format);
  return kvmoney::FormatForKind(kind, value);
}

// ---- Running ----------------------------------------------------------------

namespace {
// Thrown from deep inside a pass to unwind it at once; Run catches both.
struct Cancelled {};
struct TooTall {
  QString message;
};

// Layout sizes of a rich text in points: a 72-dpi device under the document.
QPaintDevice* PointDevice() {
  // 72 dots per inch expressed as dots per metre (about 2835), so one layout unit on this device
  // is one point.
  static QImage device = [] {
    QImage im(1, 1, QImage::Format_RGB32);
    const int dpm = qRound(72 / 0.0254);
    im.setDotsPerMeterX(dpm);
    im.setDotsPerMeterY(dpm);
    return im;
  }();
  return &device;
}

QRectF ToPt(const QRectF& mm) {
  return {mm.x() * kPointsPerMm, mm.y() * kPointsPerMm, mm.width() * kPointsPerMm, mm.height() * kPointsPerMm};
}

// The least gap in milliseconds between two unforced wait ticks.
constexpr int kTickMs = 25;
}  // namespace

// Returns a reference into bands_ so the caller can add elements; a later AddBand can reallocate
// the vector and move the band.
KvBand& KvReport::AddBand(KvBandKind kind, double heightMm, const QString& groupField) {
  KvBand b;
  b.kind = kind;
  b.heightMm = heightMm;
  b.groupField = groupField;
  bands_.append(b);
  return bands_.last();
}

// SetRows and SetDataset are alternatives: each clears the other source, and ValueAt prefers a set
// dataset.
void KvReport::SetRows(const QVector<KvReportField>& fields, const QVector<QVariantList>& rows) {
  fields_ = fields;
  rows_ = rows;
  dataset_ = nullptr;
}

void KvReport::SetDataset(TdbOClientDataset* dataset) {
  fields_.clear();
  rows_.clear();
  dataset_ = dataset;
}

// A negative row or column gives a null value. This covers row -1, which run passes for an empty
// report, and column -1 for an unknown name. A column past the end of a stored row is also null.
QVariant KvReport::ValueAt(int row, int col) const {
  if (row < 0 || col < 0) return {};
  return dataset_ ? dataset_->Value(row, col) : (col < rows_[row].size() ? rows_[row][col] : QVariant());
}

// Names are looked up upper-cased in the pass's column map; an unknown name maps to -1 and so to a
// null value.
QVariant KvRow::Value(const QString& field) const {
  return report_->ValueAt(row_, columns_->value(field.toUpper(), -1));
}

// One pass over the rows. Without a painter it only counts pages; the layout
// is the same in both passes (a growing band measures its text in both), so
// the count the first pass finds is the one the second paints.
struct KvReport::Pass {
  const KvReport& r;
  QVector<KvReportField> fields;
  int rowCount = 0;
  bool paint = false;
  int pageCount = 0;  // known in the painting pass
  QDateTime printTime;
  KvReportPages* out = nullptr;

  // One entry per distinct group field, compared case-insensitively, in the order the field first
  // appears among the bands. Level 0 is the outermost, so a break at a level also breaks every
  // deeper one.
  struct Level {
    QString field;
    int col = -1;
    QVector<const KvBand*> headers, footers;
  };
  QVector<Level> levels;
  // Pointers into the report's bands_, by kind, in layout order.
  QVector<const KvBand*> titles, pageHeaders, details, summaries, pageFooters;
  QHash<QString, int> colOf;  // upper-case name -> column
  // Running sums by "group\x1ffield" (group empty: the whole report).
  QHash<QString, double> sums;

  // Page geometry in points. left and top are the margins; footerTop is where page footers start;
  // bodyBottom is the limit for body bands and equals footerTop.
  double left = 0, top = 0, bodyBottom = 0, footerTop = 0;
  int page = 0;
  double y = 0;
  QPicture picture;
  QPainter painter;
  QStringList texts;
  QVector<KvPageItem> items;
  // Counts every put across all pages, so all items from one printing of a band share one number.
  int bandSeq = -1;  // the band being printed, counted over the run
  KvBandKind bandKind = KvBandKind::Detail;

  QElapsedTimer clock;
  // Starting one gap in the past lets the first unforced tick pass at once.
  qint64 lastTick = -kTickMs;

  explicit Pass(const KvReport& report) : r(report) {}

  QVariant value(int row, int col) const { return r.ValueAt(row, col); }
  // Gives printWhen and boldWhen callbacks the row's values by field name.
  KvRow rowOf(int row) const { return KvRow(r, colOf, row); }

  // Per band (by its index in the layout): whether it grows, and for each
  // element the wrapping elements wholly above it, which push it down.
  struct Growth {
    bool grows = false;
    QVector<QVector<int>> pushedBy;
    QVector<int> topDown;  // the elements by their tops
  };
  QVector<Growth> growth;
  // The growing band measured last: per element its shift down, its height,
  // its style and, when it wraps, its lines.
  struct Slot {
    double dy = 0, height = 0, lineHeight = 0;
    bool shown = true, bold = false;
    QStringList lines;
  };
  QVector<Slot> measured;
  const KvBand* measuredBand = nullptr;
  // -2 matches no row, not even -1, so the first measure never hits the cache. The page is part of
  // the key because page-number text can wrap differently on another page.
  int measuredRow = -2, measuredPage = -1;
  double measuredHeight = 0;
  double bodyTop = 0;  // below the page's headers
  QVector<bool> newPageAt;  // per group level: a header starts a new page

  // Group and field are upper-cased and joined by the 0x1f separator. Whole-report sums have an
  // empty group, so their keys start with the separator; addSums reads the field back as section
  // 1.
  static QString SumKey(const QString& group, const QString& field) {
    return group.toUpper() + QChar(0x1f) + field.toUpper();
  }

  // Everything a run needs that can be wrong, checked before any page.
  bool prepare(QString* error) {
    // A dataset must be open; its fields and record count replace the stored rows.
    if (r.dataset_) {
      if (!r.dataset_->Active()) {
        *error = QStringLiteral("The report's dataset is not open");
        return false;
      }
      for (const TdbOField& f : r.dataset_->Fields()) fields.append({f.name, f.kind});
      rowCount = r.dataset_->RecordCount();
    } else {
      fields = r.fields_;
      rowCount = int(r.rows_.size());
    }
    // When a name repeats, its first column wins.
    for (int i = 0; i < fields.size(); ++i)
      if (!colOf.contains(fields[i].name.toUpper())) colOf.insert(fields[i].name.toUpper(), i);

    auto levelOf = [&](const QString& field) -> Level* {
      for (Level& l : levels)
        if (l.field.compare(field, Qt::CaseInsensitive) == 0) return &l;
      return nullptr;
    };
    for (const KvBand& b : r.bands_) {
      if (b.heightMm < 0) {
        *error = QStringLiteral("A band has a negative height");
        return false;
      }
      switch (b.kind) {
        case KvBandKind::Title: titles.append(&b); break;
        case KvBandKind::PageHeader: pageHeaders.append(&b); break;
        case KvBandKind::Detail: details.append(&b); break;
        case KvBandKind::Summary: summaries.append(&b); break;
        case KvBandKind::PageFooter: pageFooters.append(&b); break;
        case KvBandKind::GroupHeader:
        case KvBandKind::GroupFooter: {
          if (!colOf.contains(b.groupField.toUpper())) {
            *error = QStringLiteral("The report groups on field %1, which the data does not have").arg(b.groupField);
            return false;
          }
          // The pointer into levels is used right away, before any other append can move it.
          Level* l = levelOf(b.groupField);
          if (!l) {
            levels.append({b.groupField, colOf.value(b.groupField.toUpper()), {}, {}});
            l = &levels.last();
          }
          (b.kind == KvBandKind::GroupHeader ? l->headers : l->footers).append(&b);
          break;
        }
      }
      for (const KvElement& e : b.elements) {
        if ((e.kind == KvElementKind::Field || e.kind == KvElementKind::Sum) && !colOf.contains(e.field.toUpper())) {
          *error = QStringLiteral("The report prints field %1, which the data does not have").arg(e.field);
          return false;
        }
        // Each distinct group and field pair gets one running sum starting at 0; repeated Sum
        // elements share it.
        if (e.kind == KvElementKind::Sum) sums.insert(SumKey(e.sumGroup, e.field), 0);
      }
    }
    // Checked only after every band is classified, since a sum may name a group whose bands come
    // later in the layout.
    for (const KvBand& b : r.bands_)
      for (const KvElement& e : b.elements)
        if (e.kind == KvElementKind::Sum && !e.sumGroup.isEmpty() && !levelOf(e.sumGroup)) {
          *error = QStringLiteral("A sum is taken over group %1, which the report does not have").arg(e.sumGroup);
          return false;
        }

    // A level starts a new page when any of its header bands asks for one.
    for (const Level& l : levels) {
      bool newPage = false;
      for (const KvBand* b : l.headers) newPage = newPage || b->newPage;
      newPageAt.append(newPage);
    }
    // Growth is appended once per band in bands_ order, which is the index growthOf computes from
    // a band's address. Element k pushes element i when k wraps, its bottom is at or above i's top
    // (within 1e-6), and it starts strictly higher. A wrapping element at 0-5 mm pushes one at
    // 5-10 mm; one placed beside it does not.
    for (const KvBand& b : r.bands_) {
      Growth g;
      for (const KvElement& e : b.elements) g.grows = g.grows || Wraps(e);
      if (g.grows) {
        g.pushedBy.resize(b.elements.size());
        for (int i = 0; i < b.elements.size(); ++i) {
          const QRectF ri = b.elements[i].rectMm.normalized();
          for (int k = 0; k < b.elements.size(); ++k) {
            const QRectF rk = b.elements[k].rectMm.normalized();
            if (k != i && Wraps(b.elements[k]) && rk.bottom() <= ri.top() + 1e-6 && rk.top() < ri.top())
              g.pushedBy[i].append(k);
          }
          g.topDown.append(i);
        }
        // The stable sort keeps layout order for equal tops. Because a pusher always starts
        // strictly higher, measure sees each pusher's shift fixed before it shifts the elements
        // below.
        std::stable_sort(g.topDown.begin(), g.topDown.end(), [&](int a, int c) {
          return b.elements[a].rectMm.normalized().top() < b.elements[c].rectMm.normalized().top();
        });
      }
      growth.append(g);
    }

    const QSizeF size = r.page.PageSizePt();
    const QMarginsF m = r.page.marginsMm * kPointsPerMm;
    left = m.left();
    top = m.top();
    footerTop = size.height() - m.bottom() - height(pageFooters);
    bodyBottom = footerTop;
    // A band that cannot fit on a page would never be placed.
    double tallest = 0;
    for (const KvBand& b : r.bands_)
      if (b.kind != KvBandKind::Title && b.kind != KvBandKind::PageHeader && b.kind != KvBandKind::PageFooter)
        tallest = std::max(tallest, b.heightMm * kPointsPerMm);
    const double room = bodyBottom - top - height(pageHeaders);
    if (room <= 0 || tallest > room + 1e-6 || height(titles) > room + 1e-6) {
      *error = QStringLiteral("The report's bands do not fit on its page");
      return false;
    }
    return true;
  }

  // Only text-like kinds with the wrap flag wrap; PageCount, PageNofM, RichText, images, lines and
  // boxes never do.
  static bool Wraps(const KvElement& e) {
    return e.wrap && (e.kind == KvElementKind::Text || e.kind == KvElementKind::Field ||
                      e.kind == KvElementKind::Sum || e.kind == KvElementKind::PrintTime ||
                      e.kind == KvElementKind::PageNumber);
  }

  // Sums fixed heights in points; growth is not counted.
  static double height(const QVector<const KvBand*>& bands) {
    double h = 0;
    for (const KvBand* b : bands) h += b->heightMm * kPointsPerMm;
    return h;
  }

  // Unless forced, a tick runs at most once per kTickMs. A false from WaitTick means the user
  // cancelled, and the pass unwinds through Cancelled. Events are processed only on the
  // application's main thread.
  void tick(bool force) {
    const qint64 now = clock.elapsed();
    if (!force && now - lastTick < kTickMs) return;
    lastTick = now;
    if (!kvui::Current().WaitTick(int(qMin<qint64>(now, INT_MAX)))) throw Cancelled{};
    // Lets the wait's Cancel button be clicked.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
      QCoreApplication::processEvents();
  }

  // Page numbers start at 1 for each pass, since run resets page to 0. Titles print on page 1
  // only, above the page headers, and bodyTop records where the body then starts so run can tell
  // an empty page.
  void startPage(int row) {
    ++page;
    tick(true);
    y = top;
    if (paint) {
      picture = QPicture();
      const QSizeF size = r.page.PageSizePt();
      picture.setBoundingRect(QRect(0, 0, qCeil(size.width()), qCeil(size.height())));
      painter.begin(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(Qt::NoBrush);
      // A new painter starts with default state, so the cached font and pen are cleared to force
      // the first useFont and usePen to set them.
      fontPixels = 0;
      penWidth = -1;
      texts.clear();
      items.clear();
    }
    if (page == 1)
      for (const KvBand* b : titles) put(*b, row);
    for (const KvBand* b : pageHeaders) put(*b, row);
    bodyTop = y;
  }

  // Footers always go at footerTop, whatever y the body reached. Pages, texts and items are
  // appended together, so index i in each belongs to the same page.
  void endPage(int row) {
    y = footerTop;
    for (const KvBand* b : pageFooters) put(*b, row);
    if (paint) {
      painter.end();
      out->pages.append(picture);
      out->texts.append(texts);
      out->items.append(items);
    }
  }

  // The band must live in r.bands_; the band lists hold pointers into it, so the address gives its
  // index.
  const Growth& growthOf(const KvBand& b) const { return growth[int(&b - r.bands_.constData())]; }

  double heightOf(const KvBand& b, int row) {
    return growthOf(b).grows ? measure(b, row) : b.heightMm * kPointsPerMm;
  }

  // A band in the page's body, on a new page when it does not fit.
  void place(const KvBand& b, int row) {
    const double h = heightOf(b, row);
    // Example: at y 700 pt a band of 120 pt does not fit above 800 pt. The page ends, the next one
    // starts with its headers, and the band is measured again because the page changed. If it
    // still does not fit, TooTall reports the row counted from 1 and the height in mm to one
    // decimal.
    if (y + h > bodyBottom + 1e-6) {
      endPage(row);
      startPage(row);
      if (y + heightOf(b, row) > bodyBottom + 1e-6)
        throw TooTall{QStringLiteral("The report's bands do not fit on its page: at row %1 a band grows to %2 mm")
                          .arg(row + 1)
                          .arg(heightOf(b, row) / kPointsPerMm, 0, 'f', 1)};
    }
    put(b, row);
  }

  // Titles, page headers and page footers come straight here, without the fit check in place.
  // measure fills measured, which draw reads for each element of a growing band.
  void put(const KvBand& b, int row) {
    ++bandSeq;
    bandKind = b.kind;
    const bool grows = growthOf(b).grows;
    const double h = grows ? measure(b, row) : b.heightMm * kPointsPerMm;
    if (paint)
      for (int i = 0; i < b.elements.size(); ++i) draw(b.elements[i], row, grows ? &measured[i] : nullptr);
    y += h;
  }

  // A boldWhen callback, when set, decides for each row over the fixed bold flag.
  bool boldOf(const KvElement& e, int row) const { return e.boldWhen ? e.boldWhen(rowOf(row)) : e.bold; }

  // The size is set in pixels from the element's point size, or the report's when the element has
  // none. It is rounded and kept at least 1; an empty family means the report's.
  QFont fontOf(const KvElement& e, bool bold) const {
    QFont f(e.fontFamily.isEmpty() ? r.fontFamily : e.fontFamily);
    f.setPixelSize(std::max(1, int(std::lround(e.fontPt > 0 ? e.fontPt : r.fontPt))));
    f.setBold(bold);
    return f;
  }

  // Lines of `text` within `width` points; returns their height.
  static double Wrap(const QFont& font, const QString& text, double width, QStringList* lines, double* lineHeight) {
    QString s = text;
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(s, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double h = 0;
    *lineHeight = QFontMetricsF(font).height();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QString part = s.mid(line.textStart(), line.textLength());
      while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator)) part.chop(1);
      lines->append(part);
      h += *lineHeight;
    }
    layout.endLayout();
    return h;
  }

  // The band's height at `row` with its wrapped elements' lines; the result
  // is kept in `measured` for the drawing that follows.
  double measure(const KvBand& b, int row) {
    // place measures a band and put measures it again right after; the cache answers the second
    // call for the same band, row and page.
    if (measuredBand == &b && measuredRow == row && measuredPage == page) return measuredHeight;
    const Growth& g = growthOf(b);
    measured.resize(b.elements.size());
    QVector<double> grow(b.elements.size(), 0.0);
    for (int i = 0; i < b.elements.size(); ++i) {
      const KvElement& e = b.elements[i];
      Slot& s = measured[i];
      s = Slot();
      s.shown = !e.printWhen || e.printWhen(rowOf(row));
      s.bold = boldOf(e, row);
      s.height = e.rectMm.height() * kPointsPerMm;
      // Hidden and non-wrapping elements keep their rect's height and do not grow.
      if (!s.shown || !Wraps(e)) continue;
      KvFieldKind kind;
      QVariant v;
      const double h = Wrap(fontOf(e, s.bold), textOf(e, row, &v, &kind), e.rectMm.width() * kPointsPerMm,
                            &s.lines, &s.lineHeight);
      // Text only makes an element taller, never shorter. Example: a 20 pt rect holding three 12
      // pt lines is 36 pt tall, so it grows by 16.
      grow[i] = std::max(0.0, h - s.height);
      s.height += grow[i];
    }
    // Top to bottom: an element is pushed down by the wrapping ones above it.
    double most = 0;
    for (int i : g.topDown) {
      // An element moves down by the largest shift plus growth among its pushers, and the band
      // grows by the largest shift plus growth of any element. Example: A grows by 16, so B below
      // it moves down 16; if B grows by 10, the band grows by 26.
      for (int k : g.pushedBy[i]) measured[i].dy = std::max(measured[i].dy, measured[k].dy + grow[k]);
      most = std::max(most, measured[i].dy + grow[i]);
    }
    measuredBand = &b;
    measuredRow = row;
    measuredPage = page;
    // A page footer keeps its fixed height, since footerTop was set from fixed heights. Its
    // elements still move down by their dy.
    measuredHeight = b.heightMm * kPointsPerMm + (b.kind == KvBandKind::PageFooter ? 0 : most);
    return measuredHeight;
  }

  // A picture records every change of the painter's state: set only changes.
  int fontPixels = 0;
  bool fontBold = false;
  QString fontFamily;
  double penWidth = -1;  // 0: the text pen

  // Compares the element's own family, not the resolved one, so an empty family is cached as
  // empty.
  void useFont(const KvElement& e, bool bold) {
    const int pixels = std::max(1, int(std::lround(e.fontPt > 0 ? e.fontPt : r.fontPt)));
    if (pixels == fontPixels && bold == fontBold && e.fontFamily == fontFamily) return;
    painter.setFont(fontOf(e, bold));
    fontPixels = pixels;
    fontBold = bold;
    fontFamily = e.fontFamily;
  }

  void usePen(double width) {
    if (width == penWidth) return;
    QPen pen(Qt::black);
    pen.setWidthF(width);
    painter.setPen(pen);
    penWidth = width;
  }

  // The page's texts and items grow together. The item records the resolved font size and, for
  // wrapped text, the grown rect.
  void addItem(const KvElement& e, const QRectF& rect, const QString& text, bool bold, const QVariant& value = {},
               KvFieldKind kind = KvFieldKind::Other) {
    texts.append(text);
    KvPageItem item;
    item.band = bandKind;
    item.bandSeq = bandSeq;
    item.rectPt = rect;
    item.text = text;
    item.value = value;
    item.kind = kind;
    item.fontPt = e.fontPt > 0 ? e.fontPt : r.fontPt;
    item.bold = bold;
    item.align = e.align;
    items.append(std::move(item));
  }

  // A wrapped text is drawn line by line as measured, so that its lines do
  // not break anew when played back on another device.
  void drawText(const KvElement& e, QRectF rect, const QString& text, bool bold, const Slot* slot,
                const QVariant& value, KvFieldKind kind) {
    // Vertical alignment is applied to the whole block of measured lines. Each line then gets its
    // own rect with only the horizontal alignment. Text that does not wrap is drawn as a single
    // line with the element's full alignment.
    useFont(e, bold);
    usePen(0);
    if (slot && !slot->lines.isEmpty()) {
      rect.setHeight(slot->height);
      const double h = slot->lines.size() * slot->lineHeight;
      double top = rect.top();
      if (e.align & Qt::AlignBottom) top = rect.bottom() - h;
      else if (e.align & Qt::AlignVCenter) top += (rect.height() - h) / 2;
      const int flags = int(e.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
      for (const QString& line : slot->lines) {
        painter.drawText(QRectF(rect.left(), top, rect.width(), slot->lineHeight), flags, line);
        top += slot->lineHeight;
      }
    } else {
      painter.drawText(rect, int(e.align) | Qt::TextSingleLine, text);
    }
    addItem(e, rect, text, bold, value, kind);
  }

  // The text an element prints, with its value and kind for the items.
  QString textOf(const KvElement& e, int row, QVariant* value, KvFieldKind* kind) const {
    *kind = KvFieldKind::Other;
    switch (e.kind) {
      case KvElementKind::Text: return e.text;
      case KvElementKind::Field: {
        const int col = colOf.value(e.field.toUpper());
        const QVariant v = this->value(row, col);
        *kind = fields[col].kind;
        *value = RawValue(*kind, v);
        return FormatValue(*kind, v, e.format);
      }
      case KvElementKind::PageNumber: return QString::number(page);
      case KvElementKind::PageCount: return QString::number(pageCount);
      case KvElementKind::PageNofM:
        // An empty pattern falls back to an English default; a PrintTime with no format uses a
        // fixed year-first format.
        return (e.text.isEmpty() ? QStringLiteral("Page %1 of %2") : e.text).arg(page).arg(pageCount);
      case KvElementKind::PrintTime:
        return printTime.toString(e.format.isEmpty() ? QStringLiteral("yyyy/MM/dd hh:mm:ss") : e.format);
      case KvElementKind::Sum:
        *kind = sumKind(e);
        *value = sums.value(SumKey(e.sumGroup, e.field));
        return sumText(e);
      default: return {};
    }
  }

  // The value an export keeps beside the text: numbers as double, dates as
  // QDate/QDateTime, anything else none.
  static QVariant RawValue(KvFieldKind kind, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    if (kind == KvFieldKind::Date || v.typeId() == QMetaType::QDate) return v.toDate();
    if (kind == KvFieldKind::DateTime || v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // Numeric kinds and numeric variant types are kept as double; a value that will not convert
    // keeps none.
    if (IsNumericKind(kind) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong ||
        v.typeId() == QMetaType::Float) {
      bool ok = false;
      const double d = v.toDouble(&ok);
      return ok ? QVariant(d) : QVariant();
    }
    return {};
  }

  // Integer and floating kinds keep their own kind; a sum over any other kind is shown as Money.
  KvFieldKind sumKind(const KvElement& e) const {
    const KvFieldKind kind = fields[colOf.value(e.field.toUpper())].kind;
    return kind == KvFieldKind::Integer || IsFloatKind(kind) ? kind : KvFieldKind::Money;
  }

  QString sumText(const KvElement& e) const {
    const double s = sums.value(SumKey(e.sumGroup, e.field));
    const KvFieldKind kind = sumKind(e);
    // Integer sums are rounded to the nearest whole number before formatting, so a sum of 2.6
    // prints as 3.
    if (kind == KvFieldKind::Integer) return FormatValue(kind, QVariant(qint64(std::llround(s))), e.format);
    return FormatValue(kind, s, e.format);
  }

  // A token such as <QTY> or &lt;QTY&gt; whose name matches a data column, case-insensitively,
  // becomes that row's formatted value, HTML-escaped. A name that matches no column is taken as a
  // real tag and left alone.
  QString mergeFields(const QString& html, int row) const {
    static const QRegularExpression merge(QStringLiteral("(?:<|&lt;)([A-Za-z_][A-Za-z0-9_$]*)(?:>|&gt;)"));
    QString result;
    qsizetype from = 0;
    for (auto it = merge.globalMatch(html); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const auto col = colOf.constFind(m.captured(1).toUpper());
      if (col == colOf.cend()) continue;  // an HTML tag
      result += html.mid(from, m.capturedStart() - from);
      result += kvmoney::FormatForKind(fields[*col].kind, value(row, *col)).toHtmlEscaped();
      from = m.capturedEnd();
    }
    return result + html.mid(from);
  }

  // A measured band decides visibility from its slot; any other band asks printWhen here. The rect
  // is shifted by the left margin, the band's y and the element's push-down.
  void draw(const KvElement& e, int row, const Slot* slot) {
    if (slot ? !slot->shown : e.printWhen && !e.printWhen(rowOf(row))) return;
    const QRectF rect = ToPt(e.rectMm).translated(left, y + (slot ? slot->dy : 0));
    switch (e.kind) {
      case KvElementKind::Text:
      case KvElementKind::Field:
      case KvElementKind::PageNumber:
      case KvElementKind::PageCount:
      case KvElementKind::PageNofM:
      case KvElementKind::PrintTime:
      case KvElementKind::Sum: {
        QVariant v;
        KvFieldKind kind;
        const QString text = textOf(e, row, &v, &kind);
        drawText(e, rect, text, slot ? slot->bold : boldOf(e, row), slot, v, kind);
        break;
      }
      case KvElementKind::Line:
      case KvElementKind::Box: {
        usePen(e.penMm * kPointsPerMm);
        if (e.kind == KvElementKind::Line)
          painter.drawLine(rect.topLeft(), rect.bottomRight());
        else
          painter.drawRect(rect);
        break;
      }
      case KvElementKind::Image:
        if (!e.image.isNull()) painter.drawImage(rect, e.image);
        break;
      case KvElementKind::RichText: {
        // Laid out on the 72-dpi device, so the point-sized font and the rect's width in points
        // agree. The document does not grow the band. Afterwards the cached font and pen are
        // cleared, so the next text sets both again.
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(PointDevice());
        QFont f(r.fontFamily);
        f.setPointSizeF(e.fontPt > 0 ? e.fontPt : r.fontPt);
        doc.setDefaultFont(f);
        doc.setDocumentMargin(0);
        doc.setHtml(mergeFields(e.text, row));
        doc.setTextWidth(rect.width());
        painter.save();
        painter.translate(rect.topLeft());
        doc.drawContents(&painter, QRectF(QPointF(0, 0), rect.size()));
        painter.restore();
        fontPixels = 0;
        penWidth = -1;
        addItem(e, rect, doc.toPlainText(), slot ? slot->bold : boldOf(e, row));
        break;
      }
    }
  }

  // Each key's field comes from after the separator. A value that converts to double is added to
  // every group's sum for that field; a null or non-numeric value adds nothing.
  void addSums(int row) {
    for (auto it = sums.begin(); it != sums.end(); ++it) {
      const QString field = it.key().section(QChar(0x1f), 1);
      bool ok = false;
      const double v = value(row, colOf.value(field)).toDouble(&ok);
      if (ok) it.value() += v;
    }
  }

  // Zeroes the sums of this level and every deeper one. Whole-report keys start with the
  // separator, so they never match a level prefix and are never reset.
  void resetSums(int fromLevel) {
    for (int l = fromLevel; l < levels.size(); ++l) {
      const QString prefix = levels[l].field.toUpper() + QChar(0x1f);
      for (auto it = sums.begin(); it != sums.end(); ++it)
        if (it.key().startsWith(prefix)) it.value() = 0;
    }
  }

  void run() {
    if (!clock.isValid()) clock.start();
    for (auto it = sums.begin(); it != sums.end(); ++it) it.value() = 0;
    page = 0;
    // With no rows the first page gets row -1, so band callbacks and fields see null values.
    startPage(rowCount > 0 ? 0 : -1);
    for (int row = 0; row < rowCount; ++row) {
      // Checks for cancel once every 64 rows.
      if ((row & 63) == 0) tick(false);
      // Row 0 opens every level. Later rows break at the outermost level whose column value
      // changed, or at -1 for no break. Example: with levels REGION and CITY, a change of city
      // alone gives 1, so only CITY's footers, sums and headers are handled.
      int breakLevel = row == 0 ? 0 : -1;
      for (int l = 0; row > 0 && l < levels.size(); ++l)
        if (value(row, levels[l].col) != value(row - 1, levels[l].col)) {
          breakLevel = l;
          break;
        }
      if (breakLevel >= 0) {
        if (row > 0) {
          // Footers print innermost first and with the previous row, so they show the closing
          // group's values and its sums before those are reset.
          for (int l = int(levels.size()) - 1; l >= breakLevel; --l)
            for (const KvBand* b : levels[l].footers) place(*b, row - 1);
          // A fresh page needs no other.
          if (newPageAt.mid(breakLevel).contains(true) && y > bodyTop + 1e-6) {
            endPage(row - 1);
            startPage(row);
          }
        }
        // Reset after the footers have printed the closing totals and before the new group's
        // headers.
        resetSums(breakLevel);
        for (int l = breakLevel; l < levels.size(); ++l)
          for (const KvBand* b : levels[l].headers) place(*b, row);
      }
      // The row is added before the details print, so a Sum in a detail band shows a running total
      // that includes it.
      addSums(row);
      for (const KvBand* b : details) place(*b, row);
    }
    // last is -1 for an empty report. Group footers need a row, but summaries and the final page
    // end always print.
    const int last = rowCount - 1;
    if (rowCount > 0)
      for (int l = int(levels.size()) - 1; l >= 0; --l)
        for (const KvBand* b : levels[l].footers) place(*b, last);
    for (const KvBand* b : summaries) place(*b, last);
    endPage(last);
  }
};

// The logical vertical dpi of a fresh QPicture, the device the pages are recorded on.
int KvReportPages::PictureDpi() { return QPicture().logicalDpiY(); }

// Every packet is fetched before the report's wait begins, so the record count is complete and the
// dataset's own waits do not run inside it. Errors from prepare return before the wait opens. The
// print time is fixed once and shared by both passes.
KvRunStatus KvReport::Run(KvReportPages* out, QString* error) {
  QString ignored;
  QString& err = error ? *error : ignored;
  err.clear();
  *out = KvReportPages();
  out->pageSizePt = page.PageSizePt();
  // The dataset's own requests have waits of their own; waits do not nest.
  if (dataset_ && dataset_->Active())
    while (dataset_->HasMorePackets())
      if (!dataset_->FetchNextPacket()) break;

  Pass count(*this);
  if (!count.prepare(&err)) return KvRunStatus::Failed;
  count.printTime = printTime.isValid() ? printTime : QDateTime::currentDateTime();

  KvUi& ui = kvui::Current();
  ui.WaitBegin();
  struct End {
    KvUi& ui;
    ~End() { ui.WaitEnd(); }
  } end{ui};
  try {
    count.run();
    Pass paint(*this);
    // Builds this pass's own band lists, growth data and sums from the report.
    paint.prepare(&err);
    paint.paint = true;
    paint.pageCount = count.page;
    paint.printTime = count.printTime;
    paint.out = out;
    // Carrying the clock and last tick over keeps the ticks evenly spaced from one pass to the
    // next.
    paint.clock = count.clock;
    paint.lastTick = count.lastTick;
    paint.run();
  } catch (const Cancelled&) {
    *out = KvReportPages();
    out->pageSizePt = page.PageSizePt();
    return KvRunStatus::Cancelled;
  } catch (const TooTall& t) {
    *out = KvReportPages();
    out->pageSizePt = page.PageSizePt();
    err = t.message;
    return KvRunStatus::Failed;
  }
  return KvRunStatus::Done;
}

}  // namespace kvreport
