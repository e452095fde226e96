// A 10,000-row list report run to the archive and to PDF, against a plain
// QPainter loop drawing the same texts on the same pages (to pictures written
// to a file, and straight to a PDF).
//
//   bench_report [google benchmark options]
//
// KV_BENCH_REPORT_ROWS changes the number of rows (default 10000).
// Ends with pages per second and the report/plain ratios (aim: within 2x).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "CommonPgm/kvmoney.h"
#include "data/client/dbclient.h"
#include "reports/kvarchive.h"
#include "reports/kvreport.h"
#include "reports/kvreportout.h"
#include "shell/kvprocess.h"

using namespace kvreport;

namespace {

// A missing, non-numeric, zero or negative value falls back to 10000; for example "abc" leaves ok
// false and "-5" fails n > 0.
int Rows() {
  bool ok = false;
  const int n = qEnvironmentVariable("KV_BENCH_REPORT_ROWS").toInt(&ok);
  return ok && n > 0 ? n : 10000;
}

// A fixed time, so the report and the plain loop print the same footer text on every run.
const QDateTime kPrintTime(QDate(2024, 3, 5), QTime(14, 30));

// Built once in main before any benchmark runs. Row i has key "K" plus i padded to nine digits (42
// gives "K000000042"), amount i/3.0, and a date that repeats every 3000 days. pages is set by
// ReportToArchive and read by PlainToPictures and PrintSummary; it stays 0 if ReportToArchive
// never runs.
struct Data {
  TdbOClientDataset ds;
  QTemporaryDir dir;
  int pages = 0;
  Data() {
    QVector<QVariantList> rows;
    for (int i = 0; i < Rows(); ++i)
      rows.append({QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("货品 Item name number %1").arg(i),
                   i / 3.0, QDateTime(QDate(2020, 1, 1).addDays(i % 3000), QTime(8, 0))});
    // The column order matters: PlainPages reads the values by index 0 to 3 in this order.
    ds.LoadRows({{"KEYNO", "ftString", 12}, {"DESCRIPTION", "ftString", 40}, {"AMT", "ftbcd"}, {"DATEIN", "fttimestamp"}},
                rows);
  }
};
// Set in main before the benchmarks run, and dereferenced by every benchmark function without a
// check.
Data* g = nullptr;

// The list: column titles and a rule on every page, four fields a row, the
// total at the end, "page n of m" and the print time at the foot.
constexpr double kHeaderMm = 10, kRowMm = 5, kFooterMm = 8, kSummaryMm = 8;

// The band heights are the same constants PlainPages uses, so both sides break pages at the same
// rows. A new report is built on each call.
KvReport ListReport() {
  KvReport r;
  r.printTime = kPrintTime;
  r.AddBand(KvBandKind::PageHeader, kHeaderMm).elements = {
      Text({0, 0, 30, 6}, "Key"), Text({32, 0, 80, 6}, "Description"),
      Text({114, 0, 30, 6}, "Amount", Qt::AlignRight | Qt::AlignVCenter), Text({150, 0, 40, 6}, "Date"),
      Line({0, 8}, {190, 8})};
  r.AddBand(KvBandKind::Detail, kRowMm).elements = {
      Field({0, 0, 30, 5}, "KEYNO"), Field({32, 0, 80, 5}, "DESCRIPTION"),
      Field({114, 0, 30, 5}, "AMT", {}, Qt::AlignRight | Qt::AlignVCenter), Field({150, 0, 40, 5}, "DATEIN")};
  r.AddBand(KvBandKind::Summary, kSummaryMm).elements = {Text({0, 0, 60, 6}, "*** End of Report ***"),
                                                         Sum({114, 0, 30, 6}, "AMT")};
  r.AddBand(KvBandKind::PageFooter, kFooterMm).elements = {PrintTime({0, 0, 60, 6}), PageNofM({100, 0, 90, 6})};
  r.SetDataset(&g->ds);
  return r;
}

// A failed run only marks the benchmark as skipped. The pages are still returned, and the caller
// goes on to write them.
KvReportPages RunReport(benchmark::State& st) {
  KvReport r = ListReport();
  KvReportPages pages;
  QString error;
  if (r.Run(&pages, &error) != KvRunStatus::Done) st.SkipWithError(error.toStdString().c_str());
  return pages;
}

// The report's pages drawn by hand; `newPage` starts page n on the painter's device.
template <class NewPage>
int PlainPages(QPainter& p, double scale, NewPage newPage) {
  // The layout is computed in points from the default page setup. The caller's scale maps points
  // to device units, for example 1200/72 ≈ 16.67 for the PDF writer.
  const KvPageSetup page;
  const double mm = kPointsPerMm;
  const double left = page.marginsMm.left() * mm, top = page.marginsMm.top() * mm;
  // The lowest point the header, rows and summary may reach. The footer is drawn from here down.
  const double footerTop = page.PageSizePt().height() - (page.marginsMm.bottom() + kFooterMm) * mm;
  const int rows = g->ds.RecordCount();
  // A tolerance, so a row ending exactly at footerTop still fits despite floating-point rounding.
  const double eps = 1e-6;
  // Counted first, as the report's first pass does.
  int pageCount = 1;
  double y = top + kHeaderMm * mm;
  for (int i = 0; i < rows; ++i, y += kRowMm * mm)
    if (y + kRowMm * mm > footerTop + eps) {
      ++pageCount;
      y = top + kHeaderMm * mm;
    }
  // If the summary band does not fit after the last row, one more page is counted. It holds only
  // the header, the summary and the footer.
  if (y + kSummaryMm * mm > footerTop + eps) ++pageCount;
  QFont font(DefaultFontFamily());
  font.setPixelSize(9);
  const QString printed = kPrintTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
  const auto left1 = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
  // x, w and h are in millimetres from the left margin, while y is already in points.
  auto text = [&](double x, double y, double w, double h, Qt::Alignment a, const QString& s) {
    p.drawText(QRectF(left + x * mm, y, w * mm, h * mm), int(a) | Qt::TextSingleLine, s);
  };
  double total = 0;
  int row = 0;
  bool summary = false;
  // The second pass draws the pages. row and total carry over from page to page, and summary keeps
  // the end band from being drawn twice.
  for (int n = 1; n <= pageCount; ++n) {
    newPage(n);
    p.save();
    p.scale(scale, scale);
    p.setFont(font);
    y = top;
    text(0, y, 30, 6, left1, "Key");
    text(32, y, 80, 6, left1, "Description");
    text(114, y, 30, 6, right, "Amount");
    text(150, y, 40, 6, left1, "Date");
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * mm);
    p.setPen(pen);
    p.drawLine(QPointF(left, y + 8 * mm), QPointF(left + 190 * mm, y + 8 * mm));
    y += kHeaderMm * mm;
    // This test matches the counting pass, so each page takes exactly the rows that were counted
    // for it.
    for (; row < rows && y + kRowMm * mm <= footerTop + eps; ++row, y += kRowMm * mm) {
      const double amt = g->ds.Value(row, 2).toDouble();
      total += amt;
      text(0, y, 30, 5, left1, g->ds.Value(row, 0).toString());
      text(32, y, 80, 5, left1, g->ds.Value(row, 1).toString());
      text(114, y, 30, 5, right, kvmoney::FormatAmount(amt));
      text(150, y, 40, 5, left1, kvmoney::FormatForKind(KvFieldKind::DateTime, g->ds.Value(row, 3)));
    }
    // The summary goes on the page where the rows ran out, if there is room. Otherwise it goes on
    // the extra page counted above.
    if (row == rows && !summary && y + kSummaryMm * mm <= footerTop + eps) {
      summary = true;
      text(0, y, 60, 6, left1, "*** End of Report ***");
      text(114, y, 30, 6, right, kvmoney::FormatAmount(total));
    }
    // The footer appears on every page, with "Page n of m" built from the count made in the first
    // pass.
    text(0, footerTop, 60, 6, left1, printed);
    text(100, footerTop, 90, 6, right, QStringLiteral("Page %1 of %2").arg(n).arg(pageCount));
    p.restore();
  }
  return pageCount;
}

// The timed part covers the report run and the archive write. The page count it stores is what
// PlainToPictures checks against, which is why main registers this benchmark first.
void ReportToArchive(benchmark::State& st) {
  const QString path = g->dir.filePath("report.raf");
  for (auto _ : st) {
    const KvReportPages pages = RunReport(st);
    QString error;
    if (!WriteArchive(path, pages, &error)) st.SkipWithError(error.toStdString().c_str());
    g->pages = pages.PageCount();
  }
  st.counters["pages"] = g->pages;
}

void ReportToPdf(benchmark::State& st) {
  const QString path = g->dir.filePath("report.pdf");
  for (auto _ : st) {
    const KvReportPages pages = RunReport(st);
    QString error;
    if (!WritePdf(path, pages, &error)) st.SkipWithError(error.toStdString().c_str());
  }
}

// Each page gets its own QPicture. newPage ends the painter on the previous picture before it
// begins on the next.
void PlainToPictures(benchmark::State& st) {
  const QString path = g->dir.filePath("plain.bin");
  int count = 0;
  for (auto _ : st) {
    QVector<QPicture> pictures;
    QPainter p;
    auto newPage = [&](int) {
      if (p.isActive()) p.end();
      pictures.append(QPicture());
      p.begin(&pictures.last());
    };
    count = PlainPages(p, 1.0, newPage);
    p.end();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) st.SkipWithError("cannot write");
    for (const QPicture& pic : pictures) f.write(pic.data(), pic.size());
  }
  st.counters["pages"] = count;
  // This fails as well when ReportToArchive was filtered out, because g->pages is then still 0.
  if (count != g->pages) st.SkipWithError("the plain loop's page count differs from the report's");
}

// Zero writer margins put the page origin at the paper edge; the margins come from KvPageSetup
// instead. newPage is skipped for page 1 because the painter already begins on it.
void PlainToPdf(benchmark::State& st) {
  const QString path = g->dir.filePath("plain.pdf");
  for (auto _ : st) {
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    PlainPages(p, writer.resolution() / 72.0, [&](int n) {
      if (n > 1) writer.newPage();
    });
  }
}


void PrintSummary(const std::map<std::string, double>& t) {
  auto sec = [&](const char* name) {
    const auto it = t.find(name);
    return it == t.end() ? -1.0 : it->second;
  };
  std::printf("\nSummary (fastest repetition of each; %d rows, %d pages)\n", g->ds.RecordCount(), g->pages);
  for (auto [what, report, plain] : {std::tuple{"to the archive", "ReportToArchive", "PlainToPictures"},
                                     {"to PDF", "ReportToPdf", "PlainToPdf"}}) {
    const double r = sec(report), p = sec(plain);
    if (r <= 0 || p <= 0) continue;
    std::printf("  %-16s report %8.1f pages/s, plain loop %8.1f pages/s, ratio %5.2fx (aim under 2.0x: %s)\n", what,
                g->pages / r, g->pages / p, r / p, r / p <= 2.0 ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  // An existing platform setting is kept. Otherwise offscreen is used, so the program runs without
  // a display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<char*> args(argv, argv + argc);
  // The option is inserted right after the program name, before the user's options, so a
  // repetition count given on the command line is parsed after it.
  char reps[] = "--benchmark_repetitions=3";
  args.insert(args.begin() + 1, reps);
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  // The data is built after flag parsing and lives on main's stack for the whole run.
  Data data;
  g = &data;
  // The report first: the plain loop checks its page count against it.
  using Bench = void (*)(benchmark::State&);
  for (auto [name, f] : {std::pair<const char*, Bench>{"ReportToArchive", ReportToArchive},
                         {"PlainToPictures", PlainToPictures},
                         {"ReportToPdf", ReportToPdf},
                         {"PlainToPdf", PlainToPdf}})
    benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
  // Collects the time of each benchmark by name for the summary.
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintSummary(collector.seconds);
  benchmark::Shutdown();
  return 0;
}
