/*
 * Loads the seed corpus and makes byte-level mutations of it from a seeded mt19937, so a run can
 * be replayed from KvFuzzSeed's value. KvMutate picks one seed and applies 1 to 4 rounds, each one
 * of eight edits chosen at random. Case 6 rewrites 4-byte big-endian length prefixes. KvHexHead
 * formats the bytes for failure messages.
 */
#include "fuzz_inputs.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

QList<KvSeed> KvFuzzCorpus() {
  // The corpus lives beside this file; the database folder is the source
  // tree's one absolute path known to the build.
  QDir dir(QStringLiteral(KV_SOURCE_DB_DIR "/../tests/fuzz/corpus"));
  QList<KvSeed> out;
  // Files are sorted by name, so the same seed picks the same seeds from one run to the next. A
  // file that cannot be opened is skipped.
  for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(f));
    if (file.open(QIODevice::ReadOnly)) out.push_back({f, file.readAll()});
  }
  return out;
}

namespace {

// Returns a uniform value in 0 to n-1. An n of 0 or less gives 0 instead of an invalid range.
int Pick(std::mt19937& rng, int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

const char kInteresting[] = {'\0', '\x01', '\x7f', '\x80', '\xff', '"', '\\', '{', '}', '[', ']', ',', ':', '0', '-',
                             'e', 'n', ' ', '\n', '\xc3', '\xed', '\xf0'};
// These are lengths just below, at and just above 4096 and 16 MiB, plus the tops of the signed and
// unsigned 32-bit ranges.
const quint32 kLengths[] = {0, 1, 2, 4, 4095, 4096, 4097, 65536, 16777215, 16777216, 16777217, 0x7fffffff,
                            0x80000000, 0xffffffff};

}  // namespace

QByteArray KvMutate(const QList<KvSeed>& corpus, std::mt19937& rng) {
  QByteArray b = corpus[Pick(rng, int(corpus.size()))].bytes;
  const int rounds = 1 + Pick(rng, 4);
  for (int i = 0; i < rounds; ++i) {
    const int n = int(b.size());
    switch (Pick(rng, 8)) {
      case 0:
        // The read and write positions are picked separately, so one byte's flipped value lands at
        // another position.
        if (n) b[Pick(rng, n)] = char(b[Pick(rng, n)] ^ (1 << Pick(rng, 8)));
        break;
      case 1:
        if (n) b[Pick(rng, n)] = kInteresting[Pick(rng, sizeof kInteresting)];
        break;
      case 2: {
        QByteArray junk;
        for (int k = 1 + Pick(rng, 8); k > 0; --k) junk.append(char(Pick(rng, 256)));
        b.insert(Pick(rng, n + 1), junk);
        break;
      }
      case 3:
        if (n) {
          const int at = Pick(rng, n);
          // At most 16 bytes are removed, and never more than the n - at bytes left from that
          // point.
          b.remove(at, 1 + Pick(rng, qMin(16, n - at)));
        }
        break;
      case 4:
        if (n) {
          const int at = Pick(rng, n);
          b.insert(Pick(rng, n + 1), b.mid(at, 1 + Pick(rng, qMin(32, n - at))));
        }
        break;
      case 5: {
        const QByteArray& other = corpus[Pick(rng, int(corpus.size()))].bytes;
        // Keeps a prefix of this seed and appends a suffix of another seed, or of the same one.
        b = b.left(Pick(rng, n + 1)) + other.mid(Pick(rng, int(other.size()) + 1));
        break;
      }
      case 6: {
        // A length prefix at a frame start or anywhere: wrong by a little or
        // one of the edges.
        if (n < 4) break;
        // Half the time the prefix at offset 0 is rewritten, which is where the first frame's
        // prefix sits.
        const int at = Pick(rng, 2) ? 0 : Pick(rng, n - 3);
        quint32 len = qFromBigEndian<quint32>(b.constData() + at);
        // The length is either nudged by -2 to +2, wrapping around 0 in unsigned arithmetic, or
        // replaced by one of the edge lengths.
        len = Pick(rng, 2) ? len + quint32(Pick(rng, 5)) - 2 : kLengths[Pick(rng, sizeof kLengths / sizeof *kLengths)];
        qToBigEndian<quint32>(len, b.data() + at);
        break;
      }
      default:
        // The cut can keep any length from 0 up to the full size.
        b.truncate(Pick(rng, n + 1));
    }
  }
  return b;
}

unsigned KvFuzzSeed(unsigned fixed) {
  bool ok = false;
  // If the variable is unset or is not an unsigned number, the fixed seed is used instead.
  const unsigned seed = qEnvironmentVariable("KV_FUZZ_SEED").toUInt(&ok);
  return ok ? seed : fixed;
}

std::string KvHexHead(const QByteArray& bytes, int n) {
  return bytes.left(n).toHex(' ').toStdString() + (bytes.size() > n ? " ..." : "") + " (" +
         std::to_string(bytes.size()) + " bytes)";
}
