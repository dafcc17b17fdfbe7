// Activation: sample length and memory request per sample rate (including
// rates no host should send), the first samples of the test tone, and the
// meter right after a reset.
#include <math.h>

#include "engine_fixture.h"

namespace {

struct RateCase {
  const char* name;
  float fs;
  uint64_t length;
  uint64_t bytes;
};

const RateCase kRates[] = {
    {"0 Hz", 0.0f, 0, 0},
    {"44.1 kHz", 44100.0f, 441000, 1764000},
    {"48 kHz", 48000.0f, 480000, 1920000},
    {"fractional rate rounds up", 0.05f, 1, 4},
    {"negative", -1.0f, 0, 0},
    {"negative zero", -0.0f, 0, 0},
    {"NaN", NAN, 0, 0},
    {"infinity", INFINITY, 0, 0},
    {"minus infinity", -INFINITY, 0, 0},
    // 10 * fs = 1e18 samples still fits the byte count...
    {"1e17 Hz", 1e17f, 999999984306749440ull, 3999999937226997760ull},
    // ...5e18 samples do not (x 4 would wrap): the request is refused outright.
    {"5e17 Hz", 5e17f, 4999999990253223936ull, UINT64_MAX},
    // 1e31 samples do not even fit 64 bits.
    {"1e30 Hz", 1e30f, UINT64_MAX, UINT64_MAX},
};

TEST(EngineActivation, SampleLengthAndMemoryRequestPerRate) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(c.name);
    EngineHolder e;
    engineSetSampleRate(e.get(), c.fs);
    EXPECT_EQ(e->sampleLength, c.length);
    EXPECT_EQ(engineMemReq(e.get()), c.bytes);
    EXPECT_EQ(bitsOf(e->currentSampleRate), bitsOf(c.fs));
  }
}

TEST(EngineActivation, FirstSamplesOfTheTestTone) {
  struct ToneCase {
    float fs;
    std::vector<float> first;
  };
  const ToneCase cases[] = {
      {48000.0f, {0.057384327f, 0.1142611f, 0.17050312f}},
      {44100.0f, {0.0624365f}},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.fs);
    EngineHolder e;
    ASSERT_TRUE(e.activate(c.fs));
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(bitsOf(e->sampleData[i]), bitsOf(c.first[i])) << i;
    EXPECT_EQ(bitsOf(e.level()), bitsOf(-600.0f));
    EXPECT_EQ(e->note, engineNoNote);
  }
}

// The tone reaches its peaks and crosses zero where a 440 Hz sine should.
TEST(EngineActivation, TestToneIsTenSecondsOfA440HzSine) {
  EngineHolder e;
  ASSERT_TRUE(e.activate(44100.0f));
  float lo = 0.0f, hi = 0.0f;
  size_t rising = 0;
  for (uint64_t i = 0; i < e->sampleLength; ++i) {
    const float x = e->sampleData[i];
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
    if (i > 0 && e->sampleData[i - 1] < 0.0f && x >= 0.0f) ++rising;
  }
  EXPECT_EQ(hi, 1.0f);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_NEAR((double)rising, 4400.0, 1.0);
}

// Whatever the rate, a reset leaves the meter at -600 and forgets the note.
// Without a sample a held note renders exact silence. (A NaN or infinite
// rate also gives no sample, but the gain stage's coefficients become NaN
// then, so its output is not silence; that is the gain stage's affair.)
TEST(EngineActivation, EmptySampleRatesRenderSilence) {
  for (float fs : {0.0f, -0.0f, -1.0f}) {
    SCOPED_TRACE(fs);
    EngineHolder e;
    e.noteOn(60);
    ASSERT_TRUE(e.activate(fs));
    EXPECT_EQ(e->note, engineNoNote);
    EXPECT_EQ(bitsOf(e.level()), bitsOf(-600.0f));
    e.noteOn(69);
    for (float x : e.render(256)) ASSERT_EQ(bitsOf(x), 0u);
  }
}

// Reading the level before any activation, or another index, is defined.
TEST(EngineActivation, ParametersReadBeforeActivation) {
  EngineHolder e;
  EXPECT_EQ(bitsOf(e.level()), bitsOf(-600.0f));
  EXPECT_EQ(bitsOf(engineGetParameter(e.get(), engineParamVolume)), 0u);
  EXPECT_EQ(bitsOf(engineGetParameter(e.get(), 12345)), 0u);
  EXPECT_EQ(e->sampleLength, 0u);
  EXPECT_EQ(engineMemReq(e.get()), 0u);
}

// Re-activation at another rate rebuilds the sample, releases the held note
// and rewinds: the first block after it equals a fresh engine's.
TEST(EngineActivation, ReactivationStartsOver) {
  EngineHolder a, b;
  ASSERT_TRUE(a.activate(48000.0f));
  a.noteOn(69);
  a.render(1000);
  ASSERT_TRUE(a.activate(44100.0f));
  EXPECT_EQ(a->note, engineNoNote);
  ASSERT_TRUE(b.activate(44100.0f));
  a.noteOn(72);
  b.noteOn(72);
  const std::vector<float> ya = a.render(512), yb = b.render(512);
  for (size_t i = 0; i < ya.size(); ++i) ASSERT_EQ(bitsOf(ya[i]), bitsOf(yb[i])) << i;
  EXPECT_EQ(bitsOf(a.level()), bitsOf(b.level()));
}

}  // namespace
