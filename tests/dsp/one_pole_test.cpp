// One-pole smoother: cutoffs from time constants, the infinite-cutoff
// boundary, lazy refresh by dirty bits, snapping and the asymmetric step.
#include "dsp/one_pole.h"

#include <math.h>

#include "dsp_test_util.h"

namespace {

// A smoother at 48 kHz whose coefficients are all computed.
struct OnePole48k : testing::Test {
  OnePoleCoeffs c;
  OnePoleState s;
  void SetUp() override {
    onePoleInit(&c);
    onePoleSetTimeConstant(&c, 0.05f);
    onePoleSetSampleRate(&c, 48000.0f);
    onePoleResetCoeffs(&c);
    onePoleResetState(&s, 0.0f);
  }
  // Fixes the feedback coefficients directly, to place a step's unsnapped result.
  void useA1(float up, float down) {
    c.a1Up = up;
    c.a1Down = down;
  }
};

}  // namespace

TEST(OnePole, CutoffFromTimeConstant) {
  const struct {
    float tau;
    uint32_t cutoffBits;
  } cases[] = {{0.05f, 0x404bb7ddu}, {floatOfBits(0x3f3d0145u), 0x3e5cbe16u}, {0.0f, 0x7f800000u}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tau);
    OnePoleCoeffs c;
    onePoleInit(&c);
    onePoleSetTimeConstant(&c, k.tau);
    EXPECT_EQ(k.cutoffBits, bitsOf(c.cutoffUp));
    EXPECT_EQ(k.cutoffBits, bitsOf(c.cutoffDown));
    onePoleInit(&c);
    onePoleSetTimeConstantUp(&c, k.tau);
    EXPECT_EQ(k.cutoffBits, bitsOf(c.cutoffUp));
    onePoleSetTimeConstantDown(&c, k.tau);
    EXPECT_EQ(k.cutoffBits, bitsOf(c.cutoffDown));
  }
}

// Cutoffs up to 159154944 Hz (0x4d17c830) give a small positive coefficient;
// the next float above, and +infinity, give exactly 0.
TEST_F(OnePole48k, InfiniteCutoffBoundary) {
  const float edge = floatOfBits(0x4d17c830u);
  ASSERT_EQ(159154944.0f, edge);
  const struct {
    float cutoff;
    bool zero;
  } cases[] = {{edge, false}, {nextafterf(edge, INFINITY), true}, {INFINITY, true}, {1e30f, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cutoff);
    onePoleSetCutoff(&c, k.cutoff);
    onePoleRefreshCoeffs(&c);
    if (k.zero) {
      EXPECT_EQ(0u, bitsOf(c.a1Up));
      EXPECT_EQ(0u, bitsOf(c.a1Down));
    } else {
      EXPECT_GT(c.a1Up, 0.0f);
      EXPECT_LT(c.a1Up, 1e-4f);
    }
  }
}

// The coefficient approximates fs / (fs + 2 pi fc) within fastRcp's error.
TEST_F(OnePole48k, CoefficientApproximatesPole) {
  const double fsOver2Pi = 48000.0 / (2.0 * M_PI);
  for (float fc : {0.21556887f, 3.1830971f, 100.0f, 20000.0f}) {
    onePoleSetCutoff(&c, fc);
    onePoleRefreshCoeffs(&c);
    EXPECT_NEAR(fsOver2Pi / (fsOver2Pi + fc), c.a1Up, 2e-5) << fc;
  }
}

TEST(OnePole, InitThenRefreshComputesEverything) {
  OnePoleCoeffs c;
  onePoleInit(&c);
  EXPECT_EQ(-1, c.dirtyBits);
  EXPECT_EQ(0u, bitsOf(c.snapThresh));
  EXPECT_EQ(onePoleSnapAbsolute, c.snapMode);
  c.fsOver2Pi = 0.15915494f * 48000.0f;  // as onePoleSetSampleRate, without marking
  c.dirtyBits = -1;
  onePoleSetCutoffUp(&c, 0.21556887f);
  onePoleSetCutoffDown(&c, 3.1830971f);
  onePoleSetSnapThresh(&c, 0.25f);
  c.a1Up = c.a1Down = c.snapThreshSq = -1.0f;
  onePoleRefreshCoeffs(&c);
  EXPECT_EQ(0, c.dirtyBits);
  EXPECT_EQ(0x3f7ffdafu, bitsOf(c.a1Up));
  EXPECT_GT(c.a1Down, 0.999f);
  EXPECT_LT(c.a1Down, c.a1Up);
  EXPECT_EQ(0.0625f, c.snapThreshSq);
}

// Refresh recomputes exactly what the setters marked: settings changed
// behind its back stay unapplied, and bits above bit 2 are simply cleared.
TEST_F(OnePole48k, RefreshRecomputesOnlyMarkedCoefficients) {
  const float a1Up = c.a1Up, a1Down = c.a1Down;
  c.cutoffUp = 1000.0f;  // unmarked
  c.cutoffDown = 1000.0f;
  c.snapThresh = 3.0f;
  onePoleRefreshCoeffs(&c);
  EXPECT_BITS_EQ(a1Up, c.a1Up);
  EXPECT_BITS_EQ(a1Down, c.a1Down);
  EXPECT_EQ(0.0f, c.snapThreshSq);

  c.dirtyBits = 8 | (int32_t)0x80000000u;
  onePoleRefreshCoeffs(&c);
  EXPECT_EQ(0, c.dirtyBits);
  EXPECT_BITS_EQ(a1Up, c.a1Up);

  onePoleSetCutoffDown(&c, 1000.0f);  // marks bit 1 only
  EXPECT_EQ(onePoleDirtyA1Down, c.dirtyBits);
  onePoleRefreshCoeffs(&c);
  EXPECT_BITS_EQ(a1Up, c.a1Up);
  EXPECT_NE(bitsOf(a1Down), bitsOf(c.a1Down));
  EXPECT_EQ(0.0f, c.snapThreshSq);

  onePoleSetSnapThresh(&c, 3.0f);
  EXPECT_EQ(onePoleDirtySnapThreshSq, c.dirtyBits);
  onePoleSetSnapMode(&c, onePoleSnapRelative);
  EXPECT_EQ(onePoleDirtySnapThreshSq, c.dirtyBits);
  onePoleRefreshCoeffs(&c);
  EXPECT_EQ(9.0f, c.snapThreshSq);

  onePoleSetCutoff(&c, 5.0f);
  EXPECT_EQ(onePoleDirtyA1Up | onePoleDirtyA1Down, c.dirtyBits);
  onePoleSetSampleRate(&c, 44100.0f);
  EXPECT_EQ(onePoleDirtyA1Up | onePoleDirtyA1Down, c.dirtyBits);
}

TEST_F(OnePole48k, ResetCoeffsRecomputesWhateverIsMarked) {
  c.cutoffUp = INFINITY;
  c.cutoffDown = INFINITY;
  c.snapThresh = 2.0f;
  c.dirtyBits = 0;
  onePoleResetCoeffs(&c);
  EXPECT_EQ(0.0f, c.a1Up);
  EXPECT_EQ(0.0f, c.a1Down);
  EXPECT_EQ(4.0f, c.snapThreshSq);
  EXPECT_EQ(0, c.dirtyBits);
}

TEST_F(OnePole48k, PlainStepFormula) {
  onePoleResetState(&s, 0.75f);
  const float x = -0.3f;
  const float expected = (0.75f - x) * c.a1Up + x;
  EXPECT_BITS_EQ(expected, onePoleStep(&c, &s, x));
  EXPECT_BITS_EQ(expected, s.prevOut);
}

// Absolute threshold 0.5 around input 1: unsnapped results within [0.5, 1.5]
// (ties included) become exactly 1; outside they stay; NaN never snaps.
TEST_F(OnePole48k, SnapAbsolute) {
  onePoleSetSnapThresh(&c, 0.5f);
  onePoleRefreshCoeffs(&c);
  useA1(0.5f, 0.5f);
  const struct {
    float p;
    bool snaps;
  } cases[] = {{2.0f, true}, {0.0f, true}, {1.4f, true}, {2.2f, false}, {-0.2f, false}, {NAN, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.p);
    onePoleResetState(&s, k.p);
    const float y = onePoleStepSnapAbs(&c, &s, 1.0f);
    EXPECT_BITS_EQ(k.snaps ? 1.0f : (k.p - 1.0f) * 0.5f + 1.0f, y);
    EXPECT_BITS_EQ(y, s.prevOut);
  }
}

// Relative threshold: the allowed distance scales with |x|; with x = 0 only
// an exact 0 snaps.
TEST_F(OnePole48k, SnapRelative) {
  onePoleSetSnapThresh(&c, 0.5f);
  onePoleSetSnapMode(&c, onePoleSnapRelative);
  onePoleRefreshCoeffs(&c);
  useA1(0.5f, 0.5f);
  const struct {
    float p, x, y;
  } cases[] = {
      {4.0f, 2.0f, 2.0f},                         // unsnapped 3.0: distance 1 = 0.5 * 2, a tie
      {4.2f, 2.0f, (4.2f - 2.0f) * 0.5f + 2.0f},  // distance 1.1
      {-4.0f, -2.0f, -2.0f},                      // the magnitude of x counts
      {0.0f, 0.0f, 0.0f},                         // exactly 0
      {1e-3f, 0.0f, 5e-4f},                       // anything else at x = 0 stays
      {-1e-3f, 0.0f, -5e-4f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.p << " -> " << k.x);
    onePoleResetState(&s, k.p);
    EXPECT_BITS_EQ(k.y, onePoleStepSnapRel(&c, &s, k.x));
  }
}

// The step is chosen by snapThresh (not by a stale snapThreshSq); any
// nonzero mode is relative.
TEST_F(OnePole48k, StepChoice) {
  c.snapThreshSq = 1.0f;
  EXPECT_EQ(&onePoleStep, onePoleChooseStep(&c));
  c.snapThresh = 0.1f;
  EXPECT_EQ(&onePoleStepSnapAbs, onePoleChooseStep(&c));
  c.snapMode = onePoleSnapRelative;
  EXPECT_EQ(&onePoleStepSnapRel, onePoleChooseStep(&c));
  c.snapMode = (OnePoleSnapMode)7;
  EXPECT_EQ(&onePoleStepSnapRel, onePoleChooseStep(&c));
}

// Up coefficient while p <= x, down coefficient while the input falls (or
// either is NaN).
TEST_F(OnePole48k, AsymmetricStep) {
  useA1(0.25f, 0.75f);
  const struct {
    float p, x, y;
  } cases[] = {
      {0.0f, 1.0f, 0.25f * (0.0f - 1.0f) + 1.0f},  // rising: a1Up
      {1.0f, 0.0f, 0.75f},                         // falling: a1Down
      {0.5f, 0.5f, 0.5f},                          // equal: a1Up, x either way
      {-1.0f, -2.0f, (-1.0f - -2.0f) * 0.75f + -2.0f},
      // A NaN picks a1Down and comes out as itself on every processor.
      {floatOfBits(0x7fc01234u), 1.0f, floatOfBits(0x7fc01234u)},
      {1.0f, floatOfBits(0xffc05678u), floatOfBits(0xffc05678u)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.p << " -> " << k.x);
    onePoleResetState(&s, k.p);
    EXPECT_BITS_EQ(k.y, onePoleStepAsym(&c, &s, k.x));
    EXPECT_BITS_EQ(k.y, s.prevOut);
  }
}

// Both cutoffs infinite: every step returns its input. Only the up cutoff
// infinite: the asymmetric step jumps up at once and decays down with a1Down.
TEST_F(OnePole48k, InfiniteCutoffsFollowInput) {
  onePoleSetCutoff(&c, INFINITY);
  onePoleSetSnapThresh(&c, 0.01f);
  onePoleRefreshCoeffs(&c);
  OnePoleStepFn steps[] = {onePoleStep, onePoleStepSnapAbs, onePoleStepSnapRel, onePoleStepAsym};
  const auto x = dsptest::noise(11, 64);
  for (OnePoleStepFn step : steps) {
    onePoleResetState(&s, 0.3f);
    for (float v : x) ASSERT_EQ(bitsOf(v), bitsOf(step(&c, &s, v)));
  }

  onePoleSetCutoffDown(&c, 3.1830971f);
  onePoleRefreshCoeffs(&c);
  ASSERT_EQ(0.0f, c.a1Up);
  onePoleResetState(&s, 0.0f);
  EXPECT_BITS_EQ(0.8f, onePoleStepAsym(&c, &s, 0.8f));
  EXPECT_BITS_EQ((0.8f - 0.1f) * c.a1Down + 0.1f, onePoleStepAsym(&c, &s, 0.1f));
  EXPECT_GT(s.prevOut, 0.79f);
  EXPECT_BITS_EQ(0.9f, onePoleStepAsym(&c, &s, 0.9f));
}
