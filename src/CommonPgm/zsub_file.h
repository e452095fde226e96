#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// XML and file helpers.
namespace zsub {

// Fills `values` from the attributes of the first element called `element`
// (names compared without regard to case, as program IDs are): a slot that
// already holds text keeps it. `names` and `values` must be the same size,
// else UserError "Error, No. of parameters mismatch between "Attributes" and
// "Key"". XML that breaks before the element is found throws UserError with
// the parser's message; a missing element leaves `values` unchanged.
void ReadXmlAttributes(const QString& xml, const QString& element, const QStringList& names,
                       QStringList& values);

qint64 BlobSize(const QByteArray& blob);
// Copies a file, replacing the destination; false when the source cannot be read
// or the destination cannot be written (the old destination then stays).
bool CopyFileTo(const QString& source, const QString& destination);

}  // namespace zsub
