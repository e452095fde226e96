#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// XML, picture and file helpers; none needs a widget.
namespace zsub {

// Fills `values` from the attributes of the first element called `element`
// (names compared without regard to case, as program IDs are): a slot that
// already holds text keeps it. `names` and `values` must be the same size,
// else UserError "Error, No. of parameters mismatch between "Attributes" and
// "Key"". XML that breaks before the element is found throws UserError with
// the parser's message; a missing element leaves `values` unchanged.
void ReadXmlAttributes(const QString& xml, const QString& element, const QStringList& names,
                       QStringList& values);

// The JPEG picture held in a blob; a null image for an empty or unreadable blob.
QImage ImageFromJpeg(const QByteArray& blob);
// Converts a bitmap (or any picture Qt reads) to a JPEG file; false on failure.
bool BitmapToJpeg(const QString& bitmapFile, const QString& jpegFile);
qint64 BlobSize(const QByteArray& blob);
// Copies a file, replacing the destination; false when the source cannot be read
// or the destination cannot be written (the old destination then stays).
bool CopyFileTo(const QString& source, const QString& destination);

}  // namespace zsub
