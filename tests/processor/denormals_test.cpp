// The DSP operations and the processor under the processor's flush-to-zero
// setting, on the processor the test runs on. Denormal operands and results
// become zero with their sign on both x86 and AArch64. Where the two judge a
// tiny result differently (a product, or a conversion from double, whose
// exact value lies within 2^-151 below the smallest normal 2^-126: x86 judges
// after rounding and keeps 2^-126, AArch64 judges before and flushes), the
// plain operation shows each processor's own result, and every operation of
// the DSP library and the processor whose result can reach an output, a
// state or a reported value gives x86's on both.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/env_follower.h"
#include "dsp/fast_math.h"
#include "dsp/gain.h"
#include "dsp/korvane.h"
#include "dsp/one_pole.h"
#include "dsp/sampler.h"
#include "processor_fixture.h"
#include "support/bits.h"
#include "support/parameter_facts.h"
#include "support/state_cases.h"
#include "vst3/denormals.h"

namespace {

// The result this processor's plain operation gives.
uint32_t onThisProcessor(uint32_t x86, uint32_t arm64) {
#if defined(__aarch64__)
  (void)x86;
  return arm64;
#else
  (void)arm64;
  return x86;
#endif
}

// Through a volatile copy, so that the compiler cannot fold an operation at
// build time, where nothing is flushed.
float opaque(uint32_t bits) {
  volatile uint32_t v = bits;
  return floatOfBits(v);
}

// ---- Products: a * b, plain and in every form the library multiplies a
// signal by a gain.

struct ProductCase {
  const char* what;
  uint32_t a, b;        // gain forms: signal a, smoothed gain b
  uint32_t x86, arm64;  // the plain product's bits on each processor
};

const ProductCase productCases[] = {
    {"denormal input read as zero", 0x00000001u, 0x3f800000u, 0x00000000u, 0x00000000u},
    {"negative denormal input", 0x80400000u, 0x3f800000u, 0x80000000u, 0x80000000u},
    {"denormal result flushed", 0x00800000u, 0x3f000000u, 0x00000000u, 0x00000000u},
    {"negative denormal result", 0x80ffffffu, 0x3f000000u, 0x80000000u, 0x80000000u},
    {"smallest normal kept", 0x00800000u, 0x3f800000u, 0x00800000u, 0x00800000u},
    {"rounds up to the smallest normal", 0x00800001u, 0x3f7ffffeu, 0x00800000u, 0x00000000u},
    {"rounds up, negative", 0x80800001u, 0x3f7ffffeu, 0x80800000u, 0x80000000u},
    {"rounds up, the other operand", 0x3f7ffffeu, 0x00800001u, 0x00800000u, 0x00000000u},
    {"just below, rounds down", 0x00800000u, 0x3f7fffffu, 0x00000000u, 0x00000000u},
    // (p - x) * a1 of the gain smoother gliding to a tiny target at 48 kHz.
    {"smoother's glide rounds up", 0x00800de4u, 0x3f7fe43bu, 0x00800000u, 0x00000000u},
    // A spline weight (2/3 at d = 0.99954325) times a tiny tap.
    {"spline tap rounds up", 0x3f2aaaa8u, 0x00c00003u, 0x00800000u, 0x00000000u},
};

// The gain's product in each of its forms, the smoothed gain held at b
// (target and smoothed gain equal, so a smoothing step keeps it): one
// sample on the record, the function and class steps, and the blocks of
// one channel, of several channels and of the class template.
std::vector<uint32_t> gainForms(float x, float g) {
  GainCoeffs coeffs;
  gainInit(&coeffs);
  gainSetSampleRate(&coeffs, 48000.0f);
  gainSetTarget(&coeffs, g);
  gainResetCoeffs(&coeffs);
  std::vector<uint32_t> out;
  out.push_back(bitsOf(gainProcessSample(&coeffs, x)));
  OnePoleState smoother{g};
  out.push_back(bitsOf(gainStep<OnePoleHold>(&coeffs, &smoother, x)));
  Korvane::Gain<2> gain;
  gain.setSampleRate(48000.0f);
  gain.setTarget(g);
  gain.reset();
  const float xs[2] = {x, x};
  float ys[2];
  gain.step<OnePoleHold>(&smoother, xs, ys);
  out.push_back(bitsOf(ys[0]));
  float y;
  gainProcess(&coeffs, &x, &y, 1);
  out.push_back(bitsOf(y));
  const float* in[2] = {&xs[0], &xs[1]};
  float* outs[2] = {&ys[0], &ys[1]};
  gainProcessChannels(&coeffs, in, outs, 2, 1);
  out.push_back(bitsOf(ys[0]));
  out.push_back(bitsOf(ys[1]));
  gain.process(in, outs, 1);
  out.push_back(bitsOf(ys[0]));
  out.push_back(bitsOf(ys[1]));
  return out;
}

const char* const gainFormNames[] = {
    "gainProcessSample",
    "gainStep",
    "Gain<2>::step",
    "gainProcess",
    "gainProcessChannels, channel 0",
    "gainProcessChannels, channel 1",
    "Gain<2>::process, channel 0",
    "Gain<2>::process, channel 1",
};

TEST(Denormals, ProductsOnThisProcessor) {
  struct Got {
    uint32_t plain, flushed;
    std::vector<uint32_t> gain;
  };
  std::vector<Got> got;
  const uint32_t saved = denormalsOn();
  for (const ProductCase& c : productCases) {
    const float a = opaque(c.a), b = opaque(c.b);
    got.push_back({bitsOf(a * b), bitsOf(fastMulFlushed(a, b)), gainForms(a, b)});
  }
  denormalsRestore(saved);
  for (size_t i = 0; i < std::size(productCases); ++i) {
    const ProductCase& c = productCases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(got[i].plain, onThisProcessor(c.x86, c.arm64)) << "the plain product";
    EXPECT_EQ(got[i].flushed, c.x86) << "fastMulFlushed";
    for (size_t f = 0; f < got[i].gain.size(); ++f) EXPECT_EQ(got[i].gain[f], c.x86) << gainFormNames[f];
  }
}

// ---- The one-pole recursion y = (p - x) * a + x, in every step and every
// module built on it.

struct OnePoleCase {
  const char* what;
  uint32_t p, x, a;     // previous output, input, feedback
  uint32_t x86, arm64;  // the plain recursion's bits on each processor
};

const OnePoleCase onePoleCases[] = {
    {"decay rounds up to the smallest normal", 0x00800001u, 0x00000000u, 0x3f7ffffeu, 0x00800000u, 0x00000000u},
    {"decay rounds up, negative", 0x80800001u, 0x00000000u, 0x3f7ffffeu, 0x80800000u, 0x00000000u},  // -0 + 0
    {"decay into the denormals", 0x00800000u, 0x00000000u, 0x3f7fffffu, 0x00000000u, 0x00000000u},
    {"denormal input to the smoother", 0x3f800000u, 0x00000010u, 0x3f000000u, 0x3f000000u, 0x3f000000u},
    // Volume gliding to a gain of 1.757678e-38 at 48 kHz: x86 stays 2^-126
    // above the target for one more sample, and the output shows it.
    {"glide to a tiny target", 0x011fb967u, 0x00bf64eau, 0x3f7fe43bu, 0x011fb275u, 0x00bf64eau},
};

// Every form, each from state p with input x and feedback a: the plain step,
// the snapping steps (with a NaN threshold, which never snaps, so that each
// is the plain step), the asymmetric step, the envelope follower (inputs are
// not negative), and the gain's smoother in each of its block forms, its
// gain read from a signal of 1.
std::vector<uint32_t> onePoleForms(float p, float x, float a) {
  std::vector<uint32_t> out;
  OnePoleCoeffs coeffs;
  onePoleInit(&coeffs);
  onePoleResetCoeffs(&coeffs);
  coeffs.a1Up = a;
  coeffs.a1Down = a;
  coeffs.snapThreshSq = floatOfBits(0x7fc00000u);
  const OnePoleStepFn steps[] = {onePoleStep, onePoleStepSnapAbs, onePoleStepSnapRel, onePoleStepAsym};
  for (OnePoleStepFn step : steps) {
    OnePoleState state{p};
    const float y = step(&coeffs, &state, x);
    out.push_back(bitsOf(state.prevOut) == bitsOf(y) ? bitsOf(y) : 0xdeadbeefu);
  }
  EnvFollowerCoeffs env{coeffs};
  EnvFollowerState envState{{p}};
  out.push_back(bitsOf(envFollowerStep(&env, &envState, x)));

  GainCoeffs gain;
  gainInit(&gain);
  gainResetCoeffs(&gain);
  gain.smootherCoeffs.a1Up = a;
  gain.smootherCoeffs.a1Down = a;
  gainSetTarget(&gain, x);
  const float one[2] = {1.0f, 1.0f};
  float y[2];
  gain.smootherState.prevOut = p;
  gainProcess(&gain, one, y, 1);
  out.push_back(bitsOf(y[0]));
  const float* in[2] = {&one[0], &one[1]};
  float* outs[2] = {&y[0], &y[1]};
  gain.smootherState.prevOut = p;
  gainProcessChannels(&gain, in, outs, 2, 1);
  out.push_back(bitsOf(y[0]));
  Korvane::Gain<2> g2;
  g2.coeffs = gain;
  g2.coeffs.smootherState.prevOut = p;
  g2.process(in, outs, 1);
  out.push_back(bitsOf(y[1]));
  return out;
}

const char* const onePoleFormNames[] = {
    "onePoleStep",     "onePoleStepSnapAbs", "onePoleStepSnapRel",  "onePoleStepAsym",
    "envFollowerStep", "gainProcess",        "gainProcessChannels", "Gain<2>::process",
};

TEST(Denormals, OnePoleRecursionOnThisProcessor) {
  struct Got {
    uint32_t plain;
    std::vector<uint32_t> forms;
  };
  std::vector<Got> got;
  const uint32_t saved = denormalsOn();
  for (const OnePoleCase& c : onePoleCases) {
    const float p = opaque(c.p), x = opaque(c.x), a = opaque(c.a);
    got.push_back({bitsOf((p - x) * a + x), onePoleForms(p, x, a)});
  }
  denormalsRestore(saved);
  for (size_t i = 0; i < std::size(onePoleCases); ++i) {
    const OnePoleCase& c = onePoleCases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(got[i].plain, onThisProcessor(c.x86, c.arm64)) << "the plain recursion";
    for (size_t f = 0; f < got[i].forms.size(); ++f) EXPECT_EQ(got[i].forms[f], c.x86) << onePoleFormNames[f];
  }
}

// The relative snap test compares (y - x)^2 with (snapThreshSq * x) * x,
// whose last product can round up: here 2^-126 on x86, so the step that
// arrives 2^-63 from x = 25 * 2^-63 snaps onto x; AArch64's plain product
// would be 0, and the step would not snap.
TEST(Denormals, RelativeSnapThresholdKeepsTheSmallestNormal) {
  OnePoleCoeffs coeffs;
  onePoleInit(&coeffs);
  onePoleResetCoeffs(&coeffs);
  coeffs.a1Up = 0.5f;
  coeffs.snapThreshSq = floatOfBits(0x3ad1b717u);
  const float x = opaque(0x22480000u);      // 25 * 2^-63
  OnePoleState state{opaque(0x22580000u)};  // 27 * 2^-63: the step lands at 26 * 2^-63
  const uint32_t saved = denormalsOn();
  const float plainThreshold = (coeffs.snapThreshSq * x) * x;
  const float y = onePoleStepSnapRel(&coeffs, &state, x);
  denormalsRestore(saved);
  EXPECT_EQ(bitsOf(plainThreshold), onThisProcessor(0x00800000u, 0x00000000u));
  EXPECT_EQ(bitsOf(y), 0x22480000u);
}

// Each of the spline's four tap products can round up to the smallest
// normal, and each reaches the output as 2^-126 on every processor: the
// third step reads at 2 × rate (a fraction near 0.453, every tap inside a
// four-sample buffer), and a value alone at one tap, all others 0, makes the
// output that one product, whose exact value lies within 2^-151 below 2^-126.
TEST(Denormals, EverySamplerTapKeepsTheSmallestNormal) {
  const struct {
    size_t at;  // buffer index: taps X(k - 1) … X(k + 2) with k = 1
    uint32_t rate, value;
  } cases[] = {
      {0, 0x3f3a0020u, 0x0312be14u},
      {1, 0x3f3a0010u, 0x00fc0983u},
      {2, 0x3f3a0070u, 0x010e6b13u},
      {3, 0x3f3a0030u, 0x0380f9feu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    float buffer[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    buffer[c.at] = opaque(c.value);
    SamplerCoeffs coeffs;
    samplerInit(&coeffs);
    samplerSetRate(&coeffs, floatOfBits(c.rate));
    SamplerState state;
    samplerResetState(&state);
    const uint32_t saved = denormalsOn();
    samplerStep(&coeffs, &state, buffer, 4);
    samplerStep(&coeffs, &state, buffer, 4);
    const float y = samplerStep(&coeffs, &state, buffer, 4);
    denormalsRestore(saved);
    EXPECT_EQ(bitsOf(y), 0x00800000u);
  }
}

// A spline tap's product that rounds up reaches the sampler's output: the
// tap 0x00c00003 at weight 2/3 (fraction 0.99954325, the second sample at
// that rate).
TEST(Denormals, SamplerTapKeepsTheSmallestNormal) {
  const float buffer[4] = {0.0f, opaque(0x00c00003u), 0.0f, 0.0f};
  SamplerCoeffs coeffs;
  samplerInit(&coeffs);
  samplerSetRate(&coeffs, floatOfBits(0x3f7fe211u));
  SamplerState state;
  samplerResetState(&state);
  const uint32_t saved = denormalsOn();
  samplerStep(&coeffs, &state, buffer, 4);
  const float y = samplerStep(&coeffs, &state, buffer, 4);
  denormalsRestore(saved);
  EXPECT_EQ(bitsOf(y), 0x00800000u);
}

// ---- Conversions from double: plain, and fastRoundToFloat.

TEST(Denormals, ConversionsOnThisProcessor) {
  const struct {
    const char* what;
    uint64_t d;
    uint32_t x86, arm64;  // the plain conversion's bits on each processor
  } cases[] = {
      {"rounds up to the smallest normal, a tie", 0x380ffffff0000000u, 0x00800000u, 0x00000000u},  // 2^-126 - 2^-151
      {"rounds up, negative", 0xb80ffffff0000000u, 0x80800000u, 0x80000000u},
      {"Volume's state value, 1.1754943333060567e-38", bitsOf(1.1754943333060567e-38), 0x00800000u, 0x00000000u},
      {"just below the tie, rounds down", 0x380fffffefffffffu, 0x00000000u, 0x00000000u},
      {"smallest normal", 0x3810000000000000u, 0x00800000u, 0x00800000u},
      {"double denormal read as zero", 0x0000000000000001u, 0x00000000u, 0x00000000u},
      {"float denormal range flushed", 0x3800000000000000u, 0x00000000u, 0x00000000u},
      {"one", 0x3ff0000000000000u, 0x3f800000u, 0x3f800000u},
  };
  uint32_t plain[std::size(cases)], rounded[std::size(cases)];
  const uint32_t saved = denormalsOn();
  for (size_t i = 0; i < std::size(cases); ++i) {
    volatile uint64_t bits = cases[i].d;
    const double d = doubleOfBits(bits);
    plain[i] = bitsOf(static_cast<float>(d));
    rounded[i] = bitsOf(fastRoundToFloat(d));
  }
  denormalsRestore(saved);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(plain[i], onThisProcessor(cases[i].x86, cases[i].arm64)) << "the plain conversion";
    EXPECT_EQ(rounded[i], cases[i].x86) << "fastRoundToFloat";
  }
}

// ---- The processor: a Volume point whose plain value lies just below 2^-126
// reaches the engine and the saved state as 2^-126; and a sample rate there,
// set up under a host's flush-to-zero, is refused as it is without it.

class DenormalsProcessorTest : public ProcessorTest {};

TEST_F(DenormalsProcessorTest, VolumeJustBelowTheSmallestNormalIsStoredAsIt) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
  activateBuses();
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  Block b(16);
  b.in.add(paramIdVolume, {{0, 1.1754943333060567e-40}});
  const uint32_t mark = p->engine.calls;
  ASSERT_EQ(process(b), Steinberg_kResultOk);
  const std::vector<engineCall> calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(bitsOf(calls[0].value), 0x00800000u);
  kvhost::MemoryStream s;
  ASSERT_EQ(C().getState(component(), s.stream()), Steinberg_kResultOk);
  EXPECT_EQ(s.bytes(), stateBlobOf(floatOfBits(0x00800000u), parameterDefaultFloatOf(paramIdMasterTune)));
}

TEST_F(DenormalsProcessorTest, RateJustBelowTheSmallestNormalIsRefusedUnderAHostsFlushToZero) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  ASSERT_EQ(setup(44100.0), Steinberg_kResultOk);
  for (bool hostFlushes : {false, true}) {
    SCOPED_TRACE(hostFlushes ? "host flushes" : "host does not flush");
    const uint32_t saved = hostFlushes ? denormalsOn() : 0;
    const Steinberg_tresult result = setup(1.1754943333060567e-38);
    if (hostFlushes) denormalsRestore(saved);
    EXPECT_EQ(result, Steinberg_kInvalidArgument);
    EXPECT_EQ(p->sampleRate, 44100.0f);
  }
}

}  // namespace
