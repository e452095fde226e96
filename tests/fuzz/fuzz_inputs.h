#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <random>

// The committed seed corpus: byte streams as a client would send them.
struct KvSeed {
  QString name;
  QByteArray bytes;
};
QList<KvSeed> KvFuzzCorpus();

// Byte-level mutations of a seed, reproducible from the engine's seed:
// flips, interesting bytes, inserts, cuts, copies, splices with another seed
// and rewritten length prefixes.
QByteArray KvMutate(const QList<KvSeed>& corpus, std::mt19937& rng);

// The mutation seed: KV_FUZZ_SEED from the environment when set (to explore
// beyond the fixed run), else the given one.
unsigned KvFuzzSeed(unsigned fixed);

// Hex of the first bytes, for failure messages.
std::string KvHexHead(const QByteArray& bytes, int n = 200);
