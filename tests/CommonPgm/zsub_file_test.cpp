/*
 * Checks the file helpers: reading attributes from the first matching XML element, turning a
 * bitmap into a JPEG and back, and copying a file over an existing one. Inputs are built inline or
 * in a temporary directory. Each test checks the success path and the failing inputs, which give
 * false, a null image or a thrown UserError.
 */
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_file.h"
#include "CommonPgm/zsub_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace zsub;

TEST(ReadXmlAttributes, FillsOnlyEmptySlotsFromTheFirstElement) {
  const QString xml =
      "<PgmParameter>"
      "<CUSTLIST MASTERTABLE=\"customer\" MASTERORDERBY=\"custno\" FORMCAPTION=\"客户\"/>"
      "<CUSTLIST MASTERTABLE=\"second\" DETAILTABLE=\"second\"/>"
      "</PgmParameter>";
  const QStringList names{"MASTERTABLE", "MASTERORDERBY", "DETAILTABLE", "FormCaption"};
  QStringList values{"", "kept", "", ""};
  // Element and attribute names match without regard to case, so FormCaption finds FORMCAPTION;
  // only empty slots are filled, and only from the first CUSTLIST.
  ReadXmlAttributes(xml, "custlist", names, values);
  EXPECT_EQ(values, (QStringList{"customer", "kept", "", QStringLiteral("客户")}));

  QStringList untouched{"", "", "", ""};
  ReadXmlAttributes(xml, "VENDLIST", names, untouched);
  EXPECT_EQ(untouched, (QStringList{"", "", "", ""}));
}

TEST(ReadXmlAttributes, Errors) {
  QStringList two{"", ""};
  try {
    ReadXmlAttributes("<a/>", "a", {"x"}, two);
    ADD_FAILURE() << "size mismatch accepted";
  } catch (const UserError& e) {
    EXPECT_EQ(e.text(), "Error, No. of parameters mismatch between \"Attributes\" and \"Key\"");
  }
  QStringList one{""};
  // A broken element before any match throws, while text that breaks after the matching element
  // has been read keeps that element's values.
  EXPECT_THROW(ReadXmlAttributes("<root><a x=\"1\"</root>", "a", {"x"}, one), UserError);
  // The element was read before the text broke: its values count.
  ReadXmlAttributes("<root><a x=\"1\"/><b", "a", {"x"}, one);
  EXPECT_EQ(one, QStringList{"1"});
}

TEST(Pictures, BitmapToJpegAndBack) {
  QTemporaryDir dir;
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString bmp = dir.filePath("pic.bmp");
  const QString jpg = dir.filePath("pic.jpg");
  ASSERT_TRUE(image.save(bmp, "BMP"));

  ASSERT_TRUE(BitmapToJpeg(bmp, jpg));
  QFile f(jpg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray blob = f.readAll();
  // BlobSize reports the byte length of the JPEG data, which equals the file size.
  EXPECT_EQ(BlobSize(blob), f.size());
  const QImage back = ImageFromJpeg(blob);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(40, 30));

  EXPECT_TRUE(ImageFromJpeg(QByteArray()).isNull());
  EXPECT_TRUE(ImageFromJpeg("not a picture").isNull());
  EXPECT_FALSE(BitmapToJpeg(dir.filePath("missing.bmp"), jpg));
}

TEST(Files, CopyFileToReplacesTheDestination) {
  QTemporaryDir dir;
  const QString src = dir.filePath("a.txt");
  const QString dst = dir.filePath("b.txt");
  for (const auto& [name, text] : {std::pair{src, "new"}, std::pair{dst, "old content"}}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  ASSERT_TRUE(CopyFileTo(src, dst));
  QFile f(dst);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "new");

  // A missing source, or a destination folder that does not exist, gives false rather than an
  // error.
  EXPECT_FALSE(CopyFileTo(dir.filePath("missing"), dst));
  EXPECT_FALSE(CopyFileTo(src, dir.filePath("no/such/folder/c.txt")));
}
