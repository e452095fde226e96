#include "reports/kvarchive.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

#include "shell/kvsession.h"

namespace kvreport {

const KvTextTable& ArchiveTexts() {
  static const KvTextTable texts = {
      {"missing", "报表文件 %1 不存在。", "The report file %1 does not exist."},
      {"unreadable", "无法读取报表文件 %1：%2", "The report file %1 cannot be read: %2"},
      {"not_archive", "%1 不是报表档案文件。", "%1 is not a report archive."},
      {"version", "报表文件 %1 的版本为 %2，本程序只能读取版本 %3。",
       "The report file %1 is of version %2; this program reads version %3."},
      {"truncated", "报表文件 %1 不完整（文件被截断）。", "The report file %1 is incomplete (cut short)."},
      {"damaged", "报表文件 %1 已损坏（校验和不符）。", "The report file %1 is damaged (checksum mismatch)."},
      {"unwritable", "无法写入报表文件 %1：%2", "The report file %1 cannot be written: %2"},
  };
  return texts;
}

namespace {

// "KVRAF", then bytes a text-mode copy or a mail gateway would change.
constexpr char kMagic[8] = {'K', 'V', 'R', 'A', 'F', '\x1a', '\r', '\n'};
constexpr int kHeaderSize = 8 + 4 + 4 + 8 + 8;

quint32 Crc32(const char* data, qsizetype size, quint32 crc = 0) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (qsizetype i = 0; i < size; ++i) crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

QString Msg(const char* key, const QString& path) {
  return ArchiveTexts().Get(key, SessionLanguage()).arg(QDir::toNativeSeparators(path));
}

}  // namespace

bool WriteArchive(const QString& path, const KvReportPages& pages, QString* error) {
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out.writeRawData(kMagic, sizeof kMagic);
    out << kArchiveVersion << quint32(pages.pages.size()) << pages.pageSizePt.width() << pages.pageSizePt.height();
    for (const QPicture& p : pages.pages) {
      const QByteArray data(p.data(), p.size());
      out << quint32(data.size());
      out.writeRawData(data.constData(), int(data.size()));
      out << Crc32(data.constData(), data.size());
    }
    out << Crc32(bytes.constData(), bytes.size());
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = Msg("unwritable", path).arg(file.errorString());
    return false;
  }
  return true;
}

bool ReadArchive(const QString& path, KvReportPages* pages, QString* error) {
  *pages = KvReportPages();
  QString ignored;
  QString& err = error ? *error : ignored;
  if (!QFileInfo(path).isFile()) {
    err = Msg("missing", path);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    err = Msg("unreadable", path).arg(file.errorString());
    return false;
  }
  // What the start says first (another program's file is not read whole),
  // then the version.
  const QByteArray magic(kMagic, sizeof kMagic);
  const QByteArray start = file.peek(magic.size());
  if (start.isEmpty() || start != magic.left(start.size())) {
    err = file.error() != QFileDevice::NoError ? Msg("unreadable", path).arg(file.errorString())
                                               : Msg("not_archive", path);
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    err = Msg("unreadable", path).arg(file.errorString());
    return false;
  }
  if (bytes.size() < kHeaderSize + 4) {
    err = Msg("truncated", path);
    return false;
  }
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  in.setByteOrder(QDataStream::BigEndian);
  in.setFloatingPointPrecision(QDataStream::DoublePrecision);
  in.skipRawData(sizeof kMagic);
  quint32 version = 0, count = 0;
  double width = 0, height = 0;
  in >> version;
  if (version != kArchiveVersion) {
    err = Msg("version", path).arg(version).arg(kArchiveVersion);
    return false;
  }
  in >> count >> width >> height;
  // Each page takes at least its length and checksum.
  if (quint64(count) * 8 > quint64(bytes.size() - kHeaderSize - 4)) {
    err = Msg("truncated", path);
    return false;
  }
  KvReportPages read;
  read.pageSizePt = QSizeF(width, height);
  for (quint32 i = 0; i < count; ++i) {
    quint32 length = 0, crc = 0;
    in >> length;
    const qint64 at = in.device()->pos();
    if (in.status() != QDataStream::Ok || quint64(length) + 8 > quint64(bytes.size() - at)) {
      err = Msg("truncated", path);
      return false;
    }
    const QByteArray data = bytes.mid(at, length);
    in.skipRawData(int(length));
    in >> crc;
    if (crc != Crc32(data.constData(), data.size()) || !data.startsWith("QPIC")) {
      err = Msg("damaged", path);
      return false;
    }
    QPicture picture;
    picture.setData(data.constData(), uint(data.size()));
    read.pages.append(picture);
  }
  const qint64 end = in.device()->pos();
  quint32 fileCrc = 0;
  in >> fileCrc;
  if (in.status() != QDataStream::Ok) {
    err = Msg("truncated", path);
    return false;
  }
  if (fileCrc != Crc32(bytes.constData(), end) || in.device()->pos() != bytes.size()) {
    err = Msg("damaged", path);
    return false;
  }
  *pages = std::move(read);
  return true;
}

}  // namespace kvreport
