// Without events between blocks, how a stretch of audio is cut into blocks
// changes nothing: every block size renders the same bits as one sample per
// block, through a gain glide, the interior of the sample and its end.
#include "engine_fixture.h"

namespace {

// 8 kHz keeps the sample short (80000 samples); note 93 plays it four times
// as fast, so it ends after about 20000 output samples.
const float kRate = 8000.0f;
const size_t kTotal = 24000;

struct Render {
  std::vector<float> y;
  float level;
  uint64_t positionBits;
};

Render renderInBlocks(size_t block) {
  EngineHolder e;
  engineSetParameter(e.get(), engineParamVolume, 100.0f);
  EXPECT_TRUE(e.activate(kRate));
  engineSetParameter(e.get(), engineParamVolume, 30.0f);  // glides from the first sample
  e.noteOn(93);
  Render r;
  r.y.reserve(kTotal);
  for (size_t done = 0; done < kTotal; done += block) {
    const size_t n = kTotal - done < block ? kTotal - done : block;
    const std::vector<float> y = e.render(n);
    r.y.insert(r.y.end(), y.begin(), y.end());
  }
  r.level = e.level();
  r.positionBits = bitsOf(probeSamplerState(e.get())->position);
  return r;
}

TEST(EngineBlocks, EveryBlockSizeRendersTheSameBits) {
  const Render ref = renderInBlocks(1);
  ASSERT_EQ(ref.y.size(), kTotal);
  EXPECT_NE(bitsOf(ref.y[1000]), 0u);
  EXPECT_EQ(bitsOf(ref.y.back()), 0u);  // the sample has ended
  std::vector<size_t> sizes;
  for (size_t n = 2; n <= 67; ++n) sizes.push_back(n);
  for (size_t n : {127, 128, 129, 1000, 4096, 24000}) sizes.push_back(n);
  for (size_t block : sizes) {
    SCOPED_TRACE(block);
    const Render r = renderInBlocks(block);
    ASSERT_EQ(r.y.size(), kTotal);
    size_t first = kTotal;
    for (size_t i = 0; i < kTotal && first == kTotal; ++i)
      if (bitsOf(r.y[i]) != bitsOf(ref.y[i])) first = i;
    EXPECT_EQ(first, kTotal) << "first difference at sample " << first;
    EXPECT_EQ(bitsOf(r.level), bitsOf(ref.level));
    EXPECT_EQ(r.positionBits, ref.positionBits);
  }
}

}  // namespace
