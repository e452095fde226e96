#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

#include "report_pages_fixture.h"
#include "reports/kvreportout.h"
#include "shell/kvsession.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The \uN? escapes of an RTF put back as characters, for searching.
QString RtfDecoded(const QByteArray& rtf) {
  QString out = QString::fromLatin1(rtf);
  static const QRegularExpression escape(QStringLiteral(R"(\\u(-?\d+)\?)"));
  QRegularExpressionMatch m;
  while ((m = escape.match(out)).hasMatch())
    out.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(qint16(m.captured(1).toInt()))));
  return out;
}

// The first sheet's cells, a line each: reference, type ("s" text, "n"
// number), value with shared strings resolved, number format.
QString SheetCells(const QString& xlsx) {
  QProcess py;
  py.start("python3",
           {"-c",
            "import sys,zipfile,xml.etree.ElementTree as E\n"
            "z=zipfile.ZipFile(sys.argv[1]); n='{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
            "ss=[''.join(t.text or '' for t in si.iter(n+'t')) for si in "
            "E.fromstring(z.read('xl/sharedStrings.xml')).iter(n+'si')]\n"
            "st=E.fromstring(z.read('xl/styles.xml'))\n"
            "fm={f.get('numFmtId'):f.get('formatCode') for f in st.iter(n+'numFmt')}\n"
            "xf=[x.get('numFmtId') for x in st.find(n+'cellXfs')]\n"
            "for c in E.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(n+'c'):\n"
            "  v=c.find(n+'v'); v=v.text if v is not None else ''\n"
            "  t=c.get('t','n')\n"
            "  if t=='s': v=ss[int(v)]\n"
            "  sys.stdout.buffer.write(('|'.join([c.get('r'),t,v,fm.get(xf[int(c.get('s','0'))],'')])+'\\n')"
            ".encode())\n",
            xlsx});
  py.waitForFinished(20000);
  const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
  EXPECT_FALSE(out.isEmpty()) << py.readAllStandardError().toStdString();
  return out;
}

}  // namespace

// Both markups place every text of both pages with its size, weight and
// alignment, escape what the markup reserves, and declare UTF-8; XHTML is
// well-formed XML in the XHTML namespace.
TEST(ReportExport, HtmlAndXhtmlPlaceEveryTextOnItsPage) {
  QTemporaryDir dir;
  kvreport::KvReportPages pages = ReportPagesFixture();
  // A text the engine wrapped: one item three lines tall.
  kvreport::KvPageItem wrapped = pages.items[1].first();
  wrapped.rectPt = QRectF(28.35, 100, 100, 33);
  wrapped.text = "a long remark wrapped by the engine";
  pages.items[1].append(wrapped);
  QString error;
  ASSERT_TRUE(kvreport::WriteHtml(dir.filePath("r.html"), pages, &error, "Users & <rights>")) << error.toStdString();
  ASSERT_TRUE(kvreport::WriteXhtml(dir.filePath("r.xhtml"), pages, &error, "Users & <rights>"))
      << error.toStdString();

  for (const QString name : {"r.html", "r.xhtml"}) {
    SCOPED_TRACE(name.toStdString());
    const QString h = QString::fromUtf8(ReadAll(dir.filePath(name)));
    EXPECT_TRUE(h.contains(QRegularExpression("charset=\"?utf-8", QRegularExpression::CaseInsensitiveOption)));
    EXPECT_EQ(h.count("class=\"page\""), 2);
    EXPECT_TRUE(h.contains("张三"));
    EXPECT_TRUE(h.contains("公司 &lt;A&amp;B&gt;"));
    EXPECT_TRUE(h.contains("李四 &quot;quoted&quot;"));
    EXPECT_TRUE(h.contains("<title>Users &amp; &lt;rights&gt;</title>"));
    EXPECT_FALSE(h.contains("<A&B>"));
    EXPECT_TRUE(h.contains("page-break-after: always"));
  }

  // Read the XHTML back: each text's box where it was printed.
  QXmlStreamReader xml(ReadAll(dir.filePath("r.xhtml")));
  QMap<QString, QString> styleOf;
  int pageBlocks = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("html")) EXPECT_EQ(xml.namespaceUri(), QLatin1String("http://www.w3.org/1999/xhtml"));
    const QString cls = xml.attributes().value("class").toString();
    if (cls == "page") ++pageBlocks;
    if (cls == "t") {
      const QString style = xml.attributes().value("style").toString();
      styleOf[xml.readElementText()] = style;
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
  EXPECT_EQ(pageBlocks, 2);
  ASSERT_TRUE(styleOf.contains("1,234.50"));
  EXPECT_TRUE(styleOf["1,234.50"].contains("left: 300.00pt; top: 64.00pt; width: 80.00pt"));
  EXPECT_TRUE(styleOf["1,234.50"].contains("justify-content: flex-end"));
  EXPECT_FALSE(styleOf["1,234.50"].contains("bold"));
  EXPECT_TRUE(styleOf["1,334.25"].contains("font-weight: bold"));
  EXPECT_TRUE(styleOf["公司 <A&B>"].contains("font-size: 12.00pt"));
  EXPECT_TRUE(styleOf["公司 <A&B>"].contains("justify-content: center"));
  EXPECT_TRUE(styleOf[wrapped.text].contains("white-space: pre-wrap"));
  EXPECT_FALSE(styleOf["公司 <A&B>"].contains("pre-wrap"));
}

// RTF: plain ASCII with Chinese as \u escapes, the RTF specials escaped
// (braces stay balanced), one \page per page break, and a row's texts in one
// paragraph placed by tabs — a right tab at the amount's right edge.
TEST(ReportExport, RtfKeepsChineseLinesAndPages) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(kvreport::WriteRtf(dir.filePath("r.rtf"), ReportPagesFixture(), &error)) << error.toStdString();
  const QByteArray rtf = ReadAll(dir.filePath("r.rtf"));
  ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
  for (const char c : rtf) ASSERT_GE(c, 0) << "a byte outside ASCII";

  EXPECT_EQ(rtf.count("\\u24352?\\u19977?"), 1);  // 张三
  const QString text = RtfDecoded(rtf);
  for (const char* name : {"张三", "李四", "公司 <A&B>", "合计"}) EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
  EXPECT_TRUE(text.contains("王五 a\\{b\\}\\\\c"));
  int depth = 0;
  for (int i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') ++i;  // an escaped character or a control word's first letter
    else if (rtf[i] == '{') ++depth;
    else if (rtf[i] == '}') ASSERT_GE(--depth, 0);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(QString::fromLatin1(rtf).count(QRegularExpression(R"(\\page(?![a-z]))")) + 1, 2);

  // Left margin at the leftmost text (28pt): the amount's right edge at 380pt is a right tab at 352pt.
  const QStringList paragraphs = text.split(QRegularExpression(R"(\\par(?![a-z]))"));
  const auto row = std::find_if(paragraphs.begin(), paragraphs.end(), [](const QString& p) { return p.contains("张三"); });
  ASSERT_NE(row, paragraphs.end());
  EXPECT_TRUE(row->contains("\\tqr\\tx7040"));
  EXPECT_TRUE(row->contains("1,234.50"));
  EXPECT_TRUE(row->contains("2011/01/31"));
  EXPECT_EQ(row->count("\\tab"), 2);
  const auto total = std::find_if(paragraphs.begin(), paragraphs.end(), [](const QString& p) { return p.contains("1,334.25"); });
  ASSERT_NE(total, paragraphs.end());
  EXPECT_TRUE(total->contains("\\b 1,334.25"));
}

// The workbook: the page header once (company, then the column titles), the
// three detail rows and the total as rows with amounts as numbers under the
// amount format and dates as dates; page footers and the second page's
// header left out.
TEST(ReportExport, WorkbookHasTheDetailRowsWithNumbers) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(kvreport::WriteXlsx(dir.filePath("r.xlsx"), ReportPagesFixture(), &error)) << error.toStdString();
  const QString amount = "#,##0.00;-#,##0.00";
  const QStringList expected = {
      "A1|s|公司 <A&B>|",
      "A2|s|名称|",     "B2|s|金额|",              "C2|s|日期|",
      "A3|s|张三|",     "B3|n|1234.5|" + amount,   "C3|n|40574|yyyy/mm/dd",
      "A4|s|王五 a{b}\\c|", "B4|n|100|" + amount, "C4|n|40575|yyyy/mm/dd",
      "A5|s|李四 \"quoted\"|", "B5|n|-0.25|" + amount, "C5|n|40576|yyyy/mm/dd",
      "A6|s|合计|",     "B6|n|1334.25|" + amount,
  };
  EXPECT_EQ(SheetCells(dir.filePath("r.xlsx")).toStdString(), expected.join('\n').toStdString());
}

// Every writer: nothing without items (an older archive's pages) and nothing
// in a folder that is not there, with a message each; a file already there
// stays as it was.
TEST(ReportExport, RefusesPagesWithoutItemsAndUnwritableFolders) {
  using Writer = std::function<bool(const QString&, const kvreport::KvReportPages&, QString*)>;
  const struct {
    const char* name;
    Writer write;
  } writers[] = {
      {"r.html", [](auto& p, auto& pages, auto* e) { return kvreport::WriteHtml(p, pages, e); }},
      {"r.xhtml", [](auto& p, auto& pages, auto* e) { return kvreport::WriteXhtml(p, pages, e); }},
      {"r.rtf", [](auto& p, auto& pages, auto* e) { return kvreport::WriteRtf(p, pages, e); }},
      {"r.xlsx", [](auto& p, auto& pages, auto* e) { return kvreport::WriteXlsx(p, pages, e); }},
  };
  QTemporaryDir dir;
  kvreport::KvReportPages old = ReportPagesFixture();
  old.items.clear();
  old.texts.clear();
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const QString path = dir.filePath(w.name);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("before");
    }
    QString error;
    EXPECT_FALSE(w.write(path, old, &error));
    EXPECT_EQ(error, kvreport::OutputTexts().Get("no_items", SessionLanguage()));
    EXPECT_EQ(ReadAll(path), "before");

    error.clear();
    const QString missing = dir.filePath(QString("no/such/folder/") + w.name);
    EXPECT_FALSE(w.write(missing, ReportPagesFixture(), &error));
    EXPECT_TRUE(error.contains("no/such/folder")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << "no temporary file left behind";
}

// A real run, not hand-made pages: the engine's items give the column
// titles of the page header, one row per detail with the amount as a
// number, the total, and no page footer.
TEST(ReportExport, ARunsRowsBecomeWorkbookRows) {
  using namespace kvreport;
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  KvReport r;
  KvBand& header = r.AddBand(KvBandKind::PageHeader, 8);
  header.elements << Text({0, 0, 40, 6}, "名称") << Text({60, 0, 30, 6}, "金额", right);
  KvBand& detail = r.AddBand(KvBandKind::Detail, 6);
  detail.elements << Field({0, 0, 40, 6}, "NAME") << Field({60, 0, 30, 6}, "AMT", {}, right);
  KvBand& summary = r.AddBand(KvBandKind::Summary, 6);
  summary.elements << Text({0, 0, 40, 6}, "合计") << Sum({60, 0, 30, 6}, "AMT");
  KvBand& footer = r.AddBand(KvBandKind::PageFooter, 6);
  footer.elements << PageNofM({0, 0, 90, 6});
  r.SetRows({{"NAME", KvFieldKind::String}, {"AMT", KvFieldKind::Money}},
            {{"张三", 1234.5}, {"李四", 100}, {"王五", -0.25}});
  KvReportPages pages;
  QString error;
  ASSERT_EQ(r.Run(&pages, &error), KvRunStatus::Done) << error.toStdString();

  QTemporaryDir dir;
  ASSERT_TRUE(kvreport::WriteXlsx(dir.filePath("r.xlsx"), pages, &error)) << error.toStdString();
  const QString amount = "#,##0.00;-#,##0.00";
  const QStringList expected = {
      "A1|s|名称|",     "B1|s|金额|",
      "A2|s|张三|",     "B2|n|1234.5|" + amount,
      "A3|s|李四|",     "B3|n|100|" + amount,
      "A4|s|王五|",     "B4|n|-0.25|" + amount,
      "A5|s|合计|",     "B5|n|1334.25|" + amount,
  };
  EXPECT_EQ(SheetCells(dir.filePath("r.xlsx")).toStdString(), expected.join('\n').toStdString());
}

// A wide text over the columns of the lines below it (a program's
// description over its functions) keeps to its own column; the texts below
// keep theirs instead of being joined into one cell.
TEST(ReportExport, AWideTextDoesNotSwallowTheColumnsBelowIt) {
  using namespace kvreport;
  KvReport r;
  KvBand& detail = r.AddBand(KvBandKind::Detail, 10);
  detail.elements << Field({0, 0, 20, 5}, "PGM") << Field({24, 0, 150, 5}, "DESCR")
                  << Field({24, 5, 25, 5}, "F1") << Field({50, 5, 25, 5}, "F2") << Field({76, 5, 25, 5}, "F3");
  r.SetRows({{"PGM", KvFieldKind::String}, {"DESCR", KvFieldKind::String}, {"F1", KvFieldKind::String},
             {"F2", KvFieldKind::String}, {"F3", KvFieldKind::String}},
            {{"ZCURMAS", "货币资料", "1.帮助", "2.新增", "3.修改"}});
  KvReportPages pages;
  QString error;
  ASSERT_EQ(r.Run(&pages, &error), KvRunStatus::Done) << error.toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(kvreport::WriteXlsx(dir.filePath("r.xlsx"), pages, &error)) << error.toStdString();
  const QStringList expected = {"A1|s|ZCURMAS|", "B1|s|货币资料|", "B2|s|1.帮助|", "C2|s|2.新增|", "D2|s|3.修改|"};
  EXPECT_EQ(SheetCells(dir.filePath("r.xlsx")).toStdString(), expected.join('\n').toStdString());
}
