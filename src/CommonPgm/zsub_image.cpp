/*
 * Decodes JPEG blobs into QImage and re-encodes picture files as JPEG, reporting failure as a null
 * image or false.
 */
#include "CommonPgm/zsub_image.h"

namespace zsub {

QImage ImageFromJpeg(const QByteArray& blob) {
  if (blob.isEmpty()) return {};
  return QImage::fromData(blob, "JPEG");
}

bool BitmapToJpeg(const QString& bitmapFile, const QString& jpegFile) {
  QImage image(bitmapFile);
  if (image.isNull()) return false;
  return image.save(jpegFile, "JPEG");
}

}  // namespace zsub
