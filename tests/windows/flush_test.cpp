// Flush-to-zero through each built module, as a host drives it (on Linux
// x86-64, under Wine and under qemu-aarch64): where x86 and AArch64 judge a
// tiny result differently, the output, the saved state and the setup's
// answer are x86's on every processor; the controller's answers in the
// host's own flush mode are the same on every build.
#include <gtest/gtest.h>
#include <stdint.h>

#include <iterator>
#include <memory>
#include <vector>

#include "descriptor/parameters.h"
#include "host/memory_stream.h"
#include "host/process_block.h"
#include "tests/support/bits.h"
#include "tests/support/fnv1a.h"
#include "tests/support/parameter_facts.h"
#include "tests/support/state_cases.h"
#include "tests/windows/instance_test.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_instance.h"
#include "tests/windows/module_library.h"
#include "vst3/denormals.h"

namespace {

class Flush : public kvwin::InstanceTest {
 protected:
  // setState with Volume (plain %) and Master tune 440 Hz.
  void restoreVolume(uint32_t volumeBits) {
    kvhost::MemoryStream s(stateBlobOf(floatOfBits(volumeBits), parameterDefaultFloatOf(paramIdMasterTune)));
    ASSERT_EQ(plugin->component->lpVtbl->setState(plugin->component, s.stream()), Steinberg_kResultOk);
  }
};

// FNV-1a over n samples' bits.
uint64_t hashOf(const float* x, size_t n) {
  Fnv1a64 digest;
  digest.add(x, n * sizeof(float));
  return digest.value();
}

// Volume glides from 3.0926e-11 % (gain 2.93e-38) to 2.6000386e-11 %
// (gain 1.758e-38) at 48 kHz while A4 starts: at sample 26, near the tone's
// peak, the smoother's product rounds up to 2^-126, and the gain stays that
// far above its target for one more sample (AArch64's plain product would
// give 0x00bf3ef8 there).
TEST_P(Flush, GainGlidingToATinyTargetSoundsAsOnX86) {
  restoreVolume(0x2e07d7e9u);
  ASSERT_TRUE(plugin->activate(48000.0));
  kvhost::ProcessBlock b(64);
  b.addOutput(1);
  b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
  b.in.add(paramIdVolume, {{0, static_cast<double>(floatOfBits(0x2de4b3aau)) / 100.0}});
  ASSERT_EQ(b.process(plugin->processor), Steinberg_kResultOk);
  const float* y = b.outputChannel(0, 0);
  EXPECT_EQ(bitsOf(y[25]), 0x011f22d5u);
  EXPECT_EQ(bitsOf(y[26]), 0x011f92ccu);
  EXPECT_EQ(bitsOf(y[27]), 0x00bf14e4u);
  EXPECT_EQ(hashOf(y, b.samples()), 0x01673d2e25243194u) << "the block's bits";
}

// A Volume point whose plain value (1.1754943333e-38 %) lies just below
// 2^-126 is stored as 2^-126, as x86 rounds it.
TEST_P(Flush, VolumeJustBelowTheSmallestNormalIsSavedAsOnX86) {
  ASSERT_TRUE(plugin->activate(44100.0));
  kvhost::ProcessBlock b(32);
  b.addOutput(1);
  b.in.add(paramIdVolume, {{0, 1.1754943333060567e-40}});
  ASSERT_EQ(b.process(plugin->processor), Steinberg_kResultOk);
  kvhost::MemoryStream s;
  ASSERT_EQ(plugin->component->lpVtbl->getState(plugin->component, s.stream()), Steinberg_kResultOk);
  EXPECT_EQ(s.bytes(), stateBlobOf(floatOfBits(0x00800000u), parameterDefaultFloatOf(paramIdMasterTune)));
}

// A sample rate just below 2^-126 Hz is refused whether or not the host
// flushes denormals when it sets up: it rounds to 2^-126, whose test tone
// step overflows (AArch64's plain conversion would give 0 Hz, which is taken).
TEST_P(Flush, RateJustBelowTheSmallestNormalIsRefusedAsOnX86) {
  Steinberg_Vst_IAudioProcessor* a = plugin->processor;
  for (bool hostFlushes : {false, true}) {
    SCOPED_TRACE(hostFlushes ? "host flushes" : "host does not flush");
    Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, 512,
                                        1.1754943333060567e-38};
    const uint32_t saved = hostFlushes ? denormalsOn() : 0;
    const Steinberg_tresult result = a->lpVtbl->setupProcessing(a, &setup);
    if (hostFlushes) denormalsRestore(saved);
    EXPECT_EQ(result, Steinberg_kInvalidArgument);
  }
}

// The controller runs in whatever mode the host's thread is in. Its answers
// for a pseudo-parameter or an unknown ID are the value held to 0 … 1 by its
// bits, so a denormal comes back as it is, a negative one as +0.0 and -0.0
// as -0.0, with flush-to-zero and denormals-are-zero on or off (a float
// compare under denormals-are-zero reads the denormal as 0, and compilers
// clamp with different instructions).
TEST_P(Flush, ControllerAnswersForPseudoAndUnknownIdsAreTheBitsInEveryMode) {
  Steinberg_Vst_IEditController* e = plugin->controller;
  const auto& E = *e->lpVtbl;
  constexpr Steinberg_Vst_ParamID kUnknown = 0x12345678;
  constexpr uint64_t kTiny = 0x0000000000000001ull, kLargeDenormal = 0x000fffffffffffffull;
  constexpr uint64_t kMinusTiny = 0x8000000000000001ull, kMinusZero = 0x8000000000000000ull;
  enum Call { toPlain, toNormalized, setThenGet };
  const struct {
    Call call;
    Steinberg_Vst_ParamID id;
    uint64_t in, out;
  } cases[] = {
      {toPlain, paramIdModWheel, kTiny, kTiny},
      {toPlain, kUnknown, kLargeDenormal, kLargeDenormal},
      {toPlain, paramIdPitchBend, kMinusTiny, 0},
      {toPlain, kUnknown, kMinusZero, kMinusZero},
      {toNormalized, paramIdChannelPressure, kTiny, kTiny},
      {toNormalized, kUnknown, kLargeDenormal, kLargeDenormal},
      {toNormalized, kUnknown, kMinusTiny, 0},
      {toNormalized, paramIdModWheel, kMinusZero, kMinusZero},
      {setThenGet, paramIdPitchBend, kTiny, kTiny},
      {setThenGet, paramIdModWheel, kLargeDenormal, kLargeDenormal},
      {setThenGet, paramIdChannelPressure, kMinusTiny, 0},
      {setThenGet, paramIdPitchBend, kMinusZero, kMinusZero},
  };
  for (bool hostFlushes : {false, true}) {
    SCOPED_TRACE(hostFlushes ? "host flushes" : "host does not flush");
    uint64_t got[std::size(cases)];
    const uint32_t saved = hostFlushes ? denormalsOn() : 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const double in = doubleOfBits(cases[i].in);
      double out = 0.0;
      switch (cases[i].call) {
        case toPlain: out = E.normalizedParamToPlain(e, cases[i].id, in); break;
        case toNormalized: out = E.plainParamToNormalized(e, cases[i].id, in); break;
        case setThenGet:
          E.setParamNormalized(e, cases[i].id, in);
          out = E.getParamNormalized(e, cases[i].id);
          break;
      }
      got[i] = bitsOf(out);
    }
    if (hostFlushes) denormalsRestore(saved);
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(got[i], cases[i].out) << "case " << i << std::hex << ": id 0x" << cases[i].id << ", in 0x" << cases[i].in;
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, Flush, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
