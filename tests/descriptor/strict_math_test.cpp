// The module's own exp and log (descriptor/strict_math.h): a table of
// arguments and the bits of their correctly rounded results (computed with
// 70-digit decimal arithmetic), the special values, and the Master tune
// mappings that differed between C libraries. The same bits on every
// platform: this file runs in the descriptor group and, under Wine, in the
// Windows test program.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "descriptor/parameters.h"
#include "tests/support/bits.h"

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
}

}  // namespace
