/*
 * Tests image storage: TImageRules loads a blank or stored image, takes a picture file and saves
 * it to ML_IMAGE with its path and display size, converting BMP input to JPEG, and Tfrm_zimage is
 * the dialog over those rules in edit or view mode. Pictures are made on the fly as small solid
 * images in a temporary directory. A recording UI answers Yes to every message and keeps its text.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_image.h"
#include "admin/frm_zimage.h"
#include "admin/zimage_rules.h"
#include "kvsession.h"

namespace {

struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int) {
      shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

// A small picture file of the format given.
QString PictureFile(const QTemporaryDir& dir, const QString& name, const char* format) {
  // A tiny solid image is enough for either format; its 16x8 size is checked again after the BMP
  // round trip.
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  const QString path = dir.filePath(name);
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(image.save(path, format));
  return path;
}

}  // namespace

// A JPEG is stored as picked and comes back byte for byte; a BMP is stored
// as the JPEG it was converted to in the session's temporary folder.
TEST(ImageRules, JpegStoredAsIsAndBmpConvertedToJpeg) {
  KvTestSession s;
  QTemporaryDir dir;
  const QString jpeg = PictureFile(dir, "photo.jpg", "JPEG");
  const QString bmp = PictureFile(dir, "scan.bmp", "BMP");
  TImageRules rules(KvContext::Framework());

  // An empty ID gives a new image with a fresh ID, which Save later returns.
  TImageRules::Image image = rules.Load("");
  ASSERT_FALSE(image.id.isEmpty());
  rules.TakeFile(image, jpeg);
  image.width = 120;
  image.height = 300;
  EXPECT_EQ(rules.Save(image), image.id);
  QFile original(jpeg);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const TImageRules::Image back = rules.Load(image.id);
  // The stored bytes are compared with the file itself, showing the JPEG was not encoded again.
  EXPECT_EQ(back.picture, original.readAll());
  EXPECT_EQ(back.path, jpeg);
  EXPECT_EQ(back.width, 120);
  EXPECT_EQ(back.height, 300);
  EXPECT_EQ(s.scalar("select FIRSTSTAFF from ML_IMAGE where IMAGEID='" + image.id + "'").toString(), "SUPERVISOR");

  rules.TakeFile(image, bmp);
  EXPECT_EQ(rules.Save(image), image.id);
  // The BMP is first written as JPEG under a fixed name in the report temp folder, and those bytes
  // are stored while the path still names the BMP.
  const QString converted = QDir(s.global().RptTempPath()).filePath("bmp2jpg.jpg");
  EXPECT_TRUE(QFileInfo::exists(converted));
  const TImageRules::Image again = rules.Load(image.id);
  EXPECT_EQ(again.path, bmp);
  EXPECT_TRUE(again.picture.startsWith("\xFF\xD8"));
  const QImage decoded = zsub::ImageFromJpeg(again.picture);
  EXPECT_EQ(decoded.size(), QSize(16, 8));
  // Saving under the same ID replaces the row rather than adding one.
  EXPECT_EQ(s.scalar("select count(*) from ML_IMAGE").toInt(), 1);
}

TEST(ImageRules, NoPathRemovesTheImageAndARefusedWriteKeepsIt) {
  KvTestSession s;
  Ui ui;
  QTemporaryDir dir;
  TImageRules rules(KvContext::Framework());
  TImageRules::Image image = rules.Load("");
  rules.TakeFile(image, PictureFile(dir, "a.jpg", "JPEG"));
  ASSERT_EQ(rules.Save(image), image.id);

  // A description longer than the column is refused: the delete before it is undone.
  TImageRules::Image tooLong = image;
  // One character past the column width. Save deletes the old row before writing, so the refusal
  // must undo that delete; one message is shown and the old picture still loads.
  tooLong.path = QString(121, QLatin1Char('p'));
  EXPECT_THROW(rules.Save(tooLong), zsub::Abort);
  EXPECT_EQ(rules.Load(image.id).picture, image.picture);
  EXPECT_EQ(ui.shown.size(), 1);

  // Clear empties the path; Save with no path deletes the row and returns an empty ID.
  TImageRules::Clear(image);
  EXPECT_EQ(rules.Save(image), "");
  EXPECT_EQ(s.scalar("select count(*) from ML_IMAGE").toInt(), 0);
}

TEST(ImageEditor, ShowsThePictureAndItsSizeAndIsReadOnlyInView) {
  KvTestSession s;
  QTemporaryDir dir;
  const QString jpeg = PictureFile(dir, "p.jpg", "JPEG");
  {
    Tfrm_zimage w;
    // An empty ID and true open a new image in edit mode.
    w.Setup("", true);
    EXPECT_EQ(w.StatusText(0), "Edit Mode");
    EXPECT_EQ(w.lbl_size->text(), "Image Size : 0");
    w.ChooseFile(jpeg);
    EXPECT_EQ(w.edt_path->text(), jpeg);
    EXPECT_EQ(w.lbl_size->text(), "Image Size : " + QString::number(QFileInfo(jpeg).size()));
    EXPECT_FALSE(w.img_picture->pixmap().isNull());
    w.spn_width->setValue(50);
    // Save accepts the dialog and hands back the new ID as its result.
    w.btn_save->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.ResultImageID(), w.edt_imageid->text());
    EXPECT_EQ(s.scalar("select CONTENTWIDTH from ML_IMAGE where IMAGEID='" + w.ResultImageID() + "'").toInt(), 50);
  }
  const QString id = s.scalar("select IMAGEID from ML_IMAGE").toString();
  Tfrm_zimage view;
  // False opens the stored image in view mode, where saving and clearing are disabled.
  view.Setup(id, false);
  EXPECT_EQ(view.StatusText(0), "View Mode only");
  EXPECT_FALSE(view.btn_save->isEnabled());
  EXPECT_FALSE(view.btn_clear->isEnabled());
  EXPECT_EQ(view.edt_path->text(), jpeg);
  EXPECT_FALSE(view.img_picture->pixmap().isNull());

  // Cleared and saved: the image is gone and the caller gets no ID.
  Tfrm_zimage edit;
  edit.Setup(id, true);
  // Clear empties the path and the picture; the following Save deletes the row and leaves no ID
  // for the caller.
  edit.btn_clear->click();
  EXPECT_EQ(edit.edt_path->text(), "");
  EXPECT_TRUE(edit.img_picture->pixmap().isNull());
  edit.btn_save->click();
  EXPECT_EQ(edit.ResultImageID(), "");
  EXPECT_EQ(s.scalar("select count(*) from ML_IMAGE").toInt(), 0);
}
