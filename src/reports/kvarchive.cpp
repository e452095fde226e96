/*
 * Writes and reads report archives. An archive has a magic prefix, then a header with the version,
 * page count, page size in points and, from version 2 on, the pictures' dpi. Each page follows as
 * checksummed blocks: its QPicture bytes, then its encoded items. The file ends with a CRC over
 * everything before it. Writer and reader share one stream set-up. The reader checks in stages and
 * turns each failure into a message in the session language. It also reads version 1 files, which
 * hold pictures only and are taken as 96 dpi.
 */
#include "reports/kvarchive.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

#include "shell/kvsession.h"

namespace kvreport {

// Each entry holds a key and its text in two languages. Msg chooses by language and fills %1 with
// the path, and callers add %2 and %3.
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
// 32 = magic 8, version 4, page count 4, width 8 and height 8. The reader adds 4 more for the
// file's final checksum.
constexpr int kHeaderSize = 8 + 4 + 4 + 8 + 8;  // version 2 adds 4 (the pictures' resolution)

// The CRC-32 table is built once, on first use. Passing an earlier result as `crc` carries the sum
// on over further bytes.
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
  // Inverting before and after lets a call that starts from 0 and a continued call share this one
  // loop.
  crc = ~crc;
  for (qsizetype i = 0; i < size; ++i) crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The path is shown in the platform's native separators.
QString Msg(const char* key, const QString& path) {
  return ArchiveTexts().Get(key, SessionLanguage()).arg(QDir::toNativeSeparators(path));
}

// Fixed stream version, byte order and double precision on both sides, so the bytes do not depend
// on the Qt build or the machine.
void SetUp(QDataStream& s) {
  s.setVersion(QDataStream::Qt_6_0);
  s.setByteOrder(QDataStream::BigEndian);
  s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// An item's value by a tag of its own, not QVariant's stream form: the file
// stays readable whatever Qt's type numbers become.
enum ValueTag : quint8 { kNone = 0, kDouble = 1, kDate = 2, kDateTime = 3 };

// Encodes a page's items as a count, then each item's band, sequence, rectangle, text, tagged
// value, kind, font size, bold and alignment.
QByteArray EncodeItems(const QVector<KvPageItem>& items) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  SetUp(out);
  out << quint32(items.size());
  for (const KvPageItem& it : items) {
    out << quint8(it.band) << qint32(it.bandSeq) << it.rectPt.x() << it.rectPt.y() << it.rectPt.width()
        << it.rectPt.height() << it.text;
    // Only dates, date-times and doubles keep their value. Any other value is stored as kNone and
    // reads back as an empty QVariant.
    switch (it.value.typeId()) {
      case QMetaType::QDate: out << quint8(kDate) << it.value.toDate(); break;
      case QMetaType::QDateTime: out << quint8(kDateTime) << it.value.toDateTime(); break;
      case QMetaType::Double: out << quint8(kDouble) << it.value.toDouble(); break;
      default: out << quint8(kNone);
    }
    out << quint8(it.kind) << it.fontPt << it.bold << quint32(it.align);
  }
  return bytes;
}

// Fails on a stream error, an unknown value tag, a band or kind byte beyond the last accepted one,
// or bytes left over after the last item.
bool DecodeItems(const QByteArray& bytes, QVector<KvPageItem>* items) {
  QDataStream in(bytes);
  SetUp(in);
  quint32 count = 0;
  in >> count;
  // An item takes at least 56 bytes.
  if (in.status() != QDataStream::Ok || quint64(count) * 56 > quint64(bytes.size())) return false;
  // The earlier check caps count at what the buffer could hold, so a damaged count cannot make
  // this reserve huge. Example: 1000 bytes allow at most 17 items, since 17 × 56 = 952 and 18 × 56
  // = 1008.
  items->reserve(int(count));
  for (quint32 i = 0; i < count; ++i) {
    KvPageItem it;
    quint8 band = 0, tag = 0, kind = 0;
    qint32 seq = 0;
    double x = 0, y = 0, w = 0, h = 0;
    quint32 align = 0;
    in >> band >> seq >> x >> y >> w >> h >> it.text >> tag;
    switch (tag) {
      case kNone: break;
      case kDouble: {
        double d = 0;
        in >> d;
        it.value = d;
        break;
      }
      case kDate: {
        QDate d;
        in >> d;
        it.value = d;
        break;
      }
      case kDateTime: {
        QDateTime d;
        in >> d;
        it.value = d;
        break;
      }
      // An unknown tag means the following bytes cannot be parsed.
      default: return false;
    }
    in >> kind >> it.fontPt >> it.bold >> align;
    // Only band values up to PageFooter and kind values up to Blob are accepted, so every cast
    // below gets an enumerator.
    if (in.status() != QDataStream::Ok || band > quint8(KvBandKind::PageFooter) || kind > quint8(KvFieldKind::Blob))
      return false;
    it.band = KvBandKind(band);
    it.bandSeq = seq;
    it.rectPt = QRectF(x, y, w, h);
    it.kind = KvFieldKind(kind);
    it.align = Qt::Alignment(int(align));
    items->append(std::move(it));
  }
  // Trailing bytes count as damage, just as too few would.
  return in.atEnd();
}

// A length, the bytes, their checksum.
void WriteBlock(QDataStream& out, const QByteArray& data) {
  // The length is written as 32 bits, so each block is limited to that size.
  out << quint32(data.size());
  out.writeRawData(data.constData(), int(data.size()));
  out << Crc32(data.constData(), data.size());
}

// A block whose bytes run past the buffer is Truncated; a checksum mismatch is Damaged.
enum class Block { Ok, Truncated, Damaged };

// Reads one block written by WriteBlock and compares its stored checksum with one computed from
// the bytes read.
Block ReadBlock(QDataStream& in, const QByteArray& bytes, QByteArray* data) {
  quint32 length = 0, crc = 0;
  in >> length;
  const qint64 at = in.device()->pos();
  // The +4 is the checksum that follows the data. Example: 100 bytes in all, position 40 and
  // length 60 give 64 > 60, so the block is truncated.
  if (in.status() != QDataStream::Ok || quint64(length) + 4 > quint64(bytes.size() - at)) return Block::Truncated;
  *data = bytes.mid(at, length);
  in.skipRawData(int(length));
  in >> crc;
  // Damaged covers both a changed payload and a changed checksum.
  return crc == Crc32(data->constData(), data->size()) ? Block::Ok : Block::Damaged;
}

}  // namespace

// Builds the whole archive in memory first, then writes it in one go.
bool WriteArchive(const QString& path, const KvReportPages& pages, QString* error) {
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    SetUp(out);
    out.writeRawData(kMagic, sizeof kMagic);
    // Header fields in read order: version, page count, width, height, dpi.
    out << kArchiveVersion << quint32(pages.pages.size()) << pages.pageSizePt.width() << pages.pageSizePt.height()
        << quint32(pages.pictureDpi);
    for (int i = 0; i < pages.pages.size(); ++i) {
      const QPicture& p = pages.pages[i];
      WriteBlock(out, QByteArray::fromRawData(p.data(), p.size()));
      // A page without items gets an empty vector from value(i) and is written with an item count
      // of 0.
      WriteBlock(out, EncodeItems(pages.items.value(i)));
    }
    // The final checksum covers the magic, the header and every block.
    out << Crc32(bytes.constData(), bytes.size());
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any existing archive as it was. The new file gets owner read and write permission only.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size() ||
      !file.commit()) {
    if (error) *error = Msg("unwritable", path).arg(file.errorString());
    return false;
  }
  return true;
}

// `pages` is reset first, so on any failure the caller holds an empty result.
bool ReadArchive(const QString& path, KvReportPages* pages, QString* error) {
  *pages = KvReportPages();
  QString ignored;
  // With a null `error`, the messages go to a local string and are dropped.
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
  // Comparing only the bytes that could be read lets a short file that starts like an archive go
  // on to the truncated check instead of being called another program's file.
  const QByteArray start = file.peek(magic.size());
  // An empty peek means an empty file or a read error, and the file's error state tells the two
  // apart.
  if (start.isEmpty() || start != magic.left(start.size())) {
    err = file.error() != QFileDevice::NoError ? Msg("unreadable", path).arg(file.errorString())
                                               : Msg("not_archive", path);
    return false;
  }
  // The whole file is read into memory only after its start matches.
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    err = Msg("unreadable", path).arg(file.errorString());
    return false;
  }
  // The smallest file that can pass holds the header and the final checksum, 36 bytes.
  if (bytes.size() < kHeaderSize + 4) {
    err = Msg("truncated", path);
    return false;
  }
  QDataStream in(bytes);
  SetUp(in);
  in.skipRawData(sizeof kMagic);
  quint32 version = 0, count = 0;
  double width = 0, height = 0;
  in >> version;
  // Version 1 has the pictures alone.
  if (version != kArchiveVersion && version != 1) {
    // The message names the file's version and the one this reader writes.
    err = Msg("version", path).arg(version).arg(kArchiveVersion);
    return false;
  }
  in >> count >> width >> height;
  // Version 1 came from screens of 96 dpi.
  quint32 pictureDpi = 96;
  // Version 1 has no dpi field, so the 96 set above stays.
  if (version != 1) in >> pictureDpi;
  // A dpi outside 24..2400 is taken as a sign of damage.
  if (pictureDpi < 24 || pictureDpi > 2400) {
    err = Msg("damaged", path);
    return false;
  }
  // Each page takes at least its lengths and checksums.
  const int blocks = version == 1 ? 1 : 2;
  // Each page needs at least a 4-byte length and a 4-byte checksum per block. Example: 10 pages of
  // version 2 need 160 bytes after the header.
  if (quint64(count) * 8 * blocks > quint64(bytes.size() - kHeaderSize - 4)) {
    err = Msg("truncated", path);
    return false;
  }
  KvReportPages read;
  read.pageSizePt = QSizeF(width, height);
  read.pictureDpi = int(pictureDpi);
  // A page's items are read only when its picture block is whole. Version 1 pages get an empty
  // item list.
  for (quint32 i = 0; i < count; ++i) {
    QByteArray data, items;
    const Block picture = ReadBlock(in, bytes, &data);
    Block rest = Block::Ok;
    // A picture block that is damaged and not truncated skips the items, and the check below
    // reports it as damaged.
    if (picture == Block::Ok && version != 1) rest = ReadBlock(in, bytes, &items);
    if (picture == Block::Truncated || rest == Block::Truncated) {
      err = Msg("truncated", path);
      return false;
    }
    QVector<KvPageItem> pageItems;
    // The picture bytes must start with "QPIC", the prefix of QPicture data, and the items must
    // decode.
    if (picture != Block::Ok || rest != Block::Ok || !data.startsWith("QPIC") ||
        (version != 1 && !DecodeItems(items, &pageItems))) {
      err = Msg("damaged", path);
      return false;
    }
    QPicture p;
    // The QPicture takes the block's bytes as they are.
    p.setData(data.constData(), uint(data.size()));
    read.pages.append(p);
    read.items.append(std::move(pageItems));
  }
  // The file checksum covers everything up to here, after the last page block.
  const qint64 end = in.device()->pos();
  quint32 fileCrc = 0;
  in >> fileCrc;
  if (in.status() != QDataStream::Ok) {
    err = Msg("truncated", path);
    return false;
  }
  // The stored checksum must match and must be the last thing in the file, so extra trailing bytes
  // count as damage.
  if (fileCrc != Crc32(bytes.constData(), end) || in.device()->pos() != bytes.size()) {
    err = Msg("damaged", path);
    return false;
  }
  *pages = std::move(read);
  return true;
}

}  // namespace kvreport
