// Both flavours play the same long performance bit for bit, and a hash of
// that render pins the instrument.
//
// When a deliberate change alters the sound, the failure message prints the
// new hash: review the change, then run tools/update-golden, which writes it
// here (and the cross-platform digests with it).
#include <stdint.h>
#include <string.h>

#include <gtest/gtest.h>

#include "performance.h"
#include "tests/support/fnv1a.h"

namespace {

const uint64_t kGoldenHash = 0x58428d8c1730f7e1ull;

class EngineFlavours : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    runPerformanceFunctionFlavour(&function_);
    runPerformanceClassFlavour(&class_);
  }
  static PerformanceRender function_, class_;
};
PerformanceRender EngineFlavours::function_, EngineFlavours::class_;

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
  return a.size() == b.size() ? SIZE_MAX : n;
}

TEST_F(EngineFlavours, RenderTheSameBits) {
  ASSERT_GT(function_.audio.size(), 1800000u);
  EXPECT_EQ(function_.blocks, class_.blocks);
  EXPECT_EQ(firstDifference(function_.audio, class_.audio), SIZE_MAX);
  EXPECT_EQ(firstDifference(function_.levels, class_.levels), SIZE_MAX);
}

TEST_F(EngineFlavours, PerformanceIsAudible) {
  // Guard against a script that degenerates into silence.
  size_t loud = 0, silent = 0;
  for (float x : function_.audio) {
    loud += x > 0.05f || x < -0.05f;
    silent += x == 0.0f;
  }
  EXPECT_GT(loud, function_.audio.size() / 4);
  EXPECT_GT(silent, function_.audio.size() / 50);
}

TEST_F(EngineFlavours, MatchGoldenHash) {
  Fnv1a64 digest;  // the audio, then the Level readings, as their bytes
  digest.add(function_.audio.data(), function_.audio.size() * sizeof(float));
  digest.add(function_.levels.data(), function_.levels.size() * sizeof(float));
  const uint64_t h = digest.value();
  EXPECT_EQ(h, kGoldenHash) << "render hash is 0x" << std::hex << h
                            << "\nThe engine's sound changed. If that is meant, run tools/update-golden: it writes the new hash "
                               "and the new digests, and shows old and new; say in the commit why the sound changed.";
}

}  // namespace
