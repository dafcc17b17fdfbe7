// Gain stage: reset without glide, the glide after a target change, lazy
// refresh on empty blocks, in-place and multichannel processing, and
// block-wise processing against a sample-by-sample reference.
#include "dsp/gain.h"

#include <math.h>

#include <vector>

#include "dsp_test_util.h"

namespace {

struct Gain48k : testing::Test {
  GainCoeffs g;
  void SetUp() override {
    gainInit(&g);
    gainSetTarget(&g, 1.0f);
    gainSetSampleRate(&g, 48000.0f);
    gainResetCoeffs(&g);
  }
  float a1() const { return g.smootherCoeffs.a1Up; }
};

// The smoothing law written out: one step per sample, snapping optional.
struct ReferenceGain {
  float gain, a1, snapSq;
  int mode;  // -1: no snap, 0: absolute, 1: relative
  float step(float target) {
    float y = (gain - target) * a1 + target;
    const float e = y - target;
    if (mode == 0 && e * e <= snapSq) y = target;
    if (mode == 1 && e * e <= (snapSq * target) * target) y = target;
    gain = y;
    return y;
  }
};

}  // namespace

TEST(Gain, InitUsesTimeConstantOfFiftyMilliseconds) {
  GainCoeffs g;
  gainInit(&g);
  EXPECT_EQ(0x404bb7ddu, bitsOf(g.smootherCoeffs.cutoffUp));
  EXPECT_EQ(0x404bb7ddu, bitsOf(g.smootherCoeffs.cutoffDown));
  EXPECT_EQ(0.0f, g.smootherCoeffs.snapThresh);
  EXPECT_EQ(onePoleSnapAbsolute, g.smootherCoeffs.snapMode);
}

TEST_F(Gain48k, AfterResetEverySampleIsScaledByExactlyTheTarget) {
  gainSetTarget(&g, 0.3f);
  gainResetCoeffs(&g);
  const auto x = dsptest::noise(1, 4096);
  std::vector<float> y(x.size());
  gainProcess(&g, x.data(), y.data(), x.size());
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(bitsOf(0.3f * x[i]), bitsOf(y[i])) << i;
  EXPECT_BITS_EQ(0.3f, g.smootherState.prevOut);
  EXPECT_BITS_EQ(0.3f * -0.5f, gainProcessSample(&g, -0.5f));
}

// From 1 to 0: the first sample of the next block is scaled by a1, then the
// gain falls by about 1/e in 0.05 s (2400 samples at 48 kHz); fastRcp's error
// in a1 shortens the time constant by up to about 3 %.
TEST_F(Gain48k, GlideAfterTargetChange) {
  std::vector<float> ones(4800, 1.0f), y(4800);
  gainProcess(&g, ones.data(), y.data(), 16);
  gainSetTarget(&g, 0.0f);
  EXPECT_EQ(0, g.smootherCoeffs.dirtyBits);
  EXPECT_BITS_EQ(1.0f, g.smootherState.prevOut);
  gainProcess(&g, ones.data(), y.data(), y.size());
  EXPECT_BITS_EQ(1.0f * a1(), y[0]);
  EXPECT_BITS_EQ(a1() * a1(), y[1]);
  EXPECT_NEAR(exp(-1.0), y[2399], 0.012);
  EXPECT_NEAR(exp(-2.0), y[4799], 0.009);
  for (size_t i = 1; i < y.size(); ++i) ASSERT_LT(y[i], y[i - 1]);
}

TEST_F(Gain48k, EmptyBlockStillAppliesPendingChanges) {
  onePoleSetTimeConstant(&g.smootherCoeffs, 0.01f);
  const float before = a1();
  gainSetTarget(&g, 0.25f);
  gainProcess(&g, nullptr, nullptr, 0);
  EXPECT_EQ(0, g.smootherCoeffs.dirtyBits);
  EXPECT_LT(a1(), before);
  EXPECT_BITS_EQ(1.0f, g.smootherState.prevOut);

  onePoleSetTimeConstant(&g.smootherCoeffs, 0.05f);
  gainProcessChannels(&g, nullptr, nullptr, 0, 0);
  EXPECT_EQ(0, g.smootherCoeffs.dirtyBits);
  EXPECT_BITS_EQ(before, a1());
}

TEST_F(Gain48k, InPlaceEqualsSeparateBuffers) {
  const auto x = dsptest::noise(2, 700);
  GainCoeffs other = g;
  gainSetTarget(&g, 0.1f);
  gainSetTarget(&other, 0.1f);
  std::vector<float> separate(x.size()), inPlace = x;
  gainProcess(&g, x.data(), separate.data(), x.size());
  gainProcess(&other, inPlace.data(), inPlace.data(), inPlace.size());
  EXPECT_EQ(-1, dsptest::firstBitDifference(separate.data(), inPlace.data(), x.size()));
  EXPECT_BITS_EQ(g.smootherState.prevOut, other.smootherState.prevOut);
}

// Channels share one step per sample: every channel is scaled by the same g
// (read from a third channel of ones), and the smoothed gain afterwards is
// that of one channel processed alone.
TEST_F(Gain48k, ChannelsShareTheSmoother) {
  const size_t n = 500;
  const auto a = dsptest::noise(3, n), b = dsptest::noise(4, n);
  const std::vector<float> ones(n, 1.0f);
  GainCoeffs single = g;
  gainSetTarget(&g, 0.0f);
  gainSetTarget(&single, 0.0f);
  std::vector<float> ya(n), yb = b, gains(n), ySingle(n);
  const float* x3[] = {a.data(), yb.data(), ones.data()};
  float* y3[] = {ya.data(), yb.data(), gains.data()};  // channel 1 in place
  gainProcessChannels(&g, x3, y3, 3, n);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(bitsOf(gains[i] * a[i]), bitsOf(ya[i])) << i;
    ASSERT_EQ(bitsOf(gains[i] * b[i]), bitsOf(yb[i])) << i;
  }
  gainProcess(&single, a.data(), ySingle.data(), n);
  EXPECT_EQ(-1, dsptest::firstBitDifference(ySingle.data(), ya.data(), n));
  EXPECT_BITS_EQ(single.smootherState.prevOut, g.smootherState.prevOut);
  EXPECT_BITS_EQ(gains.back(), g.smootherState.prevOut);
}

// Block-wise processing equals the per-sample law for every block size from
// 1 to 100, with the target changing between blocks; for each snap mode
// (snapping settles the gain inside blocks), and for one channel and two.
TEST_F(Gain48k, BlockwiseEqualsSampleBySampleReference) {
  const size_t total = 1000;
  const auto x = dsptest::noise(5, total), xb = dsptest::noise(6, total);
  const struct {
    float thresh;
    OnePoleSnapMode mode;
    int refMode;
  } modes[] = {{0.0f, onePoleSnapAbsolute, -1}, {0.02f, onePoleSnapAbsolute, 0}, {0.05f, onePoleSnapRelative, 1}};
  for (const auto& m : modes) {
    for (size_t block = 1; block <= 100; ++block) {
      SCOPED_TRACE(testing::Message() << "snap " << m.thresh << " mode " << m.mode << " block " << block);
      GainCoeffs gc;
      gainInit(&gc);
      onePoleSetSnapThresh(&gc.smootherCoeffs, m.thresh);
      onePoleSetSnapMode(&gc.smootherCoeffs, m.mode);
      onePoleSetTimeConstant(&gc.smootherCoeffs, 0.002f);
      gainSetTarget(&gc, 0.5f);
      gainSetSampleRate(&gc, 48000.0f);
      gainResetCoeffs(&gc);
      GainCoeffs gc2 = gc;
      ReferenceGain ref{0.5f, gc.smootherCoeffs.a1Up, m.thresh * m.thresh, m.refMode};
      dsptest::Rng targets(77);
      std::vector<float> y(total), yRef(total), y2a(total), y2b(total), yRefB(total);
      for (size_t start = 0; start < total; start += block) {
        const size_t n = start + block <= total ? block : total - start;
        const float t = targets.uniform(0.0f, 2.0f);
        gainSetTarget(&gc, t);
        gainSetTarget(&gc2, t);
        gainProcess(&gc, x.data() + start, y.data() + start, n);
        const float* x2[] = {x.data() + start, xb.data() + start};
        float* y2[] = {y2a.data() + start, y2b.data() + start};
        gainProcessChannels(&gc2, x2, y2, 2, n);
        for (size_t i = start; i < start + n; ++i) {
          const float gi = ref.step(t);
          yRef[i] = gi * x[i];
          yRefB[i] = gi * xb[i];
        }
      }
      ASSERT_EQ(-1, dsptest::firstBitDifference(yRef.data(), y.data(), total));
      ASSERT_EQ(-1, dsptest::firstBitDifference(yRef.data(), y2a.data(), total));
      ASSERT_EQ(-1, dsptest::firstBitDifference(yRefB.data(), y2b.data(), total));
      ASSERT_EQ(bitsOf(ref.gain), bitsOf(gc.smootherState.prevOut));
      ASSERT_EQ(bitsOf(ref.gain), bitsOf(gc2.smootherState.prevOut));
    }
  }
}

// Once the smoothed gain equals the target it stays exactly there.
TEST_F(Gain48k, StaysAtTarget) {
  gainSetTarget(&g, 0.7f);
  gainResetCoeffs(&g);
  std::vector<float> x(10000, 1.0f);
  gainProcess(&g, x.data(), x.data(), x.size());
  EXPECT_BITS_EQ(0.7f, g.smootherState.prevOut);
  EXPECT_BITS_EQ(0.7f, x.back());
  EXPECT_BITS_EQ(0.7f, gainSmoothStep(&g));
}
