// The DSP operations under the processor's flush-to-zero setting, on the
// processor the test runs on: denormal operands and results become zero with
// their sign on both x86 and AArch64. Where the two judge a tiny result
// differently (a product just below the smallest normal that rounds up to
// it), the gain's product, the last step before the output, gives x86's
// result on both; inside the smoother the difference stays, pinned per
// processor: it lasts one sample, and the next product of 2^-126 by a gain
// or a feedback below 1 is flushed on both.
#include <gtest/gtest.h>

#include "dsp/gain.h"
#include "dsp/korvane.h"
#include "dsp/one_pole.h"
#include "support/bits.h"
#include "vst3/denormals.h"

namespace {

enum class Op { gain, onePole };

struct FlushCase {
  const char* what;
  Op op;
  uint32_t x, y, z;      // gain: x * y; one-pole: previous output x, input y, feedback z
  uint32_t x86, arm64;  // the result's bits on each processor
};

// The exact products of the "rounds up" rows lie within 2^-172 of 2^-126:
// x86 judges tininess after rounding and keeps 2^-126, AArch64 judges it
// before and flushes.
const FlushCase flushCases[] = {
    {"denormal input read as zero", Op::gain, 0x00000001u, 0x3f800000u, 0, 0x00000000u, 0x00000000u},
    {"negative denormal input", Op::gain, 0x80400000u, 0x3f800000u, 0, 0x80000000u, 0x80000000u},
    {"denormal result flushed", Op::gain, 0x00800000u, 0x3f000000u, 0, 0x00000000u, 0x00000000u},
    {"negative denormal result", Op::gain, 0x80ffffffu, 0x3f000000u, 0, 0x80000000u, 0x80000000u},
    {"smallest normal kept", Op::gain, 0x00800000u, 0x3f800000u, 0, 0x00800000u, 0x00800000u},
    {"rounds up to the smallest normal", Op::gain, 0x00800001u, 0x3f7ffffeu, 0, 0x00800000u, 0x00800000u},
    {"rounds up, negative", Op::gain, 0x80800001u, 0x3f7ffffeu, 0, 0x80800000u, 0x80800000u},
    {"rounds up, the other operand", Op::gain, 0x3f7ffffeu, 0x00800001u, 0, 0x00800000u, 0x00800000u},
    {"just below, rounds down", Op::gain, 0x00800000u, 0x3f7fffffu, 0, 0x00000000u, 0x00000000u},
    {"decay rounds up to the smallest normal", Op::onePole, 0x00800001u, 0x00000000u, 0x3f7ffffeu, 0x00800000u,
     0x00000000u},
    {"decay into the denormals", Op::onePole, 0x00800000u, 0x00000000u, 0x3f7fffffu, 0x00000000u, 0x00000000u},
    {"denormal input to the smoother", Op::onePole, 0x3f800000u, 0x00000010u, 0x3f000000u, 0x3f000000u, 0x3f000000u},
};

// The gain's product in each form the engine uses: one sample on the
// record, the function step and the class template's step (both holding the
// smoothed gain y still). They must agree bit for bit.
struct GainForms {
  uint32_t sample, step, classStep;
};

GainForms applyGain(float x, float y) {
  GainCoeffs g;
  gainInit(&g);
  g.smootherState.prevOut = y;
  OnePoleState smoother{y};
  Korvane::Gain<1> gain;
  float classOut;
  gain.step<OnePoleHold>(&smoother, &x, &classOut);
  return {bitsOf(gainProcessSample(&g, x)), bitsOf(gainStep<OnePoleHold>(&g, &smoother, x)), bitsOf(classOut)};
}

GainForms apply(const FlushCase& c) {
  // Through volatile copies, so that the compiler cannot fold the operation
  // at build time, where nothing is flushed.
  volatile uint32_t x = c.x, y = c.y, z = c.z;
  if (c.op == Op::gain) return applyGain(floatOfBits(x), floatOfBits(y));
  OnePoleCoeffs coeffs;
  coeffs.a1Up = floatOfBits(z);
  OnePoleState state{floatOfBits(x)};
  const uint32_t out = bitsOf(onePoleStep(&coeffs, &state, floatOfBits(y)));
  return {out, out, out};
}

}  // namespace

TEST(Denormals, FlushedResultsOnThisProcessor) {
  const uint32_t saved = denormalsOn();
  GainForms got[std::size(flushCases)];
  for (size_t i = 0; i < std::size(flushCases); ++i) got[i] = apply(flushCases[i]);
  denormalsRestore(saved);
  for (size_t i = 0; i < std::size(flushCases); ++i) {
    const FlushCase& c = flushCases[i];
#if defined(__aarch64__)
    EXPECT_EQ(c.arm64, got[i].sample) << c.what;
#else
    EXPECT_EQ(c.x86, got[i].sample) << c.what;
#endif
    EXPECT_EQ(got[i].sample, got[i].step) << c.what << ": the function step";
    EXPECT_EQ(got[i].sample, got[i].classStep) << c.what << ": the class step";
  }
}
