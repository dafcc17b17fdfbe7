// Envelope follower and peak programme meter: ballistics coefficients,
// reset, instant attack, release, the -600 dB floor, optional outputs and
// block-wise processing against a sample-by-sample reference.
#include "dsp/ppm.h"

#include <math.h>

#include <vector>

#include "dsp_test_util.h"

namespace {

struct Ppm48k : testing::Test {
  PpmCoeffs c;
  PpmState s;
  void SetUp() override {
    ppmInit(&c);
    ppmSetSampleRate(&c, 48000.0f);
    ppmResetCoeffs(&c);
    ppmResetState(&s);
  }
  const OnePoleCoeffs& pole() const { return c.envFollowerCoeffs.onePoleCoeffs; }
  float envelope() const { return s.envFollowerState.onePoleState.prevOut; }
};

// The meter law written out: rectify, asymmetric step, decibels.
struct ReferenceMeter {
  float env, a1Down;
  float step(float x) {
    const float m = fabsf(x);
    env = env <= m ? m : (env - m) * a1Down + m;
    return env >= 1e-30f ? (fastLog2(env) * 0.30103f) * 20.0f : -600.0f;
  }
};

}  // namespace

TEST(Ppm, BallisticsAtCommonSampleRates) {
  const struct {
    float fs;
    float fsOver2Pi;
    uint32_t a1DownBits;
  } cases[] = {{44100.0f, 7018.733f, 0x3f7ffdfdu}, {48000.0f, 7639.437f, 0x3f7ffdafu}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fs);
    PpmCoeffs c;
    ppmInit(&c);
    const OnePoleCoeffs& p = c.envFollowerCoeffs.onePoleCoeffs;
    EXPECT_EQ(0x7f800000u, bitsOf(p.cutoffUp));
    EXPECT_EQ(0x3e5cbe16u, bitsOf(p.cutoffDown));
    EXPECT_EQ(0.0f, p.snapThresh);
    ppmSetSampleRate(&c, k.fs);
    ppmResetCoeffs(&c);
    EXPECT_BITS_EQ(k.fsOver2Pi, p.fsOver2Pi);
    EXPECT_EQ(0u, bitsOf(p.a1Up));
    EXPECT_EQ(k.a1DownBits, bitsOf(p.a1Down));
  }
  // An attack time constant of 0 is the same instant attack.
  EnvFollowerCoeffs e;
  envFollowerInit(&e);
  envFollowerSetAttack(&e, 0.0f);
  EXPECT_EQ(0x7f800000u, bitsOf(e.onePoleCoeffs.cutoffUp));
}

TEST_F(Ppm48k, ResetAndSilence) {
  s.level = 3.0f;
  s.envFollowerState.onePoleState.prevOut = 0.5f;
  ppmResetState(&s);
  EXPECT_EQ(0xc4160000u, bitsOf(ppmGetLevel(&s)));
  EXPECT_EQ(0u, bitsOf(envelope()));
  const std::vector<float> zeros(256, 0.0f);
  std::vector<float> y(256, 1.0f);
  ppmProcess(&c, &s, zeros.data(), y.data(), zeros.size());
  EXPECT_EQ(0u, bitsOf(envelope()));
  for (float v : y) ASSERT_EQ(0xc4160000u, bitsOf(v));
}

// A full-scale sample of either sign sets the envelope to exactly 1 at once;
// a lower one then decays towards it with a1Down.
TEST_F(Ppm48k, InstantAttackThenRelease) {
  for (float peak : {1.0f, -1.0f}) {
    ppmResetState(&s);
    EXPECT_BITS_EQ(floatOfBits(0x37f0d2f2u), ppmProcessSample(&c, &s, peak));
    EXPECT_BITS_EQ(1.0f, envelope());
    EXPECT_BITS_EQ(2.8708459e-05f, ppmGetLevel(&s));
    const float level = ppmProcessSample(&c, &s, 0.5f);
    const float expected = (1.0f - 0.5f) * pole().a1Down + 0.5f;
    EXPECT_BITS_EQ(expected, envelope());
    EXPECT_LT(envelope(), 1.0f);
    EXPECT_BITS_EQ(fastLinToDb(expected), level);
  }
}

// The release is nominally 20 dB in 1.7 s (1/e time 1.7 / ln 10 s), but it
// follows fastRcp's approximation in a1Down: exact at 44.1 kHz, while at
// 48 kHz fastRcp's error of 7e-6 makes 1 - a1Down 25 % too large and the
// meter falls 25 dB in 1.7 s.
TEST(Ppm, ReleaseOverOnePointSevenSeconds) {
  const struct {
    float fs;
    double dbAfter1p7s;
  } cases[] = {{44100.0f, -20.0}, {48000.0f, -25.04}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fs);
    PpmCoeffs c;
    PpmState s;
    ppmInit(&c);
    ppmSetSampleRate(&c, k.fs);
    ppmResetCoeffs(&c);
    ppmResetState(&s);
    ppmProcessSample(&c, &s, 1.0f);
    const std::vector<float> zeros((size_t)(k.fs * 1.7f), 0.0f);
    ppmProcess(&c, &s, zeros.data(), nullptr, zeros.size());
    EXPECT_NEAR(k.dbAfter1p7s, ppmGetLevel(&s), 0.05);
  }
}

// An envelope falling below 1e-30 reads exactly -600, not a very low level.
TEST_F(Ppm48k, DecayBelowFloorReadsMinus600) {
  const float justAbove = 1.00001e-30f;
  EXPECT_GT(ppmProcessSample(&c, &s, justAbove), -600.0f);
  EXPECT_GT(ppmGetLevel(&s), -600.0f);
  const float level = ppmProcessSample(&c, &s, 0.0f);
  EXPECT_LT(envelope(), 1e-30f);
  EXPECT_GT(envelope(), 0.0f);
  EXPECT_EQ(0xc4160000u, bitsOf(level));
}

TEST_F(Ppm48k, EmptyBlockKeepsStateButAppliesPendingChanges) {
  ppmProcessSample(&c, &s, 0.25f);
  const PpmState before = s;
  const float a1Down = pole().a1Down;
  envFollowerSetRelease(&c.envFollowerCoeffs, 0.1f);
  ppmProcess(&c, &s, nullptr, nullptr, 0);
  EXPECT_EQ(0, pole().dirtyBits);
  EXPECT_LT(pole().a1Down, a1Down);
  EXPECT_BITS_EQ(before.level, s.level);
  EXPECT_BITS_EQ(before.envFollowerState.onePoleState.prevOut, envelope());

  envFollowerSetRelease(&c.envFollowerCoeffs, ppmReleaseTimeConstant);
  PpmState* states[] = {&s};
  const float* none[] = {nullptr};
  ppmProcessChannels(&c, states, none, nullptr, 1, 0);
  EXPECT_EQ(0, pole().dirtyBits);
  EXPECT_BITS_EQ(a1Down, pole().a1Down);
  EXPECT_BITS_EQ(before.level, s.level);
}

// With an output, y[i] is the level after sample i; without one only the
// state moves, to the same place.
TEST_F(Ppm48k, OutputIsOptional) {
  const auto x = dsptest::noise(21, 300);
  PpmState withOutput = s, perSample = s;
  std::vector<float> y(x.size() + 1, 123.0f);
  ppmProcess(&c, &withOutput, x.data(), y.data(), x.size());
  ppmProcess(&c, &s, x.data(), nullptr, x.size());
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(bitsOf(ppmProcessSample(&c, &perSample, x[i])), bitsOf(y[i])) << i;
  EXPECT_EQ(123.0f, y.back());
  EXPECT_BITS_EQ(withOutput.level, s.level);
  EXPECT_BITS_EQ(withOutput.envFollowerState.onePoleState.prevOut, envelope());
  EXPECT_BITS_EQ(y[x.size() - 1], ppmGetLevel(&s));
}

// Block-wise processing equals the meter law sample by sample, for every
// block size from 1 to 100.
TEST_F(Ppm48k, BlockwiseEqualsSampleBySampleReference) {
  const size_t total = 1500;
  auto x = dsptest::noise(22, total);
  for (size_t i = 0; i < total; ++i) x[i] *= (i % 300 < 150) ? 1.0f : 1e-3f;  // bursts and decays
  for (size_t block = 1; block <= 100; ++block) {
    SCOPED_TRACE(block);
    ppmResetState(&s);
    ReferenceMeter ref{0.0f, pole().a1Down};
    std::vector<float> y(total), yRef(total);
    for (size_t start = 0; start < total; start += block) {
      const size_t n = start + block <= total ? block : total - start;
      ppmProcess(&c, &s, x.data() + start, y.data() + start, n);
      ASSERT_EQ(bitsOf(y[start + n - 1]), bitsOf(ppmGetLevel(&s)));
    }
    for (size_t i = 0; i < total; ++i) yRef[i] = ref.step(x[i]);
    ASSERT_EQ(-1, dsptest::firstBitDifference(yRef.data(), y.data(), total));
    ASSERT_EQ(bitsOf(ref.env), bitsOf(envelope()));
  }
}

// Channels share the coefficients but not their states; a null output array
// or a null entry in it means no level output for that channel.
TEST_F(Ppm48k, ChannelsAreIndependent) {
  const size_t n = 200;
  const auto a = dsptest::noise(31, n), b = dsptest::noise(32, n, -0.1f, 0.1f), z = std::vector<float>(n, 0.0f);
  const float* x[] = {a.data(), b.data(), z.data()};
  PpmState st[3], alone[3];
  for (auto& v : st) ppmResetState(&v);
  for (auto& v : alone) ppmResetState(&v);
  PpmState* ptrs[] = {&st[0], &st[1], &st[2]};
  std::vector<float> y0(n), y2(n), yAlone(n);
  float* y[] = {y0.data(), nullptr, y2.data()};
  ppmProcessChannels(&c, ptrs, x, y, 3, n);
  for (int ch = 0; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    ppmProcess(&c, &alone[ch], x[ch], yAlone.data(), n);
    if (y[ch]) {
      EXPECT_EQ(-1, dsptest::firstBitDifference(yAlone.data(), y[ch], n));
    }
    EXPECT_BITS_EQ(alone[ch].level, st[ch].level);
    EXPECT_BITS_EQ(alone[ch].envFollowerState.onePoleState.prevOut, st[ch].envFollowerState.onePoleState.prevOut);
  }
  EXPECT_EQ(0xc4160000u, bitsOf(st[2].level));

  for (auto& v : st) ppmResetState(&v);
  ppmProcessChannels(&c, ptrs, x, nullptr, 3, n);
  for (int ch = 0; ch < 3; ++ch) EXPECT_BITS_EQ(alone[ch].level, st[ch].level);
}
