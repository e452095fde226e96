/*
 * Tests the report engine from layout to output. Bands are laid out into pages that carry
 * pictures, per-page texts and page items, covering value formatting, group and page totals,
 * layout errors, progress with cancel, wrapping bands and per-row style. The archive tests cover
 * writing and reading back pages, the older layout without items, and refusing bad files. Output
 * tests cover PDF, images, printing, and a server dataset fetched in packets. ListReport and Rows
 * build the shared list, Play and InkPt turn a page into pixels, and Find and AllItems flatten the
 * items across pages.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <tuple>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "data/client/dbclient.h"
#include "reports/kvarchive.h"
#include "reports/kvreport.h"
#include "reports/kvreportout.h"
#include "kvsession.h"
#include "shell/kvsession.h"

using namespace kvreport;

namespace {

// A list: title, page header, a group per GRP with its sum, detail rows,
// the report's total in the summary, "page n of m" in the footer.
KvReport ListReport(bool newPagePerGroup = false) {
  KvReport r;
  // A fixed print time makes the footer's printed text predictable: "05/03/2024 14:30".
  r.printTime = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
  // The title band is 20 mm tall and, per the tests below, prints once on the first page.
  r.AddBand(KvBandKind::Title, 20).elements = {Text({0, 0, 190, 10}, QStringLiteral("用户清单 User list"))};
  r.AddBand(KvBandKind::PageHeader, 10).elements = {Text({0, 0, 40, 6}, QStringLiteral("Key")),
                                                    Line({0, 8}, {190, 8})};
  // The group header is keyed on GRP, and its "%1" format gives "Group G0" for the value G0.
  KvBand& group = r.AddBand(KvBandKind::GroupHeader, 6, QStringLiteral("GRP"));
  group.elements = {Field({0, 0, 40, 6}, QStringLiteral("GRP"), QStringLiteral("Group %1"))};
  group.newPage = newPagePerGroup;
  r.AddBand(KvBandKind::Detail, 5).elements = {Field({0, 0, 40, 5}, QStringLiteral("KEYNO")),
                                               Field({60, 0, 40, 5}, QStringLiteral("AMT"))};
  // The footer's sum is named with the group GRP, so it restarts per group. The summary's Sum has
  // no group and runs over every row.
  r.AddBand(KvBandKind::GroupFooter, 6, QStringLiteral("GRP")).elements = {
      Text({0, 0, 40, 6}, QStringLiteral("Group total")), Sum({60, 0, 40, 6}, QStringLiteral("AMT"), QStringLiteral("GRP"))};
  r.AddBand(KvBandKind::Summary, 10).elements = {Text({0, 0, 60, 6}, QStringLiteral("*** End of Report ***")),
                                                 Sum({60, 0, 40, 6}, QStringLiteral("AMT"))};
  // Page N of M needs the total page count, which the engine only knows after laying out every
  // page.
  r.AddBand(KvBandKind::PageFooter, 10).elements = {PageNofM({100, 0, 90, 6}),
                                                    PrintTime({0, 0, 60, 6}, QStringLiteral("dd/MM/yyyy hh:mm"))};
  return r;
}

// AMT is Money, so its texts are formatted as amounts, for example "1,234.50".
const QVector<KvReportField> kFields = {{"GRP", KvFieldKind::String}, {"KEYNO", KvFieldKind::String},
                                        {"AMT", KvFieldKind::Money}};

// Row i goes into group i / perGroup, with a key padded to four digits and the amount 1000.125 + i
// × 0.5. For example, i = 37 with perGroup 35 gives G1, K0037, 1018.625.
QVector<QVariantList> Rows(int n, int perGroup) {
  QVector<QVariantList> rows;
  for (int i = 0; i < n; ++i)
    rows.append({QStringLiteral("G%1").arg(i / perGroup), QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')),
                 1000.125 + i * 0.5});
  return rows;
}

// A page played back at `scale` pixels per point, on white.
QImage Play(const KvReportPages& p, int page, double scale) {
  // The image is the page's point size times scale. Scaling the painter by the same factor makes
  // the picture, drawn in points, fill it.
  QImage im((p.pageSizePt * scale).toSize(), QImage::Format_RGB32);
  im.fill(Qt::white);
  QPainter painter(&im);
  painter.scale(scale, scale);
  painter.drawPicture(0, 0, p.pages[page]);
  return im;
}

int CountOf(const KvReportPages& p, const QString& text) {
  int n = 0;
  // Only whole-text matches are counted, summed over every page.
  for (const QStringList& t : p.texts) n += int(t.count(text));
  return n;
}

// Counts waits and cancels at the tick the test names (0: never).
class WaitUi : public kvui::RecordingUi {
 public:
  // Ticks count from 1, so a cancelAt of 0 never matches.
  int begins = 0, ends = 0, ticks = 0, cancelAt = 0;
  void WaitBegin() override { ++begins; }
  void WaitEnd() override { ++ends; }
  // Returning false on the cancelAt-th tick asks the run to cancel there; every other tick
  // continues.
  bool WaitTick(int) override { return ++ticks != cancelAt; }
};

}  // namespace

TEST(KvReport, ThreePagesWithPageNofMGroupsAndTotalsAcrossPages) {
  KvReport r = ListReport();
  // 120 rows in groups of 35 give four groups (35, 35, 35, 15) and, on A4, three pages.
  const QVector<QVariantList> rows = Rows(120, 35);
  r.SetRows(kFields, rows);
  KvReportPages p;
  QString error;
  ASSERT_EQ(r.Run(&p, &error), KvRunStatus::Done) << error.toStdString();
  ASSERT_EQ(p.PageCount(), 3);
  ASSERT_EQ(p.texts.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(p.texts[i].contains(QStringLiteral("Page %1 of 3").arg(i + 1))) << i;
    EXPECT_TRUE(p.texts[i].contains(QStringLiteral("05/03/2024 14:30"))) << i;
    EXPECT_TRUE(p.texts[i].contains(QStringLiteral("Key"))) << "page header on page " << i;
  }
  EXPECT_TRUE(p.texts[0].contains(QStringLiteral("用户清单 User list")));
  EXPECT_EQ(CountOf(p, QStringLiteral("用户清单 User list")), 1) << "the title prints once";

  // Every row once, in order, across the pages.
  QStringList keys;
  // The page header's "Key" also starts with K, so it is left out of the row keys.
  for (const QStringList& t : p.texts)
    for (const QString& s : t)
      if (s.startsWith(QLatin1Char('K')) && s != QLatin1String("Key")) keys.append(s);
  ASSERT_EQ(keys.size(), rows.size());
  for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(keys[i], rows[i][1].toString());

  // Group sums restart per group; the grand total is over every row, and the
  // group that runs over a page break keeps its running sum.
  double total = 0;
  // Expected sums are recomputed from the rows: one per group, and the grand total.
  QMap<QString, double> groups;
  for (const QVariantList& row : rows) {
    total += row[2].toDouble();
    groups[row[0].toString()] += row[2].toDouble();
  }
  EXPECT_EQ(CountOf(p, QStringLiteral("Group total")), groups.size());
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
    EXPECT_EQ(CountOf(p, QStringLiteral("Group %1").arg(it.key())), 1);
    // Each group's amount text appears exactly once, so a group split over a page break has one
    // footer carrying the full sum.
    EXPECT_EQ(CountOf(p, kvmoney::FormatAmount(it.value())), 1) << it.key().toStdString();
  }
  const QStringList last = p.texts.last();
  // The grand total comes right after the end-of-report text, in the same order as the summary
  // band's elements.
  EXPECT_EQ(last.indexOf(QStringLiteral("*** End of Report ***")) + 1, last.indexOf(kvmoney::FormatAmount(total)));
  EXPECT_TRUE(last.contains(QStringLiteral("Page 3 of 3")));
}

// With no rows the run still gives one page: the title, page header, summary with a zero total and
// footer, but no group or detail band.
TEST(KvReport, NoDataGivesOneBlankPageWithTheFrameAndSummary) {
  KvReport r = ListReport();
  r.SetRows(kFields, {});
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  ASSERT_EQ(p.PageCount(), 1);
  const QStringList expected = {QStringLiteral("用户清单 User list"), QStringLiteral("Key"),
                                QStringLiteral("*** End of Report ***"), QStringLiteral("0.00"),
                                QStringLiteral("Page 1 of 1"), QStringLiteral("05/03/2024 14:30")};
  EXPECT_EQ(p.texts[0], expected) << "no group band, no detail";
}

TEST(KvReport, LandscapeAndMarginsDecideThePageBreaks) {
  KvReport r = ListReport();
  r.SetRows(kFields, Rows(120, 35));
  r.page.landscape = true;
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  // Landscape swaps A4 to 297 × 210 mm. The shorter body gives 5 pages instead of 3 for the same
  // rows.
  EXPECT_EQ(p.pageSizePt.toSize(), QSizeF(297 * kPointsPerMm, 210 * kPointsPerMm).toSize());
  EXPECT_EQ(p.PageCount(), 5);
  EXPECT_TRUE(p.texts[4].contains(QStringLiteral("Page 5 of 5")));
}

TEST(KvReport, DatasetFieldsFormatByTheirKind) {
  TdbOClientDataset ds;
  // The dataset's kinds come from its type names: ftbcd is formatted as money, ftdate as a date,
  // and ftinteger without decimals.
  ds.LoadRows({{"CODE", "ftString", 10}, {"AMT", "ftbcd"}, {"QTY", "ftfloat"}, {"N", "ftinteger"}, {"D", "ftdate"},
               {"NAME", "ftString", 20}},
              {{"A", 1234.5, 2.0, 7, QDate(2024, 1, 31), QStringLiteral("陈大文")},
               {"B", -0.004, 1.0, 8, QVariant(), QStringLiteral("Lee & Co")}});
  KvReport r;
  r.AddBand(KvBandKind::Detail, 20).elements = {
      Field({0, 0, 20, 5}, "AMT"),
      Field({20, 0, 20, 5}, "AMT", "#,##0.0##"),
      Field({40, 0, 20, 5}, "D"),
      Field({60, 0, 20, 5}, "D", "dd.MM.yy"),
      Field({80, 0, 20, 5}, "N"),
      RichText({0, 6, 100, 10}, "<p>Dear <b><NAME></b>, code &lt;CODE&gt; <i>ok</i></p>")};
  // The N sum has no format. The AMT sum uses "0.0", so 1234.5 + (−0.004) = 1234.496 prints as
  // "1234.5".
  r.AddBand(KvBandKind::Summary, 5).elements = {Sum({0, 0, 20, 5}, "N"), Sum({20, 0, 20, 5}, "AMT", {}, "0.0")};
  r.SetDataset(&ds);
  KvReportPages p;
  QString error;
  ASSERT_EQ(r.Run(&p, &error), KvRunStatus::Done) << error.toStdString();
  ASSERT_EQ(p.PageCount(), 1);
  // Row two: −0.004 prints "0.00" under the default money format but "-0.004" under "#,##0.0##".
  // An empty date prints as empty text under both formats.
  const QStringList expected = {"1,234.50", "1,234.5",   "2024/01/31", "31.01.24", "7",  "Dear 陈大文, code A ok",
                                "0.00",     "-0.004",    "",           "",         "8",  "Dear Lee & Co, code B ok",
                                "15",       "1234.5"};
  EXPECT_EQ(p.texts[0], expected);
}

TEST(KvReport, ExplicitFormats) {
  struct Case {
    KvFieldKind kind;
    QVariant value;
    QString format, expected;
  } cases[] = {
      {KvFieldKind::Money, 1234567.005, "#,##0.00", "1,234,567.01"},
      {KvFieldKind::Money, -0.001, "#,##0.00", "0.00"},
      {KvFieldKind::Money, -1234.5, "#,##0.00", "-1,234.50"},
      {KvFieldKind::Money, 2.5, "0", "3"},
      {KvFieldKind::Quantity, 3.1, "0.0###", "3.1"},
      {KvFieldKind::Quantity, 3.0, "0.##", "3"},
      {KvFieldKind::Money, 12.0, "HK$ %1", "HK$ 12.00"},
      {KvFieldKind::DateTime, QDateTime(QDate(2024, 2, 29), QTime(8, 5)), "dd/MM/yyyy hh:mm", "29/02/2024 08:05"},
      {KvFieldKind::String, "abc", "", "abc"},
      {KvFieldKind::Money, QVariant(), "#,##0.00", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatValue(c.kind, c.value, c.format), c.expected) << c.format.toStdString();
}

// Each case breaks the layout in one way. The run must fail with a message naming the cause, make
// no page, and end every wait it began.
TEST(KvReport, LayoutErrorsAreReportedBeforeAnyPage) {
  struct Case {
    const char* what;
    std::function<void(KvReport&)> change;
    QString message;
  } cases[] = {
      {"unknown field", [](KvReport& r) { r.AddBand(KvBandKind::Detail, 5).elements = {Field({}, "NOPE")}; }, "NOPE"},
      {"unknown group", [](KvReport& r) { r.AddBand(KvBandKind::GroupHeader, 5, "NOPE"); }, "NOPE"},
      {"sum over no group",
       [](KvReport& r) { r.AddBand(KvBandKind::Summary, 5).elements = {Sum({}, "AMT", "KEYNO")}; }, "KEYNO"},
      {"band taller than the page", [](KvReport& r) { r.AddBand(KvBandKind::Detail, 280); }, "do not fit"},
  };
  for (const Case& c : cases) {
    KvReport r;
    r.SetRows(kFields, Rows(3, 3));
    c.change(r);
    WaitUi ui;
    KvReportPages p;
    QString error;
    EXPECT_EQ(r.Run(&p, &error), KvRunStatus::Failed) << c.what;
    EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
    EXPECT_EQ(p.PageCount(), 0) << c.what;
    EXPECT_EQ(ui.begins, ui.ends) << c.what;
  }
  // A dataset that was never opened also fails the run.
  TdbOClientDataset closed;
  KvReport r;
  r.SetDataset(&closed);
  KvReportPages p;
  EXPECT_EQ(r.Run(&p), KvRunStatus::Failed);
}

TEST(KvReport, ProgressTicksAndACancelEndsWithNoPages) {
  KvReport r = ListReport();
  r.SetRows(kFields, Rows(120, 35));
  {
    WaitUi ui;
    KvReportPages p;
    ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
    EXPECT_EQ(ui.begins, 1);
    EXPECT_EQ(ui.ends, 1);
    // The run makes two passes (the second knows the page count), with at least one tick per page
    // in each.
    EXPECT_GE(ui.ticks, 6) << "at least one tick per page in each pass";
  }
  // Cancelling at the first tick and at a later one both return Cancelled with no pages and no
  // texts, and the single wait still ends.
  for (int at : {1, 5}) {  // at the first page, and later
    WaitUi ui;
    ui.cancelAt = at;
    KvReportPages p;
    EXPECT_EQ(r.Run(&p), KvRunStatus::Cancelled) << at;
    EXPECT_EQ(p.PageCount(), 0) << at;
    EXPECT_TRUE(p.texts.isEmpty()) << at;
    EXPECT_EQ(ui.begins, 1);
    EXPECT_EQ(ui.ends, 1);
  }
}

TEST(KvReport, DefaultFontWritesChineseAndPagesPaintIt) {
  const QString family = DefaultFontFamily();
  // The default family must cover Simplified Chinese, or Chinese texts would print without glyphs.
  EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
      << family.toStdString();
  KvReport r;
  r.AddBand(KvBandKind::Title, 20).elements = {Text({0, 0, 100, 20}, QStringLiteral("报表"))};
  // At 40 pt the glyphs give enough dark pixels inside the box to count.
  r.fontPt = 40;
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  // Played back at 2x: ink inside the text's box on the page.
  const QImage im = Play(p, 0, 2);
  int ink = 0, outside = 0;
  // The text's box in mm is shifted by the 10 mm left and top margins, with 1 mm of slack on the
  // right and bottom.
  const QRectF box = QRectF(10, 10, 100, 20).adjusted(0, 0, 1, 1);
  for (int y = 0; y < im.height(); y += 2)
    for (int x = 0; x < im.width(); x += 2)
      if (qGray(im.pixel(x, y)) < 128)
        (box.contains(QPointF(x, y) / 2 / kPointsPerMm) ? ink : outside)++;
  EXPECT_GT(ink, 100);
  EXPECT_EQ(outside, 0);
}

// ---- Page items ----------------------------------------------------------------

TEST(KvReport, PageItemsAreTheTextsWithBandPlaceAndValue) {
  KvReport r = ListReport();
  const QVector<QVariantList> rows = Rows(120, 35);
  r.SetRows(kFields, rows);
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  // There is one item list per page, and its texts must equal that page's text list in the same
  // order.
  ASSERT_EQ(p.items.size(), p.PageCount());
  const double mm = kPointsPerMm;
  int lastSeq = -1, detailRow = 0;
  QMap<int, QVector<KvPageItem>> bySeq;
  for (int page = 0; page < p.PageCount(); ++page) {
    QStringList texts;
    for (const KvPageItem& it : p.items[page]) {
      texts << it.text;
      // bandSeq numbers each printed band over the whole run, so it never decreases from one item
      // to the next, across page breaks too.
      EXPECT_GE(it.bandSeq, lastSeq) << "numbered in printing order over the run";
      lastSeq = it.bandSeq;
      bySeq[it.bandSeq] << it;
    }
    EXPECT_EQ(texts, p.texts[page]) << page;
  }
  for (const QVector<KvPageItem>& band : bySeq) {
    const KvPageItem& first = band[0];
    for (const KvPageItem& it : band) EXPECT_EQ(it.band, first.band);
    // Items are grouped by bandSeq, so each group is one printed band and shares one band kind.
    if (first.band != KvBandKind::Detail) continue;
    // A detail row: its key and amount, one printed band.
    ASSERT_EQ(band.size(), 2);
    const QVariantList& row = rows[detailRow++];
    EXPECT_EQ(band[0].text, row[1].toString());
    EXPECT_FALSE(band[0].value.isValid()) << "text keeps no value";
    // A Money item keeps its raw double next to the formatted text, so exports can write numbers.
    EXPECT_EQ(band[1].value.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(band[1].value.toDouble(), row[2].toDouble());
    EXPECT_EQ(band[1].kind, KvFieldKind::Money);
    // The amount's left edge is the 10 mm left margin plus its 60 mm offset in the band.
    EXPECT_NEAR(band[1].rectPt.x(), 70 * mm, 1e-6) << "left margin + 60 mm";
    EXPECT_NEAR(band[1].rectPt.width(), 40 * mm, 1e-6);
    EXPECT_NEAR(band[1].rectPt.height(), 5 * mm, 1e-6);
    EXPECT_EQ(band[0].rectPt.y(), band[1].rectPt.y());
  }
  EXPECT_EQ(detailRow, rows.size());

  // The first page from the top: title, page header, first group, first rows.
  const QVector<KvPageItem>& first = p.items[0];
  EXPECT_EQ(first[0].band, KvBandKind::Title);
  EXPECT_EQ(first[0].bandSeq, 0);
  EXPECT_EQ(first[1].band, KvBandKind::PageHeader);
  EXPECT_EQ(first[2].band, KvBandKind::GroupHeader);
  EXPECT_EQ(first[2].text, "Group G0");
  // The first detail's top is the 10 mm top margin + 20 mm title + 10 mm page header + 6 mm group
  // header = 46 mm.
  EXPECT_NEAR(first[3].rectPt.y(), (10 + 20 + 10 + 6) * mm, 1e-6) << "after title, page header, group header";
  // Items 3 and 4 are the first detail's key and amount. Item 5 is the next row's key, one 5 mm
  // detail band lower.
  EXPECT_NEAR(first[5].rectPt.y() - first[3].rectPt.y(), 5 * mm, 1e-6);
  // The report's total closes the last page, with its value.
  const QVector<KvPageItem>& last = p.items.last();
  double total = 0;
  for (const QVariantList& row : rows) total += row[2].toDouble();
  // The summary's valid value marks the Sum; its Text has none.
  const auto sum = std::find_if(last.begin(), last.end(), [](const KvPageItem& it) {
    return it.band == KvBandKind::Summary && it.value.isValid();
  });
  ASSERT_NE(sum, last.end());
  EXPECT_NEAR(sum->value.toDouble(), total, 1e-6);
  EXPECT_EQ(sum->text, kvmoney::FormatAmount(total));
  // A Sum is right-aligned although ListReport gives it no alignment.
  EXPECT_EQ(sum->align, Qt::AlignRight | Qt::AlignVCenter);
}

TEST(KvReport, PageItemValuesAndStyleByKind) {
  KvReport r;
  KvElement bold = Text({0, 0, 20, 5}, "Head", Qt::AlignCenter);
  bold.bold = true;
  bold.fontPt = 12;
  // Eight elements, printed for each of two rows, give 16 items. Row one is items 0–7 with bandSeq
  // 0, and row two is items 8–15 with bandSeq 1.
  r.AddBand(KvBandKind::Detail, 10).elements = {
      bold, Field({20, 0, 20, 5}, "D"), Field({40, 0, 20, 5}, "T"), Field({60, 0, 20, 5}, "N"),
      Field({80, 0, 20, 5}, "S"), Field({100, 0, 20, 5}, "O"), RichText({0, 5, 100, 5}, "<b>x</b><S>"),
      PageNumber({120, 0, 10, 5})};
  r.SetRows({{"D", KvFieldKind::Date}, {"T", KvFieldKind::DateTime}, {"N", KvFieldKind::Integer},
             {"S", KvFieldKind::String}, {"O", KvFieldKind::Other}},
            {{QDate(2024, 2, 29), QDateTime(QDate(2024, 1, 2), QTime(3, 4)), 7, "abc", 2.5},
             {QVariant(), QVariant(), QVariant(), QVariant(), "x"}});
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  ASSERT_EQ(p.items.size(), 1);
  const QVector<KvPageItem>& it = p.items[0];
  ASSERT_EQ(it.size(), 16);
  // Values by element for row one: a text keeps none, a date and a date-time keep their types, the
  // integer 7 is kept as the double 7.0, a String keeps none, Other keeps 2.5, and rich text and
  // the page number keep none.
  const QVariantList expected = {QVariant(), QDate(2024, 2, 29), QDateTime(QDate(2024, 1, 2), QTime(3, 4)),
                                 7.0,        QVariant(),         2.5,
                                 QVariant(), QVariant()};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(it[i].value, expected[i]) << i;
    EXPECT_EQ(it[i].value.typeId(), expected[i].typeId()) << i;
    // In row two all fields are empty, and "x" in the Other field also gives no value.
    EXPECT_TRUE(!it[i + 8].value.isValid()) << "empty values keep none: " << i;
    EXPECT_EQ(it[i].bandSeq, 0);
    EXPECT_EQ(it[i + 8].bandSeq, 1);
  }
  EXPECT_EQ(it[1].kind, KvFieldKind::Date);
  // The rich text's plain form is "x" followed by the S value "abc".
  EXPECT_EQ(it[6].text, "xabc") << "rich text as its plain text";
  EXPECT_EQ(it[7].text, "1");
  EXPECT_TRUE(it[0].bold);
  EXPECT_EQ(it[0].fontPt, 12);
  EXPECT_EQ(it[0].align, Qt::AlignCenter);
  EXPECT_FALSE(it[1].bold);
  // An element with no size of its own takes the report's 9 pt.
  EXPECT_EQ(it[1].fontPt, 9) << "the report's size";
}

// ---- New page per group, growing bands, per-row style ---------------------------

namespace {
// The items of every page, with their page.
struct Placed {
  int page;
  KvPageItem item;
};
// Flattens every page's items in page order, each paired with its page index.
QVector<Placed> AllItems(const KvReportPages& p) {
  QVector<Placed> all;
  for (int i = 0; i < p.items.size(); ++i)
    for (const KvPageItem& it : p.items[i]) all.append({i, it});
  return all;
}
// Returns the first item, in page order, whose text matches exactly.
std::optional<Placed> Find(const KvReportPages& p, const QString& text) {
  for (const Placed& placed : AllItems(p))
    if (placed.item.text == text) return placed;
  return std::nullopt;
}
}  // namespace

TEST(KvReport, GroupHeaderCanStartEachGroupOnANewPage) {
  // Six rows in groups G0 and G1; KEYNO is an inner group of one row each.
  struct Case {
    bool outer, inner;
    int pages;
  } cases[] = {{false, false, 1}, {true, false, 2}, {false, true, 6}, {true, true, 6}};
  const QVector<QVariantList> rows = Rows(6, 3);
  for (const Case& c : cases) {
    KvReport r = ListReport(c.outer);
    r.AddBand(KvBandKind::GroupHeader, 5, "KEYNO").newPage = c.inner;
    r.SetRows(kFields, rows);
    KvReportPages p;
    ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
    const std::string what = std::to_string(c.outer) + std::to_string(c.inner);
    ASSERT_EQ(p.PageCount(), c.pages) << what;
    EXPECT_TRUE(p.texts.last().contains(QStringLiteral("Page %1 of %1").arg(c.pages))) << what;
    // Each row on its own page when the inner group breaks; G1 on page 2 when
    // only the outer one does.
    for (int i = 0; i < rows.size(); ++i) {
      // Row i's expected page: i itself when the inner group breaks, i / 3 when only the outer one
      // does, else 0.
      const int page = c.inner ? i : c.outer ? i / 3 : 0;
      EXPECT_EQ(Find(p, rows[i][1].toString())->page, page) << what << " row " << i;
    }
    // Group totals stay with their group, the report's total is over all.
    EXPECT_EQ(Find(p, kvmoney::FormatAmount(1000.125 * 3 + 1.5))->page, c.inner ? 2 : 0) << what;
    // G1's sum adds 1.5 + 2.0 + 2.5 = 6 and lands on the last page. The grand total is 6 ×
    // 1000.125 + 7.5.
    EXPECT_EQ(Find(p, kvmoney::FormatAmount(1000.125 * 3 + 6))->page, c.pages - 1) << what;
    EXPECT_TRUE(p.texts.last().contains(kvmoney::FormatAmount(1000.125 * 6 + 7.5))) << what;
  }
  // A group that runs over pages: the next one still starts a page.
  KvReport r = ListReport(true);
  // With groups of 100, G0 runs over more than one page, and G1 must still start a fresh page
  // after K0099.
  r.SetRows(kFields, Rows(120, 100));
  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  const int g1 = Find(p, "Group G1")->page;
  EXPECT_GT(g1, Find(p, "K0099")->page);
  // Item 0 of that page is the page header's "Key", so the group header is the body's first item.
  EXPECT_EQ(p.items[g1][1].text, "Group G1") << "first in the body, below the page header";
  EXPECT_TRUE(p.texts.last().contains(QStringLiteral("Page %1 of %1").arg(p.PageCount())));
}

namespace {
// A small page (body 40 mm) with one 10 mm detail band: a wrapping NAME over
// the key (pushed down when NAME grows) and the amount beside it (not).
KvReport WrapReport(QVector<QVariantList> rows) {
  KvReport r;
  // A 100 × 60 mm page whose body is 40 mm: four 10 mm detail rows fill it exactly.
  r.page.sizeMm = {100, 60};
  KvElement name = Field({0, 0, 30, 5}, "NAME");
  // NAME wraps inside its 30 mm width. KEYNO sits right under it and moves with it, while AMT,
  // beside it at 60 mm, keeps its place.
  name.wrap = true;
  r.AddBand(KvBandKind::Detail, 10).elements = {name, Field({0, 5, 30, 5}, "KEYNO"),
                                                Field({60, 0, 20, 5}, "AMT")};
  r.SetRows({{"NAME", KvFieldKind::String}, {"KEYNO", KvFieldKind::String}, {"AMT", KvFieldKind::Money}}, rows);
  return r;
}
const QString kLong = QStringLiteral("a name long enough to take three lines or more");
const QString kChinese = QStringLiteral("一个很长很长的中文名字没有空格也要换行");
}  // namespace

TEST(KvReport, WrappingTextGrowsItsBandAndPushesWhatIsBelow) {
  KvReport r = WrapReport({{"short", "K1", 1.0}, {kLong, "K2", 2.0}, {kChinese, "K3", 3.0}, {"short", "K4", 4.0}});
  KvReportPages p;
  QString error;
  ASSERT_EQ(r.Run(&p, &error), KvRunStatus::Done) << error.toStdString();
  const double mm = kPointsPerMm;
  // Rows' tops from their amounts (never moved).
  auto top = [&](const char* amount) { return Find(p, amount)->item.rectPt.y(); };
  EXPECT_NEAR(top("2.00") - top("1.00"), 10 * mm, 1e-6) << "a short name keeps the band's height";
  for (const auto& [name, key, amount, next] :
       {std::tuple{kLong, "K2", "2.00", "3.00"}, std::tuple{kChinese, "K3", "3.00", "4.00"}}) {
    const auto item = Find(p, name);
    ASSERT_TRUE(item) << key;
    const KvPageItem& text = item->item;
    EXPECT_GT(text.rectPt.height(), 7.5 * mm) << key << ": more than one line";
    // The key below moves down by the growth; the band grows by as much.
    const double grow = text.rectPt.height() - 5 * mm;
    // The key keeps its 5 mm offset below the text's top, plus the growth.
    EXPECT_NEAR(Find(p, key)->item.rectPt.y() - text.rectPt.y(), 5 * mm + grow, 1e-6) << key;
    // The next row's distance is only compared when that row is on the same page.
    if (Find(p, next)->page == item->page)
      EXPECT_NEAR(top(next) - top(amount), 10 * mm + grow, 1e-6) << key;
  }
  // Four rows of 10 mm would fill the page; grown, the third does not fit
  // below the others and moves to the next page rather than into the margin.
  for (const Placed& placed : AllItems(p))
    EXPECT_LE(placed.item.rectPt.bottom(), 50 * mm + 1e-6) << placed.item.text.toStdString();
  ASSERT_EQ(p.PageCount(), 2);
  EXPECT_EQ(Find(p, kLong)->page, 0);
  EXPECT_EQ(Find(p, kChinese)->page, 1);
  // A row moved to a new page starts at the 10 mm top margin.
  EXPECT_NEAR(Find(p, kChinese)->item.rectPt.y(), 10 * mm, 1e-6) << "at the top of its page";

  // Played back, the lines stay within the text's width: no ink between it
  // and the amount.
  const QImage im = Play(p, 1, 4);
  int ink = 0, beside = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (qGray(im.pixel(x, y)) < 128) {
        const double xmm = x / 4.0 / mm;
        (xmm > 41 && xmm < 69 ? beside : ink)++;
      }
  EXPECT_GT(ink, 200);
  EXPECT_EQ(beside, 0);
}

TEST(KvReport, ABandGrowingTallerThanAPageFailsTheRun) {
  WaitUi ui;
  // kLong repeated eight times wraps taller than the 40 mm body, so no page break can place it.
  KvReport r = WrapReport({{"short", "K1", 1.0}, {kLong.repeated(8), "K2", 2.0}});
  KvReportPages p;
  QString error;
  EXPECT_EQ(r.Run(&p, &error), KvRunStatus::Failed);
  // The message names the row that does not fit, counted from 1.
  EXPECT_TRUE(error.contains("do not fit") && error.contains("row 2")) << error.toStdString();
  EXPECT_EQ(p.PageCount(), 0);
  EXPECT_EQ(ui.begins, ui.ends);
}

TEST(KvReport, RowsDecideBoldAndWhetherAnElementPrints) {
  KvReport r = ListReport();
  // Rows(6, 3) gives amounts 1000.125 to 1002.625, so only K0002 to K0005 reach 1001.
  r.SetRows(kFields, Rows(6, 3));
  // Amounts from 1001 bold; K0001 not printed; the group header sees its
  // first row, the footer its last.
  KvElement& amt = r.AddBand(KvBandKind::Detail, 5).elements.emplace_back(Field({0, 0, 40, 5}, "KEYNO", "[%1]"));
  // The lowercase "amt" still reaches AMT, as the expected bold rows show.
  amt.boldWhen = [](const KvRow& row) { return row.Value("amt").toDouble() >= 1001; };
  amt.printWhen = [](const KvRow& row) { return row.String("KEYNO") != "K0001"; };
  KvElement& head = r.AddBand(KvBandKind::GroupHeader, 5, "GRP").elements.emplace_back(Text({}, "head"));
  // A group header sees its group's first row. G1 starts at K0003, so its "head" is bold and G0's
  // is plain.
  head.boldWhen = [](const KvRow& row) { return row.String("KEYNO") == "K0003"; };
  KvElement& foot = r.AddBand(KvBandKind::GroupFooter, 5, "GRP").elements.emplace_back(Text({}, "foot"));
  // A group footer sees its group's last row, so only G1's footer (row index 5) prints. An unknown
  // field gives an invalid value rather than failing.
  foot.printWhen = [](const KvRow& row) { return row.Index() == 5 && !row.Value("NOPE").isValid(); };
  KvElement& none = r.AddBand(KvBandKind::PageHeader, 5).elements.emplace_back(Text({}, "has rows"));
  // The page header's row has an index of 0 or more only when rows exist. The rerun with no rows
  // below checks that the element is then left out.
  none.printWhen = [](const KvRow& row) { return row.Index() >= 0; };

  KvReportPages p;
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  QStringList bold, plain;
  for (const Placed& placed : AllItems(p)) (placed.item.bold ? bold : plain) << placed.item.text;
  // Bold in printing order: G0's K0002, then G1's header, then K0003 to K0005.
  EXPECT_EQ(bold, (QStringList{"[K0002]", "head", "[K0003]", "[K0004]", "[K0005]"}));
  EXPECT_TRUE(plain.contains("[K0000]"));
  EXPECT_FALSE(plain.contains("[K0001]"));
  EXPECT_EQ(plain.count("head"), 1);
  EXPECT_EQ(plain.count("foot"), 1);
  EXPECT_EQ(plain.count("has rows"), 1);

  r.SetRows(kFields, {});
  // The same pages object is reused and its texts are replaced, not added to.
  ASSERT_EQ(r.Run(&p), KvRunStatus::Done);
  EXPECT_FALSE(p.texts[0].contains("has rows")) << "no row without data";
}

// ---- The archive ------------------------------------------------------------

namespace {
KvReportPages ThreePages() {
  KvReport r = ListReport();
  // The added title box, rich text and page-header image put shapes and a picture on the pages, so
  // the archive has more than text to keep.
  r.AddBand(KvBandKind::Title, 30).elements = {Box({0, 0, 190, 28}, 0.5),
                                              RichText({2, 2, 150, 20}, "<b>粗体</b> and <i>italic</i>")};
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  r.AddBand(KvBandKind::PageHeader, 10).elements = {Image({150, 0, 20, 10}, logo)};
  // 110 rows still give three pages.
  r.SetRows(kFields, Rows(110, 35));
  KvReportPages p;
  EXPECT_EQ(r.Run(&p), KvRunStatus::Done);
  EXPECT_EQ(p.PageCount(), 3);
  return p;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
QString Msg(const char* key, const QString& path) {
  // The message for key in the session's language, with %1 filled by the path in native
  // separators.
  return ArchiveTexts().Get(key, SessionLanguage()).arg(QDir::toNativeSeparators(path));
}
}  // namespace

TEST(KvArchive, ThreePagesReadBackIdentical) {
  QTemporaryDir dir;
  const KvReportPages pages = ThreePages();
  const QString path = dir.filePath("job.raf");
  QString error;
  ASSERT_TRUE(WriteArchive(path, pages, &error)) << error.toStdString();
  // 0x0077 are the group and other permission bits of QFile::Permissions; none may be set.
  EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);  // the owner's only
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"job.raf"}) << "no temporary file left";
  KvReportPages back;
  ASSERT_TRUE(ReadArchive(path, &back, &error)) << error.toStdString();
  ASSERT_EQ(back.PageCount(), 3);
  EXPECT_EQ(back.pageSizePt, pages.pageSizePt);
  for (int i = 0; i < 3; ++i) {
    // The pictures' bytes come back identical, and played back they give the same pixels.
    EXPECT_EQ(QByteArray(back.pages[i].data(), back.pages[i].size()),
              QByteArray(pages.pages[i].data(), pages.pages[i].size()))
        << i;
    EXPECT_EQ(Play(back, i, 1), Play(pages, i, 1)) << i;
    // The items too, so that an archive can still be exported.
    ASSERT_EQ(back.items[i].size(), pages.items[i].size()) << i;
    for (int k = 0; k < pages.items[i].size(); ++k) {
      const KvPageItem &a = back.items[i][k], &b = pages.items[i][k];
      // Every field of every item must match, including the value's type, so a date does not come
      // back as a string.
      EXPECT_TRUE(a.band == b.band && a.bandSeq == b.bandSeq && a.rectPt == b.rectPt && a.text == b.text &&
                  a.value == b.value && a.value.typeId() == b.value.typeId() && a.kind == b.kind &&
                  a.fontPt == b.fontPt && a.bold == b.bold && a.align == b.align)
          << i << "/" << k << " " << a.text.toStdString();
    }
  }
  // Dates and bold survive as well.
  KvReport r;
  KvElement date = Field({0, 0, 30, 5}, "D");
  date.bold = true;
  r.AddBand(KvBandKind::Detail, 5).elements = {date, Field({30, 0, 30, 5}, "T")};
  r.SetRows({{"D", KvFieldKind::Date}, {"T", KvFieldKind::DateTime}},
            {{QDate(2024, 2, 29), QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58))}});
  KvReportPages dated;
  ASSERT_EQ(r.Run(&dated), KvRunStatus::Done);
  ASSERT_TRUE(WriteArchive(path, dated, &error)) << error.toStdString();
  ASSERT_TRUE(ReadArchive(path, &back, &error)) << error.toStdString();
  ASSERT_EQ(back.items.value(0).size(), 2);
  // A date and a date-time keep their types and kind through the archive, and so does a bold flag.
  EXPECT_EQ(back.items[0][0].value, QVariant(QDate(2024, 2, 29)));
  EXPECT_TRUE(back.items[0][0].bold);
  EXPECT_EQ(back.items[0][1].value, QVariant(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58))));
  EXPECT_EQ(back.items[0][1].kind, KvFieldKind::DateTime);
}

TEST(KvArchive, VersionOneFilesReadWithoutItems) {
  // The first layout: the pictures alone.
  const KvReportPages pages = ThreePages();
  // Builds a layout-1 file by hand: an 8-byte mark, version 1, page count, width and height as
  // doubles, then for each page its size, its bytes and a checksum.
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, which the checksum patching below relies on.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData("KVRAF\x1a\r\n", 8);
    out << quint32(1) << quint32(pages.PageCount()) << pages.pageSizePt.width() << pages.pageSizePt.height();
    for (const QPicture& p : pages.pages) {
      out << quint32(p.size());
      out.writeRawData(p.data(), int(p.size()));
      // A placeholder; it is overwritten below once the page's CRC is known.
      out << quint32(0);  // its checksum, set below
    }
  }
  // CRC-32 as the archive computes it (zlib's).
  auto crc = [](const QByteArray& b) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
      c ^= quint8(ch);
      // The reflected CRC-32 step, as zlib computes it, with initial and final inversion.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  // The first page record starts after 8 + 4 + 4 + 16 bytes: the mark, version, count and two
  // doubles.
  int at = 8 + 4 + 4 + 16;
  for (const QPicture& p : pages.pages) {
    const QByteArray data(p.data(), p.size());
    // Skips the size field and the picture bytes to reach that page's checksum.
    at += 4 + int(data.size());
    const quint32 c = crc(data);
    // The checksum is written most significant byte first, matching the stream's byte order.
    for (int k = 0; k < 4; ++k) bytes[at + k] = char(c >> (24 - 8 * k));
    at += 4;
  }
  // The trailing CRC covers every byte before it, including the patched page checksums.
  const quint32 all = crc(bytes);
  for (int k = 0; k < 4; ++k) bytes.append(char(all >> (24 - 8 * k)));

  QTemporaryDir dir;
  const QString path = dir.filePath("old.raf");
  WriteAll(path, bytes);
  KvReportPages back;
  QString error;
  ASSERT_TRUE(ReadArchive(path, &back, &error)) << error.toStdString();
  ASSERT_EQ(back.PageCount(), 3);
  // A layout-1 file still gives one item list per page, each empty, so documents are refused while
  // pictures play as before.
  EXPECT_EQ(back.items.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(back.items[i].isEmpty()) << i;
    EXPECT_EQ(Play(back, i, 1), Play(pages, i, 1)) << i;
  }
}

TEST(KvArchive, BadFilesAreRefusedWithTheirMessage) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.raf");
  ASSERT_TRUE(WriteArchive(good, ThreePages(), nullptr));
  const QByteArray bytes = ReadAll(good);
  QByteArray otherVersion = bytes;
  otherVersion[11] = 3;  // the version after the 8-byte mark, big-endian
  QByteArray flipped = bytes;
  // Flipping one bit in the middle leaves the length right but breaks a checksum.
  flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x40);
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // A PNG has a mark of its own, so it is read as not being an archive at all.
    QImage(4, 4, QImage::Format_RGB32).save(&b, "PNG");
  }
  struct Case {
    const char* name;
    std::optional<QByteArray> content;  // none: no file
    QString expected;                   // message key; %1 the path
    QString more;                       // what the message adds
  } cases[] = {
      {"missing", std::nullopt, "missing", {}},
      {"empty", QByteArray(), "not_archive", {}},
      {"text", QByteArray("OUTPUTPATH,JOBDATE\n"), "not_archive", {}},
      {"picture", png, "not_archive", {}},
      {"version", otherVersion, "version", "3"},
      {"cut in the mark", bytes.left(5), "truncated", {}},
      {"cut in the header", bytes.left(20), "truncated", {}},
      {"cut in a page", bytes.left(bytes.size() / 2), "truncated", {}},
      {"checksum missing", bytes.left(bytes.size() - 2), "truncated", {}},
      {"a byte changed", flipped, "damaged", {}},
      {"bytes after the end", bytes + "x", "damaged", {}},
  };
  // Each case starts from three loaded pages, to show that a refused read leaves none.
  for (const Case& c : cases) {
    const QString path = dir.filePath(QStringLiteral("%1.raf").arg(QLatin1String(c.name)));
    if (c.content) WriteAll(path, *c.content);
    KvReportPages pages = ThreePages();
    QString error;
    EXPECT_FALSE(ReadArchive(path, &pages, &error)) << c.name;
    QString expected = Msg(c.expected.toLatin1().constData(), path);
    // The version message also names the version found and the one this code writes.
    if (c.expected == "version") expected = expected.arg(c.more).arg(kArchiveVersion);
    EXPECT_EQ(error, expected) << c.name;
    EXPECT_EQ(pages.PageCount(), 0) << c.name << ": no page of a refused file";
  }
}

TEST(KvArchive, AFailedWriteLeavesNoFile) {
  QTemporaryDir dir;
  const KvReportPages pages = ThreePages();
  // The second path is the folder itself, which cannot be opened as a file.
  for (const QString& path : {dir.filePath("no/such/folder/x.raf"), dir.path()}) {
    QString error;
    EXPECT_FALSE(WriteArchive(path, pages, &error)) << path.toStdString();
    // Only the start is compared, as text after the path may vary with the cause.
    EXPECT_TRUE(error.startsWith(Msg("unwritable", path).arg(QString()))) << error.toStdString();
  }
  // Hidden files count too, so a dot-named temporary file would also be caught.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// ---- PDF, pictures, printers -------------------------------------------------

namespace {
int PdfPageCount(const QByteArray& pdf) {
  // Matches a page object but not "/Pages" or longer names.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return int(QString::fromLatin1(pdf).count(page));
}
}  // namespace

TEST(KvReportOut, PdfHasOnePagePerReportPageWithTextKeptAsText) {
  QTemporaryDir dir;
  KvReportPages pages = ThreePages();
  const QString path = dir.filePath("list.pdf");
  QString error;
  ASSERT_TRUE(WritePdf(path, pages, &error, "User list")) << error.toStdString();
  const QByteArray pdf = ReadAll(path);
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_EQ(PdfPageCount(pdf), 3);
  // Glyphs mapped back to characters: the text can be searched and copied.
  EXPECT_TRUE(pdf.contains("/ToUnicode"));
  EXPECT_TRUE(pdf.contains("<7528>") && pdf.contains("<6237>")) << "用户 in the fonts' character maps";
  // A4 portrait is 595 pt wide.
  EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595"));

  KvReport wide = ListReport();
  wide.page.landscape = true;
  wide.SetRows(kFields, {});
  // A landscape run with no rows gives one page, with the width as the MediaBox's larger side.
  ASSERT_EQ(wide.Run(&pages), KvRunStatus::Done);
  ASSERT_TRUE(WritePdf(path, pages, &error));
  const QByteArray landscape = ReadAll(path);
  EXPECT_EQ(PdfPageCount(landscape), 1);
  EXPECT_TRUE(landscape.contains("/MediaBox [0 0 842")) << "wider than tall";

  const QString nowhere = dir.filePath("none/list.pdf");
  // Writing into a folder that does not exist fails with the path in the message, and no file is
  // made.
  EXPECT_FALSE(WritePdf(nowhere, pages, &error));
  EXPECT_TRUE(error.contains(QDir::toNativeSeparators(nowhere))) << error.toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));
}

namespace {
// The box around the dark pixels, in points.
QRectF InkPt(const QImage& image, double dpi) {
  // Dark means gray below 200. The box is found in pixels and converted to points with 72/dpi; for
  // example, pixel 300 at 300 dpi is 72 pt.
  const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
  int left = g.width(), top = g.height(), right = -1, bottom = -1;
  for (int y = 0; y < g.height(); ++y) {
    const uchar* line = g.constScanLine(y);
    for (int x = 0; x < g.width(); ++x)
      if (line[x] < 200) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  const double k = 72.0 / dpi;
  // No dark pixel gives an empty rectangle, which the caller checks.
  return right < 0 ? QRectF() : QRectF(left * k, top * k, (right - left + 1) * k, (bottom - top + 1) * k);
}
}  // namespace

// A page's texts keep their size on every device: a picture plays its texts
// back at the device's resolution, which once made them grow off the page
// of a PDF (1200 dpi) and a printer.
TEST(KvReportOut, TextsKeepTheirSizeAtEveryResolution) {
  KvReport r;
  r.AddBand(KvBandKind::Title, 20).elements = {Text({0, 0, 120, 8}, "用户清单 page 1 of 1"), Line({0, 12}, {120, 12}, 0.6)};
  KvReportPages pages;
  ASSERT_EQ(r.Run(&pages), KvRunStatus::Done);
  // The reference is the picture at 72 dpi, where a pixel is a point.
  const QRectF ink = InkPt(RenderPage(pages, 0, 72), 72);
  ASSERT_FALSE(ink.isEmpty());
  // Left, right and bottom must match within 2 pt. The top is not compared.
  auto near = [&](const QRectF& other, const char* what) {
    EXPECT_NEAR(other.left(), ink.left(), 2) << what;
    EXPECT_NEAR(other.right(), ink.right(), 2) << what;
    EXPECT_NEAR(other.bottom(), ink.bottom(), 2) << what;
  };
  near(InkPt(RenderPage(pages, 0, 300), 300), "picture at 300 dpi");

  // A device of another resolution than the pictures'.
  QImage device((pages.pageSizePt * 200 / 72.0).toSize(), QImage::Format_RGB32);
  device.setDotsPerMeterX(qRound(200 / 0.0254));
  device.setDotsPerMeterY(qRound(200 / 0.0254));
  device.fill(Qt::white);
  {
    QPainter painter(&device);
    PaintPage(painter, pages, 0, 200);
  }
  near(InkPt(device, 200), "a 200 dpi device");

  // The PDF, drawn by a PDF reader.
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils, scripts/install-deps.sh) draws the PDF";
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(WritePdf(dir.filePath("t.pdf"), pages, &error)) << error.toStdString();
  QProcess draw;
  // pdftoppm draws the PDF at 144 dpi into "t.png"; -singlefile drops the page number from the
  // name.
  draw.start(pdftoppm, {"-r", "144", "-png", "-singlefile", dir.filePath("t.pdf"), dir.filePath("t")});
  ASSERT_TRUE(draw.waitForFinished(30000) && draw.exitCode() == 0) << draw.readAllStandardError().toStdString();
  near(InkPt(QImage(dir.filePath("t.png")), 144), "the PDF");
}

TEST(KvReportOut, PicturesOnePerPageInEachFormat) {
  QTemporaryDir dir;
  const KvReportPages pages = ThreePages();
  for (const char* suffix : {"png", "jpg", "bmp"}) {
    QStringList files;
    QString error;
    ASSERT_TRUE(WriteImages(dir.filePath(QStringLiteral("list.%1").arg(QLatin1String(suffix))), pages, 72, &files, &error))
        << error.toStdString();
    ASSERT_EQ(files.size(), 3) << suffix;
    EXPECT_EQ(QFileInfo(files[2]).fileName(), QStringLiteral("list_3.%1").arg(QLatin1String(suffix)));
    for (int i = 0; i < 3; ++i) {
      const QImage im(files[i]);
      // At 72 dpi a page's image has the page's point size in pixels.
      EXPECT_EQ(im.size(), pages.pageSizePt.toSize()) << suffix << i;
      // JPEG is lossy, so only PNG and BMP are compared pixel for pixel.
      if (QLatin1String(suffix) != QLatin1String("jpg"))
        EXPECT_EQ(im.convertToFormat(QImage::Format_RGB32), RenderPage(pages, i, 72)) << suffix << i;
    }
  }
  QString error;
  // An unsupported suffix fails with a message naming it.
  EXPECT_FALSE(WriteImages(dir.filePath("list.gif"), pages, 72, nullptr, &error));
  EXPECT_TRUE(error.contains("gif")) << error.toStdString();
}

TEST(KvReportOut, PrintingHonoursTheRangeAndTheDialogCanPrintToAFile) {
  QTemporaryDir dir;
  const KvReportPages pages = ThreePages();
  // The from/to pairs are one-based: 0–0 means all pages, 2–3 gives two, and 3–9 is cut at the
  // last page, leaving one.
  for (auto [from, to, expected] : {std::tuple{0, 0, 3}, {2, 3, 2}, {3, 9, 1}}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    if (from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from, to);
    }
    QString error;
    ASSERT_TRUE(PrintPages(printer, pages, &error)) << error.toStdString();
    EXPECT_EQ(PdfPageCount(ReadAll(dir.filePath("printed.pdf"))), expected) << from << "-" << to;
  }
  // Only where no printer is installed: printing without the dialog then fails with the no-printer
  // message.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    QString error;
    EXPECT_FALSE(Print(pages, {}, false, nullptr, &error));
    EXPECT_EQ(error, OutputTexts().Get("no_printer", SessionLanguage()));
  }
  // The dialog comes up even without a printer: it can print to a PDF file.
  int asked = 0;
  // The hook stands in for the print dialog and receives the page count. The first call prints to
  // a PDF file, and the second returns false as a user's cancel.
  AskPrinterHook previous = SetAskPrinterHook([&](QPrinter& printer, int pageCount, QWidget*) {
    ++asked;
    EXPECT_EQ(pageCount, pages.PageCount());
    if (asked > 1) return false;  // the user cancels
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("dialog.pdf"));
    return true;
  });
  QString error;
  // The named printer does not exist, but with the dialog asked for, printing still proceeds to
  // the file the hook chose.
  EXPECT_TRUE(Print(pages, "NoSuchPrinter", true, nullptr, &error)) << error.toStdString();
  EXPECT_EQ(PdfPageCount(ReadAll(dir.filePath("dialog.pdf"))), pages.PageCount());
  // The stale text checks that a cancel clears the error rather than leaving it.
  error = "stale";
  EXPECT_FALSE(Print(pages, "NoSuchPrinter", true, nullptr, &error));
  EXPECT_TRUE(error.isEmpty()) << "a cancelled dialog is no failure";
  EXPECT_EQ(asked, 2);
  // The previous hook is put back so that later tests get the usual dialog.
  SetAskPrinterHook(previous);
}

// ---- A dataset from the server -------------------------------------------------

TEST(KvReportServer, DatasetInPacketsPrintsEveryRow) {
  KvTestSession s;
  s.exec("create table RPT_LINES (KEYNO varchar(10) not null primary key, AMT numeric(15,2), DATEIN date)");
  // 25 rows: key L001 to L025, amount i × 100.25, and date 2024-01-31 plus i days.
  for (int i = 1; i <= 25; ++i)
    s.exec(QStringLiteral("insert into RPT_LINES values ('L%1', %2 * 100.25, dateadd(%2 day to date '2024-01-31'))")
               .arg(i, 3, 10, QChar('0'))
               .arg(i));
  TdbOClientDataset ds;
  ds.ClientConnection = s.zdm().client_connection;
  ds.SetSqlText("select KEYNO, AMT, DATEIN from RPT_LINES order by KEYNO");
  // With 10 rows per packet, the 25 rows need three packets. HasMorePackets after Open shows they
  // were not all fetched at once.
  ds.PacketSize = 10;
  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.HasMorePackets());
  KvReport r;
  r.AddBand(KvBandKind::Detail, 5).elements = {Field({0, 0, 20, 5}, "KEYNO"), Field({20, 0, 30, 5}, "AMT"),
                                               Field({50, 0, 30, 5}, "DATEIN")};
  r.AddBand(KvBandKind::Summary, 5).elements = {Sum({20, 0, 30, 5}, "AMT")};
  r.SetDataset(&ds);
  KvReportPages p;
  QString error;
  ASSERT_EQ(r.Run(&p, &error), KvRunStatus::Done) << error.toStdString();
  ASSERT_EQ(p.PageCount(), 1);
  const QStringList& t = p.texts[0];
  // Three texts per row plus the summary's sum.
  ASSERT_EQ(t.size(), 25 * 3 + 1);
  EXPECT_EQ(t.mid(0, 3), (QStringList{"L001", "100.25", "2024/02/01"}));
  // L025: 25 × 100.25 = 2,506.25, and 31 January plus 25 days is 25 February.
  EXPECT_EQ(t.mid(72, 3), (QStringList{"L025", "2,506.25", "2024/02/25"}));
  // 100.25 × (1 + … + 25) = 100.25 × 325 = 32,581.25, counting every packet's rows.
  EXPECT_EQ(t.last(), "32,581.25");
}
