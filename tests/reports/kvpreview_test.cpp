/*
 * Tests the report preview window on two kinds of input: pages of numbered pictures built by
 * Pages(), and the shared fixture whose pages also carry items. The navigation test drives the
 * window only through its actions and GoToPage, then reads the result back through PageIndex,
 * PageText and the actions' enabled state. The zoom test measures the scroll area's paper widget
 * against the viewport. The export tests pick the output format by file suffix and recognise each
 * file by its leading bytes, its text or whether it loads as an image.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

#include <functional>

#include "report_pages_fixture.h"
#include "reports/frm_kvpreview.h"
#include "shell/kvsession.h"

namespace {

// Pages with their number written on them, A4 portrait.
kvreport::KvReportPages Pages(int count) {
  // Page size is in points; 595 × 842 is A4 portrait, which the zoom test depends on.
  kvreport::KvReportPages pages;
  pages.pageSizePt = QSizeF(595, 842);
  for (int i = 0; i < count; ++i) {
    QPicture pic;
    QPainter p(&pic);
    // Each page gets its own number, so no two pages are identical.
    p.drawText(QRectF(50, 50, 200, 20), QString::number(i + 1));
    p.end();
    pages.pages.append(pic);
  }
  return pages;
}

}  // namespace

// The window starts on the first page, so "prior" is disabled and "next" is enabled.
TEST(Preview, NavigatesThePagesAndSaysWhichPageShows) {
  // Without a session the texts are Chinese.
  Tfrm_kvpreview w(Pages(3));
  EXPECT_EQ(w.PageText(), "第 1 页, 共 3 页");
  EXPECT_FALSE(w.act_prior->isEnabled());
  EXPECT_TRUE(w.act_next->isEnabled());
  struct Step {
    QAction* action;
    int page;
  } steps[] = {{w.act_next, 1}, {w.act_last, 2}, {w.act_next, 2}, {w.act_prior, 1}, {w.act_first, 0}};
  for (const Step& s : steps) {
    s.action->trigger();
    EXPECT_EQ(w.PageIndex(), s.page) << s.action->text().toStdString();
  }
  // An index past the end is clamped to the last page, which shows as page 3 of 3; being on the
  // last page disables next and last.
  w.GoToPage(99);
  EXPECT_EQ(w.PageText(), "第 3 页, 共 3 页");
  EXPECT_FALSE(w.act_next->isEnabled());
  EXPECT_FALSE(w.act_last->isEnabled());

  // No pages at all: nothing to print or export.
  Tfrm_kvpreview empty(Pages(0));
  EXPECT_EQ(empty.PageText(), "第 0 页, 共 0 页");
  EXPECT_FALSE(empty.act_print->isEnabled());
  EXPECT_FALSE(empty.act_export->isEnabled());
}

TEST(Preview, ZoomFitsThePageWidthOrTheWholePageOrAFixedSize) {
  Tfrm_kvpreview w(Pages(2));
  w.resize(1000, 700);
  w.show();
  QScrollArea* scroll = w.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QWidget* paper = scroll->widget();
  // The room is the viewport's width with no scroll bars, which is the width the page-width zoom
  // fits into.
  const int room = scroll->maximumViewportSize().width();

  EXPECT_EQ(w.ZoomMode(), Tfrm_kvpreview::Zoom::PageWidth);
  // Page-width mode fills most of the room without going over it.
  EXPECT_GT(paper->width(), room * 3 / 4);
  EXPECT_LE(paper->width(), room);
  // Portrait A4 higher than wide: the whole page is narrower than page width.
  w.act_wholepage->trigger();
  EXPECT_LE(paper->height(), scroll->maximumViewportSize().height());
  EXPECT_LT(paper->width(), room * 3 / 4);

  w.act_100->trigger();
  EXPECT_EQ(w.ZoomPercent(), 100);
  // 100 % means one point per 1/72 inch on screen. For example, at 96 dpi the 595 pt page is about
  // 793 px wide.
  EXPECT_NEAR(paper->width(), 595 * w.logicalDpiX() / 72.0, 1.0);
  // Zooming in from 100 % steps to 125 %, and zooming out returns to 100 %.
  w.act_zoomin->trigger();
  EXPECT_EQ(w.ZoomPercent(), 125);
  w.act_zoomout->trigger();
  EXPECT_EQ(w.ZoomPercent(), 100);
  // Any percentage above the limit is clamped to 800.
  w.SetZoomPercent(100000);
  EXPECT_EQ(w.ZoomPercent(), 800);
  w.hide();
}

TEST(Preview, ExportsPdfAndOnePicturePerPage) {
  QTemporaryDir tmp;
  Tfrm_kvpreview w(Pages(2));
  QString error;
  ASSERT_TRUE(w.ExportTo(tmp.filePath("list.pdf"), &error)) << error.toStdString();
  QFile pdf(tmp.filePath("list.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");

  for (const QString suffix : {"png", "jpg", "bmp"}) {
    ASSERT_TRUE(w.ExportTo(tmp.filePath("list." + suffix), &error)) << error.toStdString();
    // Picture export writes one file per page, with _1, _2 … inserted before the suffix.
    EXPECT_FALSE(QImage(tmp.filePath("list_1." + suffix)).isNull()) << suffix.toStdString();
    EXPECT_FALSE(QImage(tmp.filePath("list_2." + suffix)).isNull()) << suffix.toStdString();
  }
  // A format of no writer is refused with a message.
  EXPECT_FALSE(w.ExportTo(tmp.filePath("list.gif"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// Export picks the writer by the suffix; the documents come from the pages'
// items, so pages without them (an older archive) are refused for those
// with a message and no file, while PDF and pictures still work.
TEST(Preview, ExportsEachOfferedFormatBySuffix) {
  QTemporaryDir tmp;
  Tfrm_kvpreview w(ReportPagesFixture(), nullptr, "用户清单");
  // Builds a predicate that is true when the file opens and begins with exactly the bytes of head.
  auto starts = [](const char* head) {
    return [head](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) && f.read(qstrlen(head)) == head;
    };
  };
  auto hasChinese = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains("张三");
  };
  auto picture = [](const QString& path) {
    // For "r.png" this checks that "r_1.png" loads as an image and that "r_2.png" exists.
    const QString first = QString(path).insert(path.lastIndexOf('.'), "_1");
    return !QImage(first).isNull() && QFile::exists(QString(path).insert(path.lastIndexOf('.'), "_2"));
  };
  const struct {
    const char* name;
    std::function<bool(const QString&)> isOfKind;
    // True for the formats written from the pages' items (HTML, XHTML, RTF, XLSX). PDF and
    // pictures come from the pictures alone.
    bool needsItems;
  } cases[] = {
      {"r.pdf", starts("%PDF-"), false},       {"r.html", hasChinese, true},
      {"r.htm", hasChinese, true},             {"r.xhtml", hasChinese, true},
      {"r.rtf", starts("{\\rtf1"), true},      {"r.xlsx", starts("PK\x03\x04"), true},
      {"r.png", picture, false},               {"r.jpg", picture, false},
      {"r.jpeg", picture, false},              {"r.BMP", picture, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tmp.filePath(c.name);
    QString error;
    ASSERT_TRUE(w.ExportTo(path, &error)) << error.toStdString();
    EXPECT_TRUE(c.isOfKind(path));

    // Only the items are cleared, so the pictures and texts stay, as in an archive written without
    // items.
    kvreport::KvReportPages old = ReportPagesFixture();
    old.items.clear();
    Tfrm_kvpreview fromArchive(old);
    const QString oldPath = tmp.filePath(QString("old_") + c.name);
    error.clear();
    // The export should succeed exactly when the format does not need items. A refusal must leave
    // a message and no file.
    EXPECT_EQ(fromArchive.ExportTo(oldPath, &error), !c.needsItems) << error.toStdString();
    if (c.needsItems) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_FALSE(QFile::exists(oldPath));
    }
  }
  // Also refused are formats with no writer and a name with no suffix at all.
  for (const char* refused : {"r.gif", "r.emf", "r.wmf", "r"}) {
    QString error;
    EXPECT_FALSE(w.ExportTo(tmp.filePath(refused), &error)) << refused;
    EXPECT_FALSE(error.isEmpty()) << refused;
  }
}
