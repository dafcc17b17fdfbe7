// The module's own exp and log (descriptor/strict_math.h): tables of
// arguments and the bits of their correctly rounded results (computed with
// 600-bit arithmetic), the special values, the arguments whose result lies
// so near a midpoint between two doubles that only the accurate path
// decides it (the tiny-argument boundary of exp and the published hardest
// case), the fast path's error against the accurate path's value over a
// sweep of arguments, the same bits under a caller's flush-to-zero, and the
// Master tune mappings that differed between C libraries. The same bits on
// every platform: this file runs in the descriptor group and, under Wine, in
// the Windows test program.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <iterator>
#include <random>
#include <vector>

#include "descriptor/parameters.h"
#include "tests/support/bits.h"
#include "vst3/denormals.h"

namespace {

struct BitsCase {
  uint64_t in;
  uint64_t out;
};

// Where glibc 2.36 on x86-64 is one ulp off, the row says so.
const BitsCase expCases[] = {
    {0x0000000000000000ull, 0x3ff0000000000000ull},  // 0.0
    {0x8000000000000000ull, 0x3ff0000000000000ull},  // -0.0
    {0x3ff0000000000000ull, 0x4005bf0a8b145769ull},  // 1.0
    {0xbff0000000000000ull, 0x3fd78b56362cef38ull},  // -1.0
    {0x3fe0000000000000ull, 0x3ffa61298e1e069cull},  // 0.5
    {0x3fad9303fea2f80eull, 0x3ff0f38f92d97964ull},  // Master tune at normalized 0.5
    {0x3fbd9303fea2f80eull, 0x3ff1f59ac3c7d6c2ull},  // Master tune at normalized 1
    {0x3f0c3ecaf253521cull,
     0x3ff000387df99e95ull},  // Master tune at normalized 0.00046633909002016403: the result lies 0.49995 ulp from the nearest double
    {0x3fb54b21989e4c33ull, 0x3ff16344185f8f44ull},  // Master tune at normalized 0.72
    {0x3febcaf3626b05d6ull, 0x4003112f4b23bf3eull},  // 0x1.bcaf3626b05d6p-1 (glibc: one ulp low)
    {0x4081600000000000ull, 0x72119c88be195116ull},  // 0x1.16p+9 (glibc: one ulp low)
    {0xc080f2839fdc6f53ull, 0x0f0859c8abe1b1edull},  // -0x1.0f2839fdc6f53p+9 (glibc: one ulp low)
    {0xbfc389581c171858ull, 0x3feb78686847dc8dull},  // -0x1.389581c171858p-3 (glibc: one ulp low)
    {0x3fd62e42fefa39efull, 0x3ff6a09e667f3bccull},  // ln 2 / 2, where the reduction starts
    {0x3c8fffffffffffffull, 0x3ff0000000000000ull},  // just below 2^-54: rounds to 1
    {0xbc90000000000000ull, 0x3ff0000000000000ull},  // -2^-54
    {0x3e10000000000000ull, 0x3ff0000000400000ull},  // 2^-30
    {0x40862e42fefa39efull, 0x7fefffffffffff2aull},  // largest finite result
    {0x40862e42fefa39f0ull, 0x7ff0000000000000ull},  // first overflow
    {0xc086232bdd7abcd2ull, 0x001000000000007cull},  // smallest normal result region
    {0xc087200000000000ull, 0x0000000000000055ull},  // subnormal result
    {0xc086233333333333ull, 0x000ff15b469edf89ull},  // subnormal result
    {0xc0874910d52d3051ull, 0x0000000000000001ull},  // smallest subnormal
    {0xc0874910d52d3052ull, 0x0000000000000000ull},  // rounds to 0
    {0x4085e00000000000ull, 0x7f0d945df4f8ec8eull},  // 700
    {0xc085e00000000000ull, 0x00d14f2b0fb9307full},  // -700
    {0x01a56e1fc2f8f359ull, 0x3ff0000000000000ull},  // 1e-300
};

const BitsCase logCases[] = {
    {0x3ff0000000000000ull, 0x0000000000000000ull},  // 1.0
    {0x4000000000000000ull, 0x3fe62e42fefa39efull},  // 2.0
    {0x3fe0000000000000ull, 0xbfe62e42fefa39efull},  // 0.5
    {0x4024000000000000ull, 0x40026bb1bbb55516ull},  // 10.0
    {0x3ff6a09e667f3bcdull, 0x3fd62e42fefa39f0ull},  // √2 (m stays)
    {0x3ff6a09e667f3bceull, 0x3fd62e42fefa39f3ull},  // next above √2 (m halved)
    {0x3ff0000000000001ull, 0x3cafffffffffffffull},  // next above 1
    {0x3fefffffffffffffull, 0xbca0000000000000ull},  // next below 1
    {0x3ff1f59ac3c7d6c1ull, 0x3fbd9303fea2f7faull},  // Master tune maximum / minimum
    {0x3ff16344185f8f44ull, 0x3fb54b21989e4c30ull},  // Master tune at normalized 0.72, mapped back (glibc: one ulp low)
    {0x3ff11eee5c840645ull, 0x3fb1553bd5f6c853ull},  // 0x1.11eee5c840645p+0 (glibc: one ulp high)
    {0x3ff1459064fa1dd3ull, 0x3fb3945d1e9e3652ull},  // 0x1.1459064fa1dd3p+0 (glibc: one ulp high)
    {0x3ff655e1bb770762ull, 0x3fd5597f8163906eull},  // 0x1.655e1bb770762p+0 (glibc: one ulp low)
    {0x3ff1c4770aabeb87ull, 0x3fbad2cab146771aull},  // 0x1.1c4770aabeb87p+0 (glibc: one ulp high)
    {0x0000000000000001ull, 0xc0874385446d71c3ull},  // smallest subnormal
    {0x000012688b70e62bull, 0xc0864e69394d9508ull},  // a subnormal
    {0x0010000000000000ull, 0xc086232bdd7abcd2ull},  // smallest normal
    {0x7fefffffffffffffull, 0x40862e42fefa39efull},  // largest double
    {0x7e37e43c8800759cull, 0x4085963447f87fb5ull},  // 1e300
    {0x01a56e1fc2f8f359ull, 0xc085963447f87fb5ull},  // 1e-300
};

// The rows of several tables, in order.
template <typename... Tables>
std::vector<BitsCase> rowsOf(const Tables&... tables) {
  std::vector<BitsCase> rows;
  (rows.insert(rows.end(), std::begin(tables), std::end(tables)), ...);
  return rows;
}

// Results within 2^-49 ulp of a midpoint (the figure in each row, log2 of
// the distance in ulps), beyond what the fast path's double-double can
// decide: Ziv's test sends them to the accurate path. For exp the boundary
// of the tiny arguments, where e^x = 1 + x + x²/2 falls just either side of
// the midpoints 1 + (2j + 1) 2^-53 and 1 - (2j + 1) 2^-54, and the hardest
// case published for exp; for log the hardest of the arguments next to 1.
const BitsCase expHardCases[] = {
    {0x3e09e9cbbfd6080bull, 0x3ff000000033d398ull},  // 0x1.9e9cbbfd6080bp-31, published: -58.6
    {0x3ca0000000000000ull, 0x3ff0000000000001ull},  // 2^-53, above the midpoint 1 + 2^-53: -55
    {0x3c9fffffffffffffull, 0x3ff0000000000000ull},  // the double below 2^-53, below it: -55
    {0xbc90000000000000ull, 0x3ff0000000000000ull},  // -2^-54, above the midpoint 1 - 2^-54: -56
    {0xbc90000000000001ull, 0x3fefffffffffffffull},  // the double below -2^-54, below it: -53.2
    {0x3cb8000000000000ull, 0x3ff0000000000002ull},  // 3 × 2^-53: -51.8
    {0xbca8000000000000ull, 0x3fefffffffffffffull},  // -3 × 2^-54: -52.8
    {0x3cc4000000000000ull, 0x3ff0000000000003ull},  // 5 × 2^-53: -50.4
    {0xbcb4000000000000ull, 0x3feffffffffffffeull},  // -5 × 2^-54: -51.4
    {0x3ccc000000000000ull, 0x3ff0000000000004ull},  // 7 × 2^-53: -49.4
    {0xbcbc000000000000ull, 0x3feffffffffffffdull},  // -7 × 2^-54: -50.4
};
const BitsCase logHardCases[] = {
    {0x3feffffffffffffeull, 0xbcb0000000000001ull},  // 1 - 2^-52: -53.6
};

// Either side of the shortcut for tiny arguments (|x| below 2^-54 gives 1).
const BitsCase expTinyBoundary[] = {
    {0x3c90000000000000ull, 0x3ff0000000000000ull},  // 2^-54
    {0x3c8fffffffffffffull, 0x3ff0000000000000ull},  // the double below 2^-54
    {0xbc8fffffffffffffull, 0x3ff0000000000000ull},  // the double above -2^-54
    {0xbca0000000000000ull, 0x3fefffffffffffffull},  // -2^-53
    {0x0000000000000001ull, 0x3ff0000000000000ull},  // the smallest subnormal
};

TEST(StrictMath, HardCasesAndTheTinyBoundaryGiveTheCorrectlyRoundedBits) {
  for (const BitsCase& c : rowsOf(expHardCases, expTinyBoundary)) {
    const double x = doubleOfBits(c.in);
    EXPECT_EQ(bitsOf(strictExp(x)), c.out) << std::hexfloat << x;
  }
  for (const BitsCase& c : logHardCases) {
    EXPECT_EQ(bitsOf(strictLog(doubleOfBits(c.in))), c.out) << std::hexfloat << doubleOfBits(c.in);
  }
}

TEST(StrictMath, ExpGivesTheCorrectlyRoundedBits) {
  for (const BitsCase& c : expCases) {
    EXPECT_EQ(bitsOf(strictExp(doubleOfBits(c.in))), c.out) << std::hexfloat << doubleOfBits(c.in);
  }
}

TEST(StrictMath, LogGivesTheCorrectlyRoundedBits) {
  for (const BitsCase& c : logCases) {
    EXPECT_EQ(bitsOf(strictLog(doubleOfBits(c.in))), c.out) << std::hexfloat << doubleOfBits(c.in);
  }
}

// The accurate path alone, on every row of the tables: it decides whatever
// the fast path leaves, so it must give the correctly rounded bits itself.
TEST(StrictMath, TheAccuratePathGivesTheSameBits) {
  for (const BitsCase& c : rowsOf(expCases, expHardCases)) {
    const double x = doubleOfBits(c.in);
    if (!(x > -746.0 && x < 710.0) || (x < 0x1p-54 && x > -0x1p-54)) continue;  // no series for these
    int k = 0;
    strictExpReduced(x, &k);
    EXPECT_EQ(bitsOf(strictFixedExp(x, k)), c.out) << std::hexfloat << x;
  }
  for (const BitsCase& c : rowsOf(logCases, logHardCases)) {
    const double x = doubleOfBits(c.in);
    if (x == 1.0) continue;
    int k = 0;
    double f = 0.0;
    strictLogReduced(x, &k, &f);
    EXPECT_EQ(bitsOf(strictFixedLog(k, f)), c.out) << std::hexfloat << x;
  }
}

// A double-double as a signed fixed-point value.
strictSignedFixed fixedOf(strictDD v) {
  return strictFixedAddSigned({strictFixedOfDouble(v.hi), v.hi < 0}, {strictFixedOfDouble(v.lo), v.lo < 0});
}

// Whether |v - exact| is at most 2^-95 |v.hi|, the fast path's error bound
// (strictFastRelativeError keeps a margin of 2^5 over it).
bool withinTheFastBound(strictDD v, strictSignedFixed exact) {
  exact.negative = !exact.negative;
  const strictSignedFixed error = strictFixedAddSigned(fixedOf(v), exact);
  return strictFixedCompare(error.magnitude, strictFixedOfDouble(strictAbs(v.hi) * 0x1p-95)) <= 0;
}

// The fast path's double-double, before any rounding, lies within its bound
// of the accurate value, over random arguments of every size and the
// reduction's edges: a constant or a step that is off by more (one ulp of a
// series coefficient's high part, of the reduction's first low part)
// fails here, though it would change a rounded result only for an argument
// near a midpoint, which no table row can be sure to hold.
TEST(StrictMath, TheFastPathStaysWithinItsErrorBound) {
  std::mt19937_64 g(37);  // its raw output is the same everywhere
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(g() >> 11) * 0x1p-53); };
  int expChecked = 0, logChecked = 0;
  for (int i = 0; i < 3000; ++i) {
    const double xs[] = {uniform(-745.0, 709.0), uniform(-1.0, 1.0), uniform(0x1p-54, 0x1p-20) * (i & 1 ? 1.0 : -1.0),
                         0.34657359027997264 * (1.0 + (i - 1500) * 0x1p-52)};
    for (double x : xs) {
      int k = 0;
      const strictDD v = strictExpReduced(x, &k);
      ASSERT_TRUE(withinTheFastBound(v, {strictFixedExpReduced(x, k), false})) << std::hexfloat << x;
      EXPECT_EQ(bitsOf(strictExp(x)), bitsOf(strictFixedExp(x, k))) << std::hexfloat << x;
      ++expChecked;
    }
    double anyPositive;
    do {
      anyPositive = doubleOfBits(g() >> 1);
    } while (!(anyPositive > 0.0 && anyPositive < 1.7976931348623157e308) || anyPositive == 1.0);
    const double ys[] = {anyPositive, uniform(0.5, 2.0), 1.0 + (i + 1) * 0x1p-52,
                         0x1.6a09e667f3bcdp+0 * (1.0 + (i - 1500) * 0x1p-52)};
    for (double y : ys) {
      if (y == 1.0) continue;
      int k = 0;
      double f = 0.0;
      const strictDD v = strictLogReduced(y, &k, &f);
      ASSERT_TRUE(withinTheFastBound(v, strictFixedLogValue(k, f))) << std::hexfloat << y;
      EXPECT_EQ(bitsOf(strictLog(y)), bitsOf(strictFixedLog(k, f))) << std::hexfloat << y;
      ++logChecked;
    }
  }
  EXPECT_EQ(expChecked, 12000);
  EXPECT_GT(logChecked, 11900);
}

// A caller's flush-to-zero and denormals-are-zero (the host's, on the
// controller's thread) change no bit: subnormal arguments and results are
// classified, normalised and built by their bits.
TEST(StrictMath, ACallersFlushModeChangesNoBit) {
  const BitsCase logSubnormal[] = {
      {0x0000000000000001ull, 0xc0874385446d71c3ull},
      {0x000012688b70e62bull, 0xc0864e69394d9508ull},
      {0x000fffffffffffffull, 0xc086232bdd7abcd2ull},
      {0x8000000000000001ull, 0x7ff8000000000000ull},  // negative: the quiet NaN, not ln(-0)
  };
  const BitsCase expSubnormal[] = {
      {0xc087200000000000ull, 0x0000000000000055ull},
      {0xc086233333333333ull, 0x000ff15b469edf89ull},
      {0xc0874910d52d3051ull, 0x0000000000000001ull},
      {0x0000000000000001ull, 0x3ff0000000000000ull},
  };
  uint64_t logs[std::size(logSubnormal)], exps[std::size(expSubnormal)];
  const uint32_t saved = denormalsOn();
  for (size_t i = 0; i < std::size(logSubnormal); ++i) logs[i] = bitsOf(strictLog(doubleOfBits(logSubnormal[i].in)));
  for (size_t i = 0; i < std::size(expSubnormal); ++i) exps[i] = bitsOf(strictExp(doubleOfBits(expSubnormal[i].in)));
  denormalsRestore(saved);
  for (size_t i = 0; i < std::size(logSubnormal); ++i) EXPECT_EQ(logs[i], logSubnormal[i].out) << std::hex << logSubnormal[i].in;
  for (size_t i = 0; i < std::size(expSubnormal); ++i) EXPECT_EQ(exps[i], expSubnormal[i].out) << std::hex << expSubnormal[i].in;
}

TEST(StrictMath, SpecialValues) {
  const uint64_t quietNaN = 0x7ff8000000000000ull, negativeQuietNaN = 0xfff8000000000000ull;
  const uint64_t plusInf = 0x7ff0000000000000ull, minusInf = 0xfff0000000000000ull;
  const BitsCase expSpecial[] = {{plusInf, plusInf}, {minusInf, 0}, {quietNaN, quietNaN}, {negativeQuietNaN, negativeQuietNaN}};
  for (const BitsCase& c : expSpecial) EXPECT_EQ(bitsOf(strictExp(doubleOfBits(c.in))), c.out) << std::hex << c.in;
  const BitsCase logSpecial[] = {
      {0, minusInf},
      {0x8000000000000000ull, minusInf},  // ±0
      {plusInf, plusInf},
      {minusInf, quietNaN},
      {0xbff0000000000000ull, quietNaN},  // -1
      {0x8000000000000001ull, quietNaN},  // the negative subnormal nearest 0
      {quietNaN, quietNaN},
      {negativeQuietNaN, negativeQuietNaN},
  };
  for (const BitsCase& c : logSpecial) EXPECT_EQ(bitsOf(strictLog(doubleOfBits(c.in))), c.out) << std::hex << c.in;
}

// The Master tune mappings that two C libraries gave differently: the
// stored float32 and the value read back.
TEST(StrictMath, MasterTuneMapsToTheSameBitsEverywhere) {
  const parameterData& tune = parameterInData[parameterSlotOfId(paramIdMasterTune)];
  // e^x lies 0.49995 ulp below a double here; one ulp more rounds the plain
  // value to the next float32.
  EXPECT_EQ(bitsOf(static_cast<float>(paramStoredValue(tune, 0.00046633909002016403))), 0x43cfa9ddu);
  // 0.72 there and back: the logarithm lies 0.49 ulp from its double here.
  EXPECT_EQ(bitsOf(paramMapToNormalized(tune, paramStoredValue(tune, 0.72))), 0x3fe70a3d70a3d707ull);
  EXPECT_EQ(bitsOf(paramMapToPlain(tune, 0.5)), bitsOf(440.0));
  EXPECT_EQ(bitsOf(paramMapToPlain(tune, 1.0)), 0x407d229ec465c8a3ull);  // one ulp above maxValue
  // Tiny normalized values, where the series alone (no reduction) decides.
  const BitsCase tinyNormalized[] = {
      {0x3e712e0be826d695ull, 0x4079f4e00dca117full},  // 6.4e-8
      {0x3e112e0be826d695ull, 0x4079f4e00a9eb18full},  // 1e-9
      {0x3c670ef54646d497ull, 0x4079f4e00a91d08cull},  // 1e-17
  };
  for (const BitsCase& c : tinyNormalized)
    EXPECT_EQ(bitsOf(paramMapToPlain(tune, doubleOfBits(c.in))), c.out) << doubleOfBits(c.in);
}

}  // namespace
