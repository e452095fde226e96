#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

#include "reports/frm_kvpreview.h"
#include "shell/kvsession.h"

namespace {

// Pages with their number written on them, A4 portrait.
kvreport::KvReportPages Pages(int count) {
  kvreport::KvReportPages pages;
  pages.pageSizePt = QSizeF(595, 842);
  for (int i = 0; i < count; ++i) {
    QPicture pic;
    QPainter p(&pic);
    p.drawText(QRectF(50, 50, 200, 20), QString::number(i + 1));
    p.end();
    pages.pages.append(pic);
  }
  return pages;
}

}  // namespace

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
  const int room = scroll->maximumViewportSize().width();

  EXPECT_EQ(w.ZoomMode(), Tfrm_kvpreview::Zoom::PageWidth);
  EXPECT_GT(paper->width(), room * 3 / 4);
  EXPECT_LE(paper->width(), room);
  // Portrait A4 higher than wide: the whole page is narrower than page width.
  w.act_wholepage->trigger();
  EXPECT_LE(paper->height(), scroll->maximumViewportSize().height());
  EXPECT_LT(paper->width(), room * 3 / 4);

  w.act_100->trigger();
  EXPECT_EQ(w.ZoomPercent(), 100);
  EXPECT_NEAR(paper->width(), 595 * w.logicalDpiX() / 72.0, 1.0);
  w.act_zoomin->trigger();
  EXPECT_EQ(w.ZoomPercent(), 125);
  w.act_zoomout->trigger();
  EXPECT_EQ(w.ZoomPercent(), 100);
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
    EXPECT_FALSE(QImage(tmp.filePath("list_1." + suffix)).isNull()) << suffix.toStdString();
    EXPECT_FALSE(QImage(tmp.filePath("list_2." + suffix)).isNull()) << suffix.toStdString();
  }
  // A format of no writer is refused with a message.
  EXPECT_FALSE(w.ExportTo(tmp.filePath("list.gif"), &error));
  EXPECT_FALSE(error.isEmpty());
}
