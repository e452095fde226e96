#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Picture helpers (Qt Gui's image classes; no screen needed).
namespace zsub {

// The JPEG picture held in a blob; a null image for an empty or unreadable blob.
QImage ImageFromJpeg(const QByteArray& blob);
// Converts a bitmap (or any picture Qt reads) to a JPEG file; false on failure.
bool BitmapToJpeg(const QString& bitmapFile, const QString& jpegFile);

}  // namespace zsub
