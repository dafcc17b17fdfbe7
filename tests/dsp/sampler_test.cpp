// Sampler: playback sequences, silence outside the buffer, the stop past
// the end, odd rates, and block-wise processing against a reference that
// bounds-checks every tap.
#include "dsp/sampler.h"

#include <math.h>

#include <vector>

#include "dsp_test_util.h"

namespace {

struct Playback {
  std::vector<float> y;
  SamplerState state;
};

// Plays `buffer` at `rate` from `start` for n samples, one call per sample so
// that the phase after every sample can be checked.
Playback play(const std::vector<float>& buffer, float rate, double start, size_t n, std::vector<SamplerPhase>* phases = nullptr,
              std::vector<double>* positions = nullptr) {
  SamplerCoeffs c;
  samplerInit(&c);
  samplerSetRate(&c, rate);
  Playback r;
  samplerResetState(&r.state);
  r.state.position = start;
  r.y.assign(n, 99.0f);
  for (size_t i = 0; i < n; ++i) {
    samplerProcess(&c, &r.state, buffer.data(), buffer.size(), &r.y[i], 1);
    if (phases) phases->push_back(r.state.phase);
    if (positions) positions->push_back(r.state.position);
  }
  return r;
}

// The playback law written out with a bounds check on every tap: the
// position and the split into tap and fraction in double, the fraction
// rounded once to single precision, the spline in single precision.
float referenceTap(const std::vector<float>& x, double j) { return (j >= 0 && j < (double)x.size()) ? x[(size_t)j] : 0.0f; }

float referenceSample(const std::vector<float>& x, double p) {
  if (p < -2.0) return 0.0f;
  double k;
  float d;
  if (p >= 1.0) {
    k = (double)(uint64_t)p;
    d = (float)(p - k);
  } else if (p >= 0.0) {
    k = 0;
    d = (float)p;
  } else if (p >= -1.0) {
    k = -1;
    d = (float)(p + 1.0);
  } else {
    k = -2;
    d = (float)(p + 2.0);
  }
  if (k >= (double)x.size() + 1) return 0.0f;
  const float sixth = 0.16666667f, twoThirds = 0.6666667f;
  const float w0 = ((d * -sixth + 0.5f) * d + -0.5f) * d + sixth;
  const float w1 = ((d * 0.5f + -1.0f) * d) * d + twoThirds;
  const float w2 = ((d * -0.5f + 0.5f) * d + 0.5f) * d + sixth;
  const float w3 = ((d * sixth) * d) * d;
  return w3 * referenceTap(x, k + 2) + (w2 * referenceTap(x, k + 1) + (w1 * referenceTap(x, k) + w0 * referenceTap(x, k - 1)));
}

void expectSequence(const std::vector<float>& expected, const std::vector<float>& y) {
  ASSERT_LE(expected.size(), y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_BITS_EQ(i < expected.size() ? expected[i] : 0.0f, y[i]);
  }
}

}  // namespace

TEST(Sampler, InitAndReset) {
  SamplerCoeffs c;
  samplerInit(&c);
  EXPECT_EQ(1.0f, c.rate);
  SamplerState s{7.5f, samplerPhaseDone};
  samplerResetState(&s);
  EXPECT_EQ(0u, bitsOf(s.position));
  EXPECT_EQ(samplerPhaseNotStarted, s.phase);
}

// {1, 2, 3} at rate 1: six samples playing, then done with the position
// frozen at 6.
TEST(Sampler, ThreeSamplesAtRateOne) {
  std::vector<SamplerPhase> phases;
  std::vector<double> positions;
  const Playback r = play({1, 2, 3}, 1.0f, 0.0f, 10, &phases, &positions);
  expectSequence({1.0f, 2.0f, 2.3333333f, 0.5f, 0.0f, 0.0f}, r.y);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(samplerPhasePlaying, phases[i]) << i;
    EXPECT_EQ((double)(i + 1), positions[i]) << i;
  }
  for (size_t i = 6; i < 10; ++i) {
    EXPECT_EQ(samplerPhaseDone, phases[i]) << i;
    EXPECT_EQ(6.0f, positions[i]) << i;
  }
}

TEST(Sampler, ThreeSamplesAtHalfRate) {
  const Playback r = play({1, 2, 3}, 0.5f, 0.0f, 16);
  expectSequence({1.0f, 1.5f, 2.0f, 2.4166667f, 2.3333333f, 1.4791666f, 0.5f, 0.062499985f}, r.y);
  EXPECT_EQ(5.5f, r.state.position);
  EXPECT_EQ(samplerPhaseDone, r.state.phase);
}

// Before position -2 everything is silent; the spline's support reaches the
// single sample from -1 on (d = 0 there: weights 1/6, 2/3, 1/6).
TEST(Sampler, StartBeforeTheBuffer) {
  std::vector<SamplerPhase> phases;
  const Playback r = play({1}, 1.0f, -3.0f, 9, &phases);
  expectSequence({0.0f, 0.0f, 0.16666667f, 0.6666667f, 0.16666667f, 0.0f, 0.0f}, r.y);
  EXPECT_EQ(samplerPhasePlaying, phases[6]);
  EXPECT_EQ(samplerPhaseDone, phases[7]);
  EXPECT_EQ(4.0f, r.state.position);
}

// L = 0: the buffer pointer is never read (null here), the output is silent
// and playback stops at the fourth sample with the position at 3.
TEST(Sampler, EmptyBuffer) {
  SamplerCoeffs c;
  samplerInit(&c);
  SamplerState s;
  samplerResetState(&s);
  float y[6];
  for (int i = 0; i < 6; ++i) {
    samplerProcess(&c, &s, nullptr, 0, &y[i], 1);
    EXPECT_EQ(0u, bitsOf(y[i])) << i;
    EXPECT_EQ(i < 3 ? samplerPhasePlaying : samplerPhaseDone, s.phase) << i;
  }
  EXPECT_EQ(3.0f, s.position);
}

// At an integer position k inside the buffer the output is
// x[k-1]/6 + 2 x[k]/3 + x[k+1]/6.
TEST(Sampler, IntegerPositionSmoothsNeighbours) {
  const std::vector<float> x = {0.0f, 6.0f, -3.0f, 12.0f, 0.0f};
  const Playback r = play(x, 0.0f, 2.0f, 3);
  const float expected = 0.16666667f * 12.0f + (0.6666667f * -3.0f + 0.16666667f * 6.0f);
  for (float v : r.y) EXPECT_BITS_EQ(expected, v);
  EXPECT_EQ(2.0f, r.state.position);  // rate 0 holds the position
}

TEST(Sampler, OddRates) {
  const std::vector<float> x = {1, 2, 3};
  {
    SCOPED_TRACE("NaN rate: one sample plays, then silence and done");
    std::vector<SamplerPhase> phases;
    const Playback r = play(x, NAN, 0.0f, 4, &phases);
    expectSequence({1.0f}, r.y);
    EXPECT_TRUE(isnan(r.state.position));
    EXPECT_EQ(samplerPhasePlaying, phases[0]);
    EXPECT_EQ(samplerPhaseDone, phases[1]);
    EXPECT_EQ(samplerPhaseDone, phases[3]);
  }
  {
    SCOPED_TRACE("negative rate: backwards, then silent below -2 while still playing");
    const Playback r = play(x, -1.0f, 2.0f, 8);
    expectSequence({2.3333333f, 2.0f, 1.0f, 0.16666667f}, r.y);
    EXPECT_EQ(-6.0f, r.state.position);
    EXPECT_EQ(samplerPhasePlaying, r.state.phase);
  }
  {
    SCOPED_TRACE("a start beyond L + 2 is done at once, position untouched");
    const Playback r = play(x, 1.0f, 5.25f, 2);
    expectSequence({}, r.y);
    EXPECT_EQ(5.25f, r.state.position);
    EXPECT_EQ(samplerPhaseDone, r.state.phase);
  }
}

TEST(Sampler, EmptyBlockTouchesNothing) {
  SamplerCoeffs c;
  samplerInit(&c);
  const float x[] = {1, 2, 3};
  for (SamplerPhase phase : {samplerPhaseNotStarted, samplerPhasePlaying, samplerPhaseDone}) {
    SamplerState s{1.25f, phase};
    samplerProcess(&c, &s, x, 3, nullptr, 0);
    EXPECT_EQ(1.25f, s.position);
    EXPECT_EQ(phase, s.phase);
  }
}

// Block-wise playback equals the bounds-checked reference sample by sample,
// for every block size from 1 to 100, over several lengths, starts and rates
// (the rate changing between blocks in the last case). The reference reads
// taps through a range check, so this also pins the unchecked fast path.
TEST(Sampler, BlockwiseEqualsSampleBySampleReference) {
  const struct {
    size_t length;
    double start;
    float rate;
    bool varyRate;
  } cases[] = {{0, 0.0f, 1.0f, false},   {1, -2.5f, 0.37f, false},   {3, 0.0f, 0.5f, false},   {5, -1.25f, 1.0f, false},
               {64, 0.0f, 1.37f, false}, {64, 70.0f, -0.71f, false}, {200, 0.1f, 0.93f, true}, {64, 3.0f, 0.0f, false}};
  const size_t total = 300;
  for (const auto& k : cases) {
    const auto buffer = dsptest::noise((uint32_t)k.length + 41u, k.length);
    for (size_t block = 1; block <= 100; ++block) {
      SCOPED_TRACE(testing::Message() << "length " << k.length << " rate " << k.rate << " block " << block);
      SamplerCoeffs c;
      samplerInit(&c);
      SamplerState s;
      samplerResetState(&s);
      s.position = k.start;
      double p = k.start;
      SamplerPhase phase = samplerPhaseNotStarted;
      const double end = (double)(k.length + 2);
      dsptest::Rng rates(5);
      std::vector<float> y(total), yRef(total);
      for (size_t start = 0; start < total; start += block) {
        const size_t n = start + block <= total ? block : total - start;
        const float rate = k.varyRate ? rates.uniform(0.25f, 2.0f) : k.rate;
        samplerSetRate(&c, rate);
        samplerProcess(&c, &s, buffer.data(), buffer.size(), y.data() + start, n);
        for (size_t i = start; i < start + n; ++i) {
          if (p <= end) {
            yRef[i] = referenceSample(buffer, p);
            p = p + (double)rate;
            phase = samplerPhasePlaying;
          } else {
            yRef[i] = 0.0f;
            phase = samplerPhaseDone;
          }
        }
      }
      ASSERT_EQ(-1, dsptest::firstBitDifference(yRef.data(), y.data(), total));
      ASSERT_EQ(bitsOf(p), bitsOf(s.position));
      ASSERT_EQ(phase, s.phase);
    }
  }
}

// The four-sample step either writes the bits of four single steps and
// leaves the state where they would, or writes nothing and moves nothing:
// for starts inside, at and across the interior's edges (interior for
// 1 <= p < length - 2), for rates that leave it at once (NaN, infinite,
// huge) and where the buffer is too short to have one. With
// the vector path it takes every start whose four positions are interior.
TEST(Sampler, FourStepsEqualFourSingleStepsOrNothing) {
  const struct {
    size_t length;
    double start;
    float rate;
    bool interior;  // all four positions in [1, length - 2)
  } cases[] = {{64, 1.0, 1.0f, true},        {64, 10.3, 1.37f, true},  {64, 0.999, 1.0f, false}, {64, 58.9, 1.0f, true},
               {64, 59.1, 1.0f, false},      {64, 61.5, -0.71f, true}, {64, 3.0, -0.71f, false}, {64, 20.0, 0.0f, true},
               {3, 1.0, 0.1f, false},        {64, NAN, 1.0f, false},   {64, 10.0, NAN, false},   {64, 10.0, INFINITY, false},
               {64, 10.0, -INFINITY, false}, {64, 10.0, 1e30f, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "length " << k.length << " start " << k.start << " rate " << k.rate);
    const auto buffer = dsptest::noise(17, k.length);
    SamplerCoeffs c;
    samplerInit(&c);
    samplerSetRate(&c, k.rate);
    SamplerState single, four;
    samplerResetState(&single);
    single.position = k.start;
    four = single;
    float ySingle[4], yFour[4] = {99.0f, 99.0f, 99.0f, 99.0f};
    for (float& y : ySingle) y = samplerStep(&c, &single, buffer.data(), buffer.size());
    const bool took = samplerStepFour(&c, &four, buffer.data(), buffer.size(), yFour);
    EXPECT_EQ(took, KV_SAMPLER_SSE2 && k.interior);
    if (took) {
      EXPECT_EQ(-1, dsptest::firstBitDifference(ySingle, yFour, 4));
      EXPECT_EQ(bitsOf(single.position), bitsOf(four.position));
      EXPECT_EQ(single.phase, four.phase);
    } else {
      for (float y : yFour) EXPECT_BITS_EQ(99.0f, y);
      EXPECT_EQ(bitsOf(k.start), bitsOf(four.position));
      EXPECT_EQ(samplerPhaseNotStarted, four.phase);
    }
  }
}

TEST(Sampler, ChannelsAdvanceIndependently) {
  const auto a = dsptest::noise(51, 40), b = dsptest::noise(52, 7);
  SamplerCoeffs c;
  samplerInit(&c);
  samplerSetRate(&c, 0.5f);
  SamplerState sa, sb, alone[2];
  samplerResetState(&sa);
  samplerResetState(&sb);
  sb.position = -1.5f;
  alone[0] = sa;
  alone[1] = sb;
  SamplerState* states[] = {&sa, &sb};
  const float* x[] = {a.data(), b.data()};
  const size_t lengths[] = {a.size(), b.size()};
  std::vector<float> ya(64), yb(64), yAlone(64);
  float* y[] = {ya.data(), yb.data()};
  samplerProcessChannels(&c, states, x, lengths, y, 2, 64);
  samplerProcess(&c, &alone[0], a.data(), a.size(), yAlone.data(), 64);
  EXPECT_EQ(-1, dsptest::firstBitDifference(yAlone.data(), ya.data(), 64));
  samplerProcess(&c, &alone[1], b.data(), b.size(), yAlone.data(), 64);
  EXPECT_EQ(-1, dsptest::firstBitDifference(yAlone.data(), yb.data(), 64));
  EXPECT_BITS_EQ(alone[0].position, sa.position);
  EXPECT_BITS_EQ(alone[1].position, sb.position);
  EXPECT_EQ(samplerPhasePlaying, sa.phase);
  EXPECT_EQ(samplerPhaseDone, sb.phase);
}

// A held note keeps its pitch: after a million samples the position is
// exactly the double-precision sum of the rate, at rates that are not
// powers of two (where a single-precision position would be quantised ever
// more coarsely), and the four-sample interior path gives the reference's
// output sample for sample all the way.
TEST(Sampler, PositionIsTheDoubleSumOfTheRate) {
  const size_t n = 1000000;
  const auto buffer = dsptest::noise(77, 3 * n);
  const float rates[] = {1.0f,       0.5f,   1.0594631f /* a semitone up */, 0.66741993f /* note 62 */, 0.13f,
                         2.2449241f, 0.999f, 1.0f + 1.0f / 1024.0f};
  for (float rate : rates) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    SamplerCoeffs c;
    samplerInit(&c);
    samplerSetRate(&c, rate);
    SamplerState s;
    samplerResetState(&s);
    std::vector<float> y(n);
    for (size_t start = 0; start < n; start += 64) samplerProcess(&c, &s, buffer.data(), buffer.size(), &y[start], 64);
    double p = 0.0;
    long firstDifference = -1;
    for (size_t i = 0; i < n; ++i) {
      if (firstDifference < 0 && bitsOf(referenceSample(buffer, p)) != bitsOf(y[i])) firstDifference = (long)i;
      p = p + (double)rate;
    }
    EXPECT_EQ(bitsOf(p), bitsOf(s.position));
    EXPECT_EQ(-1, firstDifference);
  }
}
