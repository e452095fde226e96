#include <gtest/gtest.h>

#include "frames_harness.h"
#include "fuzz_inputs.h"

namespace {

std::string Check(const QByteArray& b) {
  return KvFuzzOneInput(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
}

TEST(FuzzFrames, SeedCorpusPassesEveryCheck) {
  const QList<KvSeed> corpus = KvFuzzCorpus();
  ASSERT_FALSE(corpus.isEmpty()) << "no seed corpus found";
  for (const KvSeed& s : corpus) EXPECT_EQ(Check(s.bytes), "") << s.name.toStdString();
}

// The same checks over seeded mutations of the corpus: frame splitting in
// pieces against the protocol's description, parse failures as 400 answers,
// request values through the answer encoder, RPC fields through the methods.
TEST(FuzzFrames, SeededMutationsPassEveryCheck) {
  const QList<KvSeed> corpus = KvFuzzCorpus();
  ASSERT_FALSE(corpus.isEmpty());
  std::mt19937 rng(KvFuzzSeed(20261213));
  for (int i = 0; i < 20000; ++i) {
    const QByteArray input = KvMutate(corpus, rng);
    const std::string err = Check(input);
    ASSERT_EQ(err, "") << "mutation " << i << ": " << KvHexHead(input);
  }
}

}  // namespace
