// Multichannel templates: the same bits and the same state as the plain
// operations they forward to, self-pointing state arrays, and the exact
// process signatures the engine links against.
#include "dsp/korvane.h"

#include <type_traits>
#include <vector>

#include "dsp_test_util.h"

// Comparing the member pointer's exact type catches changes that an ordinary call would still
// compile with, such as an added const qualifier or a different integer type for the sample count.
static_assert(std::is_same<decltype(&Korvane::Gain<1>::process),
                           void (Korvane::Gain<1>::*)(const float* const*, float* const*, size_t)>::value,
              "Gain<N>::process signature");
static_assert(std::is_same<decltype(&Korvane::PPM<1>::process),
                           void (Korvane::PPM<1>::*)(const float* const*, float* const*, size_t)>::value,
              "PPM<N>::process signature");
// Sampler's process differs from the other two: the second argument gives one input length per
// channel, since sources of different lengths can play side by side.
static_assert(std::is_same<decltype(&Korvane::Sampler<1>::process),
                           void (Korvane::Sampler<1>::*)(const float* const*, const size_t*, float* const*, size_t)>::value,
              "Sampler<N>::process signature");
static_assert(!std::is_polymorphic<Korvane::Gain<1>>::value && !std::is_polymorphic<Korvane::PPM<1>>::value &&
                  !std::is_polymorphic<Korvane::Sampler<1>>::value,
              "no virtual methods");
// A memberwise copy would carry over statePtrs still holding the addresses of the source's states,
// so the copy would advance the other object's channels.
static_assert(!std::is_copy_constructible<Korvane::PPM<1>>::value && !std::is_copy_assignable<Korvane::Sampler<1>>::value,
              "objects that point into themselves cannot be copied");
static_assert(std::is_standard_layout<Korvane::PPM<2>>::value && std::is_standard_layout<Korvane::Sampler<2>>::value,
              "plain member layout");

namespace {

// Equality is by bit pattern, so -0.0 and +0.0 count as different and a NaN equals itself. Only
// the level and the follower's last output are compared.
bool sameState(const PpmState& a, const PpmState& b) {
  return bitsOf(a.level) == bitsOf(b.level) &&
         bitsOf(a.envFollowerState.onePoleState.prevOut) == bitsOf(b.envFollowerState.onePoleState.prevOut);
}

bool sameState(const SamplerState& a, const SamplerState& b) {
  return bitsOf(a.position) == bitsOf(b.position) && a.phase == b.phase;
}

// The sizes add up to 410, which must stay within the 500 and 600 sample buffers below. An empty
// block comes first, before any sample has been processed, and another in mid-stream.
const size_t blockSizes[] = {0, 1, 7, 64, 0, 333, 5};

}  // namespace

TEST(Korvane, ConstructorsMatchInitAndPointIntoTheObject) {
  Korvane::PPM<3> ppm;
  Korvane::Sampler<2> sampler;
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(&ppm.states[c], ppm.statePtrs[c]);
  for (size_t c = 0; c < 2; ++c) EXPECT_EQ(&sampler.states[c], sampler.statePtrs[c]);
  PpmCoeffs pc;
  // pc starts uninitialised, so the byte compare below holds only if ppmInit and the constructor
  // leave every byte alike, padding included.
  ppmInit(&pc);
  EXPECT_EQ(0, memcmp(&pc, &ppm.coeffs, sizeof pc));
  EXPECT_EQ(1.0f, sampler.coeffs.rate);
  Korvane::Gain<2> gain;
  GainCoeffs gc;
  gainInit(&gc);
  EXPECT_EQ(0, memcmp(&gc, &gain.coeffs, sizeof gc));
}

// Gain<1> in place (one pointer array for x and y), Gain<1> with separate
// buffers and plain gainProcess give the same bits, block after block,
// through target changes; empty blocks still apply pending changes.
TEST(Korvane, GainMatchesPlainOperations) {
  Korvane::Gain<1> inPlace, separate;
  GainCoeffs plain;
  gainInit(&plain);
  inPlace.setSampleRate(44100.0f);
  separate.setSampleRate(44100.0f);
  gainSetSampleRate(&plain, 44100.0f);
  inPlace.setTarget(0.125f);
  separate.setTarget(0.125f);
  gainSetTarget(&plain, 0.125f);
  // Resetting after the target is set starts the gain at 0.125 with no glide, so all three objects
  // enter the loop in the same state.
  inPlace.reset();
  separate.reset();
  gainResetCoeffs(&plain);

  const auto x = dsptest::noise(61, 500);
  std::vector<float> buf = x, ySep(x.size()), yPlain(x.size());
  size_t at = 0;
  float target = 0.125f;
  for (size_t n : blockSizes) {
    // The target moves before every block, the empty ones too: 0.125 gives 0.385, then 1.165, then
    // 3.505. The smoother is therefore still gliding when the next change arrives.
    target = target * 3.0f + 0.01f;
    inPlace.setTarget(target);
    separate.setTarget(target);
    gainSetTarget(&plain, target);
    float* io[] = {buf.data() + at};
    const float* xs[] = {x.data() + at};
    float* ys[] = {ySep.data() + at};
    // The same pointer array serves as input and output, so each sample of buf must be read before
    // it is overwritten. buf began as a copy of x, which keeps it comparable with the other two.
    inPlace.process(io, io, n);
    separate.process(xs, ys, n);
    gainProcess(&plain, x.data() + at, yPlain.data() + at, n);
    at += n;
  }
  EXPECT_EQ(-1, dsptest::firstBitDifference(yPlain.data(), buf.data(), at));
  EXPECT_EQ(-1, dsptest::firstBitDifference(yPlain.data(), ySep.data(), at));
  // GainCoeffs holds the smoother's state as well as its coefficients, so this one compare covers
  // both.
  EXPECT_EQ(0, memcmp(&plain, &inPlace.coeffs, sizeof plain));
  EXPECT_EQ(0, memcmp(&plain, &separate.coeffs, sizeof plain));

  // The new time constant stays pending until a process call. Zero samples must clear the dirty
  // bits yet leave the smoothed gain where the plain record has it.
  onePoleSetTimeConstant(&inPlace.coeffs.smootherCoeffs, 0.2f);
  float* io[] = {buf.data()};
  inPlace.process(io, io, 0);
  EXPECT_EQ(0, inPlace.coeffs.smootherCoeffs.dirtyBits);
  EXPECT_BITS_EQ(plain.smootherState.prevOut, inPlace.coeffs.smootherState.prevOut);
}

// A null y, a y whose only entry is null and a real output buffer leave three
// PPM<1> objects, and the plain records, in the same state; getLevel(0) is
// the last level written.
TEST(Korvane, PpmMatchesPlainOperationsWithOrWithoutOutput) {
  Korvane::PPM<1> noY, nullEntry, withY;
  PpmCoeffs pc;
  PpmState ps;
  ppmInit(&pc);
  for (Korvane::PPM<1>* m : {&noY, &nullEntry, &withY}) {
    m->setSampleRate(48000.0f);
    m->reset();
    EXPECT_BITS_EQ(-600.0f, m->getLevel(0));
  }
  ppmSetSampleRate(&pc, 48000.0f);
  ppmResetCoeffs(&pc);
  ppmResetState(&ps);

  auto x = dsptest::noise(62, 500);
  // From sample 250 the signal drops by 40 dB, inside the 333-sample block that covers 72 to 404,
  // so the falling side of the meter is exercised as well as the rising one.
  for (size_t i = 250; i < x.size(); ++i) x[i] *= 0.01f;
  std::vector<float> y(x.size()), yPlain(x.size());
  size_t at = 0;
  for (size_t n : blockSizes) {
    const float* xs[] = {x.data() + at};
    float* none[] = {nullptr};
    float* ys[] = {y.data() + at};
    noY.process(xs, nullptr, n);
    nullEntry.process(xs, none, n);
    withY.process(xs, ys, n);
    ppmProcess(&pc, &ps, x.data() + at, yPlain.data() + at, n);
    at += n;
    EXPECT_TRUE(sameState(ps, noY.states[0]));
    EXPECT_TRUE(sameState(ps, nullEntry.states[0]));
    EXPECT_TRUE(sameState(ps, withY.states[0]));
    // The first block is empty, and at - 1 would wrap around while at is still 0.
    if (at > 0) {
      EXPECT_BITS_EQ(y[at - 1], withY.getLevel(0));
    }
  }
  EXPECT_EQ(-1, dsptest::firstBitDifference(yPlain.data(), y.data(), at));
  EXPECT_BITS_EQ(y[at - 1], noY.getLevel(0));
  EXPECT_BITS_EQ(y[at - 1], nullEntry.getLevel(0));
}

TEST(Korvane, PpmResetSilencesEveryChannel) {
  Korvane::PPM<4> m;
  m.setSampleRate(44100.0f);
  m.reset();
  const std::vector<float> loud(32, 0.9f);
  const float* x[] = {loud.data(), loud.data(), loud.data(), loud.data()};
  m.process(x, nullptr, loud.size());
  // A steady 0.9 is about -0.92 dB, so the meter must nearly reach it within 32 samples. Channel 3
  // is the last, which shows that the loop covers every channel.
  EXPECT_GT(m.getLevel(3), -1.0f);
  // This leaves a coefficient change pending, so the check after reset shows that reset applies it
  // as well as clearing the states.
  envFollowerSetRelease(&m.coeffs.envFollowerCoeffs, 0.5f);
  m.reset();
  EXPECT_EQ(0, m.coeffs.envFollowerCoeffs.onePoleCoeffs.dirtyBits);
  for (size_t c = 0; c < 4; ++c) {
    // 0xc4160000 is the bit pattern of -600.0f, the level given for silence. The zero pattern
    // below admits +0.0 only.
    EXPECT_EQ(0xc4160000u, bitsOf(m.getLevel(c)));
    EXPECT_EQ(0u, bitsOf(m.states[c].envFollowerState.onePoleState.prevOut));
  }
  // An empty block applies a pending change and leaves every state alone.
  envFollowerSetRelease(&m.coeffs.envFollowerCoeffs, ppmReleaseTimeConstant);
  m.process(x, nullptr, 0);
  EXPECT_EQ(0, m.coeffs.envFollowerCoeffs.onePoleCoeffs.dirtyBits);
  EXPECT_EQ(0xc4160000u, bitsOf(m.getLevel(0)));
}

// Sampler<1> and Sampler<2> against bare records over the same blocks, rate
// changes and lengths (one of them empty): same output, same state.
TEST(Korvane, SamplerMatchesPlainOperations) {
  // b has just 9 samples, so it runs out early while a is still playing: the first eight frames
  // take it to about 6.3, and the 64 frames at rate 1.1 carry it past the end.
  const auto a = dsptest::noise(63, 120), b = dsptest::noise(64, 9);
  Korvane::Sampler<1> one;
  Korvane::Sampler<2> two;
  SamplerCoeffs c;
  SamplerState sa, sb;
  samplerInit(&c);
  one.reset();
  two.reset();
  samplerResetState(&sa);
  samplerResetState(&sb);

  std::vector<float> y1(600), y2a(600), y2b(600), ya(600), yb(600);
  const float* xs[] = {a.data(), b.data()};
  const size_t lens[] = {a.size(), b.size()};
  size_t at = 0;
  float rate = 0.3f;
  for (size_t n : blockSizes) {
    rate += 0.2f;
    one.setRate(rate);
    two.setRate(rate);
    samplerSetRate(&c, rate);
    float* y1s[] = {y1.data() + at};
    float* y2s[] = {y2a.data() + at, y2b.data() + at};
    one.process(xs, lens, y1s, n);
    two.process(xs, lens, y2s, n);
    // Both plain channels share one coefficient record and keep separate states, as the two
    // channels of Sampler<2> do.
    samplerProcess(&c, &sa, a.data(), a.size(), ya.data() + at, n);
    samplerProcess(&c, &sb, b.data(), b.size(), yb.data() + at, n);
    at += n;
    EXPECT_TRUE(sameState(sa, one.states[0]));
    EXPECT_TRUE(sameState(sa, two.states[0]));
    EXPECT_TRUE(sameState(sb, two.states[1]));
  }
  EXPECT_EQ(-1, dsptest::firstBitDifference(ya.data(), y1.data(), at));
  EXPECT_EQ(-1, dsptest::firstBitDifference(ya.data(), y2a.data(), at));
  EXPECT_EQ(-1, dsptest::firstBitDifference(yb.data(), y2b.data(), at));
  EXPECT_EQ(samplerPhaseDone, two.states[1].phase);

  // With an empty source the sampler must finish without reading a sample. The position still
  // moves: the first of the four frames sits at 0, so three steps at rate 1 end at 3.
  const size_t zero[] = {0};
  float* y1s[] = {y1.data()};
  one.reset();
  one.setRate(1.0f);
  one.process(xs, zero, y1s, 4);
  EXPECT_EQ(samplerPhaseDone, one.states[0].phase);
  EXPECT_EQ(3.0f, one.states[0].position);
  one.reset();
  EXPECT_EQ(samplerPhaseNotStarted, one.states[0].phase);
  EXPECT_EQ(0.0f, one.states[0].position);
}
