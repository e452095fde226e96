#pragma once
#include <QByteArray>
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "Image Editing": one picture of ML_IMAGE as its editor shows it, taken
// from a file and saved.
class TImageRules {
 public:
  explicit TImageRules(KvContext context);

  static const KvTextTable& Texts();
  QString Text(const char* key) const;

  static constexpr int MaxSize = 300;

  struct Image {
    QString id;
    QString path;  // the file the picture came from (DESCRIPTION)
    int width = 0;
    int height = 0;
    QByteArray picture;  // JPEG
  };

  // The image of `imageId`; without an ID a new key becomes its ID. An ID
  // without a row gives an empty image.
  Image Load(const QString& imageId) const;

  // The file whose bytes are stored for a picked path: a BMP file is
  // converted to "bmp2jpg.jpg" in the session's temporary folder (a
  // conversion that fails throws UserError), any other file is itself.
  QString PictureFile(const QString& path) const;
  // Takes a picked file: its path and the picture to store. A file that
  // cannot be read throws UserError.
  void TakeFile(Image& image, const QString& path) const;
  static void Clear(Image& image);

  // Replaces the stored image in one transaction (the old row stays when
  // the write fails). Returns the image's ID, empty when there is no path
  // (the row is then gone).
  QString Save(const Image& image);

 private:
  KvContext ctx_;
};
