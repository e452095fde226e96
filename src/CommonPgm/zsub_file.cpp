/*
 * Reads attributes from XML text and copies files. ReadXmlAttributes scans with QXmlStreamReader
 * up to the first matching start element and stops there. CopyFileTo streams through a QSaveFile,
 * so the destination is replaced only after the whole copy has succeeded.
 */
#include "CommonPgm/zsub_file.h"

#include "CommonPgm/zsub_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace zsub {

void ReadXmlAttributes(const QString& xml, const QString& element, const QStringList& names,
                       QStringList& values) {
  if (names.size() != values.size())
    throw UserError(QStringLiteral(
        "Error, No. of parameters mismatch between \"Attributes\" and \"Key\""));
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    // Only the first element with a matching name is used. The return below ends the scan after
    // it, even when none of its attributes matched.
    if (reader.name().compare(element, Qt::CaseInsensitive) != 0) continue;
    const QXmlStreamAttributes attrs = reader.attributes();
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (!values[i].isEmpty()) continue;
      for (const QXmlStreamAttribute& a : attrs) {
        if (a.name().compare(names[i], Qt::CaseInsensitive) == 0) {
          values[i] = a.value().toString();
          break;
        }
      }
    }
    return;
  }
  // This is reached only when the loop ran to the end without finding the element. A truncated
  // document sets a premature-end error here, so it throws rather than leaving `values` unchanged.
  if (reader.hasError())
    throw UserError(QStringLiteral("XML error at line %1: %2")
                        .arg(reader.lineNumber())
                        .arg(reader.errorString()));
}

qint64 BlobSize(const QByteArray& blob) { return blob.size(); }

bool CopyFileTo(const QString& source, const QString& destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Written beside the destination first, so a failed copy leaves the old file whole.
  QSaveFile out(destination);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buf[64 * 1024];
  // The loop reads in 64 KiB chunks. read returns 0 at end of file and -1 on error, and both end
  // the loop; the error case is told apart by the check below.
  for (qint64 n; (n = in.read(buf, sizeof buf)) > 0;)
    if (out.write(buf, n) != n) {
      out.cancelWriting();
      return false;
    }
  if (in.error() != QFileDevice::NoError) {
    out.cancelWriting();
    return false;
  }
  // commit renames the finished temporary file over the destination and reports whether that
  // worked.
  return out.commit();
}

}  // namespace zsub
