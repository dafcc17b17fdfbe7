// Fast math: the listed values bit for bit, and the documented error bounds
// and rounding identities over sweeps of the input domain.
#include "dsp/fast_math.h"

#include <math.h>

#include "dsp_test_util.h"

namespace {

struct Case {
  float x;
  float expected;
};

const float inf = INFINITY;

void expectTable(float (*f)(float), const char* name, const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << name << "(" << cases[i].x << ")");
    EXPECT_BITS_EQ(cases[i].expected, f(cases[i].x));
  }
}

#define EXPECT_TABLE(f, cases) expectTable(f, #f, cases, sizeof(cases) / sizeof(cases[0]))

// Every 97th bit pattern: a sweep through all exponents and both signs.
template <typename F>
void forSampledPatterns(F f) {
  for (uint64_t u = 0; u <= 0xFFFFFFFFull; u += 97) f(floatOfBits((uint32_t)u));
}

}  // namespace

TEST(FastMath, RoundingTables) {
  const Case trunc[] = {
      {1.5f, 1.0f},   {-1.5f, -1.0f}, {-0.5f, -0.0f}, {-0.7f, -0.0f}, {4194304.5f, 4194304.0f}, {8388609.0f, 8388609.0f},
      {1e10f, 1e10f}, {inf, inf},     {-inf, -inf}};
  const Case floor[] = {{-1.5f, -2.0f}, {-2.0f, -2.0f}, {-0.5f, -1.0f}, {-0.0f, -0.0f}, {0.5f, 0.0f}, {3.999999f, 3.0f}};
  const Case ceil[] = {{1.5f, 2.0f},
                       {2.0f, 2.0f},
                       {0.5f, 1.0f},
                       {-0.5f, 0.0f},
                       {-0.0f, 0.0f},
                       {4194304.5f, 4194305.0f},
                       {10.0f * 44100.0f, 441000.0f},
                       {10.0f * 48000.0f, 480000.0f},
                       {10.0f * 0.05f, 1.0f}};
  EXPECT_TABLE(fastTrunc, trunc);
  EXPECT_TABLE(fastFloor, floor);
  EXPECT_TABLE(fastCeil, ceil);

  const float nan = floatOfBits(0x7fc00001u), negNan = floatOfBits(0xffa00000u);
  EXPECT_EQ(bitsOf(nan), bitsOf(fastTrunc(nan)));
  EXPECT_EQ(bitsOf(negNan), bitsOf(fastTrunc(negNan)));
}

// The rounding functions agree with the C library for every sampled finite
// pattern: truncation and floor bit for bit, ceiling by value with a zero
// result always +0.0.
TEST(FastMath, RoundingMatchesLibraryOverSweep) {
  long failures = 0;
  forSampledPatterns([&](float x) {
    if (!isfinite(x) || failures > 10) return;
    const float c = ceilf(x);
    const bool ok = bitsOf(fastTrunc(x)) == bitsOf(truncf(x)) && bitsOf(fastFloor(x)) == bitsOf(floorf(x)) &&
                    bitsOf(fastCeil(x)) == (c == 0.0f ? 0u : bitsOf(c));
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "x = " << x << " (0x" << std::hex << bitsOf(x) << ")";
    }
  });
  EXPECT_EQ(0, failures);
}

// x86's result on every processor: 0x80000000 for NaN and everything outside
// [-2^31, 2^31), truncation toward zero inside.
TEST(FastMath, TruncToInt32Table) {
  const struct {
    float x;
    int32_t expected;
  } cases[] = {
      {floatOfBits(0x7fc00000u), INT32_MIN},  // NaN, both signs, quiet and signalling
      {floatOfBits(0xffc00000u), INT32_MIN},
      {floatOfBits(0x7f800001u), INT32_MIN},
      {inf, INT32_MIN},
      {-inf, INT32_MIN},
      {2147483648.0f, INT32_MIN},  // 2^31
      {1e10f, INT32_MIN},
      {-1e10f, INT32_MIN},
      {-2147483649.0f, INT32_MIN},  // -2^31 - 1, which rounds to -2^31: in range
      {-2147483904.0f, INT32_MIN},  // the float below -2^31
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483520.0f, -2147483520},
      {127.0f, 127},
      {126.99999f, 126},
      {-1.5f, -1},
      {-0.5f, 0},
      {-0.0f, 0},
      {1e-45f, 0},
      {12700.0f, 12700},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, fastTruncToInt32(c.x)) << std::hex << bitsOf(c.x);
}

TEST(FastMath, ReciprocalTable) {
  const Case rcp[] = {
      {1.0f, floatOfBits(0x3f7fff35u)}, {0.05f, floatOfBits(0x419ffffbu)}, {2.0f, floatOfBits(0x3effff35u)}, {0.0f, inf}};
  EXPECT_TABLE(fastRcp, rcp);
  EXPECT_BITS_EQ(floatOfBits(0x404bb7ddu), 0.15915494f * fastRcp(0.05f));
}

// The bound holds for positive normal x below 2^125; from there on the
// bit-level first guess is subnormal.
TEST(FastMath, ReciprocalErrorBound) {
  double worst = 0.0;
  forSampledPatterns([&](float x) {
    if (!(x > 0.0f) || !isnormal(x) || !(x < 0x1p125f)) return;
    const double rel = fabs((double)fastRcp(x) * (double)x - 1.0);
    if (rel > worst) worst = rel;
  });
  EXPECT_LT(worst, 1.3e-5);
}

TEST(FastMath, Pow2Table) {
  for (int i = -125; i <= 127; ++i) {
    SCOPED_TRACE(i);
    EXPECT_BITS_EQ(ldexpf(1.0f, i), fastPow2((float)i));
  }
  const Case pow2[] = {{-0.0f, 1.0f},
                       {0.5f, floatOfBits(0x3fb4e8deu)},
                       {-0.75f, floatOfBits(0x3f1828adu)},
                       {-126.0f, 0.0f},
                       {-126.000008f, 0.0f},
                       {-1000.0f, 0.0f},
                       {-inf, 0.0f}};
  EXPECT_TABLE(fastPow2, pow2);
  // Outside the domain the result is meaningless but the call is defined
  // (the integer steps wrap), which the sanitizer builds check. A NaN comes
  // out as itself, quieted, on every processor: no step makes a NaN of its
  // own, whose bits would differ (x86's is 0xFFC00000, AArch64's 0x7FC00000).
  for (uint32_t nan : {0x7fc00000u, 0xffc00000u, 0xff800001u, 0x7fa00001u})
    EXPECT_EQ(nan | 0x00400000u, bitsOf(fastPow2(floatOfBits(nan)))) << std::hex << nan;
  (void)fastPow2(3e9f);
}

TEST(FastMath, Pow2ErrorBound) {
  double worst = 0.0;
  for (float x = -125.0f; x < 127.9f; x += 0.0137f) {
    const double rel = fabs((double)fastPow2(x) / exp2((double)x) - 1.0);
    if (rel > worst) worst = rel;
  }
  EXPECT_LT(worst, 7e-4);
}

TEST(FastMath, Log2AndDecibelTables) {
  const Case log2[] = {{1.0f, 4.7683716e-06f}, {2.0f, 1.0000048f}, {0.5f, -0.99999523f}};
  const Case db[] = {{0.0f, -600.0f},
                     {-0.0f, -600.0f},
                     {1e-31f, -600.0f},
                     {1e-30f, -599.97797f},
                     {1.0f, 2.8708459e-05f},
                     {2.0f, 6.020629f},
                     {floatOfBits(0x7fc00000u), -600.0f}};
  EXPECT_TABLE(fastLog2, log2);
  EXPECT_TABLE(fastLinToDb, db);
  EXPECT_EQ(0xc4160000u, bitsOf(fastLinToDb(0.0f)));
}

TEST(FastMath, Log2ErrorBound) {
  double worst = 0.0;
  forSampledPatterns([&](float x) {
    if (!(x > 0.0f) || !isnormal(x) || isinf(x)) return;
    const double err = fabs((double)fastLog2(x) - log2((double)x));
    if (err > worst) worst = err;
  });
  EXPECT_LT(worst, 0.006);
}

TEST(FastMath, SineTable) {
  const Case sin[] = {{0.0f, 0.0f},
                      {0.25f, 1.0f},
                      {0.5f, -0.0f},
                      {0.75f, -1.0f},
                      {1.25f, 1.0f},
                      {-0.25f, -1.0f},
                      {0.125f, floatOfBits(0x3f3243f7u)}};
  EXPECT_TABLE(fastSin2Pi, sin);
}

TEST(FastMath, SineErrorBound) {
  double worst = 0.0;
  for (float x = -4.0f; x < 4.0f; x += 0.000731f) {
    const double err = fabs((double)fastSin2Pi(x) - sin(6.283185307179586 * (double)x));
    if (err > worst) worst = err;
  }
  EXPECT_LT(worst, 0.011);
}
