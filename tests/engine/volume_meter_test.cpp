// Volume law, gain glide and meter, observed through rendered output.
#include <math.h>

#include "engine_fixture.h"
#include "support/parameter_facts.h"

namespace {

// Renders note 69 at fs for n samples with Volume set before activation (so
// the smoothed gain starts at its target).
std::vector<float> renderAtVolume(float volume, size_t n, float fs = 48000.0f) {
  EngineHolder e;
  engineSetParameter(e.get(), engineParamVolume, volume);
  EXPECT_TRUE(e.activate(fs));
  e.noteOn(69);
  return e.render(n);
}

// The cubic law gives powers of two for these volumes, so the output is the
// unity-gain output scaled exactly.
TEST(EngineVolume, CubicLawScalesTheOutput) {
  struct VolumeCase {
    float volume;
    float gain;
  };
  const VolumeCase cases[] = {{100.0f, 1.0f}, {50.0f, 0.125f}, {25.0f, 0.015625f}, {0.0f, 0.0f}};
  const std::vector<float> unity = renderAtVolume(100.0f, 2048);
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.volume);
    EngineHolder e;
    engineSetParameter(e.get(), engineParamVolume, c.volume);
    EXPECT_EQ(bitsOf(probeGain(e.get())->target), bitsOf(c.gain));
    const std::vector<float> y = renderAtVolume(c.volume, unity.size());
    for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(bitsOf(y[i]), bitsOf(unity[i] * c.gain)) << i;
  }
}

// The product's defaults, given after engineInit as the processor gives
// them, play as that Volume set by hand plays (at the default Volume 50 %,
// gain 0.125: the cubic law above), at the default Master tune.
TEST(EngineVolume, DefaultsPlayAsTheirValuesSetByHand) {
  EngineHolder e;
  ASSERT_TRUE(e.activate(48000.0f));
  e.noteOn(69);
  const std::vector<float> y = e.render(1024);
  const std::vector<float> byHand = renderAtVolume(parameterDefaultFloatOf(paramIdVolume), 1024);
  for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(bitsOf(y[i]), bitsOf(byHand[i])) << i;
  EXPECT_EQ(bitsOf(e->masterTune), bitsOf(parameterDefaultFloatOf(paramIdMasterTune)));
}

// A volume change glides with time constant 0.05 s: from gain 1 to 0 the
// first sample is scaled by the smoother's coefficient, and after 0.05 s
// about 1/e of the gain is left. Parameters other than 0 and 1 do nothing.
TEST(EngineVolume, ChangeGlidesOverFiftyMilliseconds) {
  const float fs = 48000.0f;
  EngineHolder e;
  engineSetParameter(e.get(), engineParamVolume, 100.0f);
  ASSERT_TRUE(e.activate(fs));
  e.noteOn(69);
  e.render(480);
  EngineHolder unity;  // the same note at gain 1 throughout
  engineSetParameter(unity.get(), engineParamVolume, 100.0f);
  ASSERT_TRUE(unity.activate(fs));
  unity.noteOn(69);
  unity.render(480);

  engineSetParameter(e.get(), 7, 0.0f);
  engineSetParameter(e.get(), engineParamLevel, 0.0f);
  engineSetParameter(e.get(), engineParamVolume, 0.0f);
  EXPECT_EQ(bitsOf(probeGain(e.get())->target), 0u);
  const size_t n = 2400;  // 0.05 s
  const std::vector<float> y = e.render(n), x = unity.render(n);
  const float a1 = probeGain(e.get())->smootherCoeffs.a1Up;
  EXPECT_EQ(bitsOf(y[0]), bitsOf(a1 * x[0]));
  float g = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    g = (g - 0.0f) * a1 + 0.0f;
    ASSERT_EQ(bitsOf(y[i]), bitsOf(g * x[i])) << i;
  }
  EXPECT_NEAR(g, expf(-1.0f), 0.01f);  // fastRcp makes it a little faster
}

// Once the gain has settled, it stays bit for bit where it is, whatever the
// block sizes.
TEST(EngineVolume, SettledGainStaysPut) {
  EngineHolder e;
  ASSERT_TRUE(e.activate(44100.0f));
  engineSetParameter(e.get(), engineParamVolume, 73.0f);
  e.noteOn(69);
  for (int b = 0; b < 200; ++b) e.render(4096);  // ~18 s: far past settling
  const float settled = probeGain(e.get())->smootherState.prevOut;
  for (size_t n : {1, 7, 64, 1000}) {
    e.render(n);
    ASSERT_EQ(bitsOf(probeGain(e.get())->smootherState.prevOut), bitsOf(settled));
  }
  const float c = 73.0f * 0.01f;
  // The smoother stalls where its step no longer moves it, a little short of
  // the target.
  EXPECT_NEAR(settled, (c * c) * c, 1e-3f * (c * c) * c);
}

// The meter follows the output: near 0 dB for a full-scale tone; after the
// note is released it falls block by block at the release rate (about 25 dB
// in 1.7 s at 48 kHz: the coefficient 0x3f7ffdaf, not the ideal 20 dB) and
// finally reads exactly -600.
TEST(EngineMeter, RisesWithTheToneAndFallsAfterRelease) {
  EngineHolder e;
  engineSetParameter(e.get(), engineParamVolume, 100.0f);
  ASSERT_TRUE(e.activate(48000.0f));
  e.noteOn(69);
  e.render(4800);
  const float peak = e.level();
  EXPECT_NEAR(peak, 0.0f, 0.05f);
  const float envelope = probeMeter(e.get())->envFollowerState.onePoleState.prevOut;

  e.noteOff(69);
  float last = peak;
  for (int b = 0; b < 17; ++b) {  // 1.7 s
    const std::vector<float> y = e.render(4800);
    for (float x : y) ASSERT_EQ(bitsOf(x), 0u);
    EXPECT_LT(e.level(), last);
    last = e.level();
  }
  float expected = envelope;
  for (int i = 0; i < 17 * 4800; ++i) expected = (expected - 0.0f) * floatOfBits(0x3f7ffdaf) + 0.0f;
  EXPECT_EQ(bitsOf(probeMeter(e.get())->envFollowerState.onePoleState.prevOut), bitsOf(expected));
  EXPECT_EQ(bitsOf(e.level()), bitsOf(fastLinToDb(expected)));
  EXPECT_NEAR(peak - last, 25.06f, 0.1f);

  for (int b = 0; b < 600 && e.level() != -600.0f; ++b) e.render(4800);
  EXPECT_EQ(bitsOf(e.level()), bitsOf(-600.0f));
}

}  // namespace
