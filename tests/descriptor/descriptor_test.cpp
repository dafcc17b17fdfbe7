// The product descriptor: parameter table, data records, value rules and the
// identity texts of both flavours.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "abi/vst3.h"
#include "descriptor/wide_name.h"

// Both flavours' names side by side, each in its own namespace; the shared
// identity and the rest of the descriptor follow (identity.h then skips its
// own include of a flavour file).
namespace function_flavour {
#include "descriptor/identity_function.h"
}
#undef KV_PLUGIN_CID_WORDS
#undef KV_CONTROLLER_CID_WORDS
namespace class_flavour {
#include "descriptor/identity_class.h"
}
#undef KV_PLUGIN_CID_WORDS
#undef KV_CONTROLLER_CID_WORDS
#include "descriptor/descriptor.h"

namespace {

// Copying the bytes with memcpy reads the representation without breaking the aliasing rules.
// Comparing bits is stricter than ==: 0.0 and -0.0 differ, and a NaN equals another with the same
// bits.
uint64_t bitsOf(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

// Both arguments appear a second time in the failure message, so they should have no side effects.
// The macro ends in an open stream, which lets callers append more with <<.
#define EXPECT_SAME_DOUBLE(actual, expected) EXPECT_EQ(bitsOf(actual), bitsOf(expected)) << (actual) << " vs " << (expected)

// Bound by position: inputs and outputs sit in separate arrays, so Level is record 0 of its own
// array although it is the third table entry.
const parameterData& volume = parameterInData[0];
const parameterData& tune = parameterInData[1];
const parameterData& level = parameterOutData[0];

TEST(DescriptorValues, MasterTuneMapsExactlyAtTheEndsAndTheMiddle) {
  // The scale is logarithmic, so the middle is the geometric mean of the ends: the square root of
  // 415.30 × 466.16 is 440, whereas a linear scale would give about 440.73.
  EXPECT_SAME_DOUBLE(paramMapToPlain(tune, 0.5), 440.0);
  EXPECT_SAME_DOUBLE(paramMapToPlain(tune, 0.0), 415.304697579945);
  // The top end meets maxValue only to within rounding; storing clamps it.
  double top = paramMapToPlain(tune, 1.0);
  // The tolerance is the gap between maxValue and the next double above it, so the result may be
  // off by at most one such step.
  EXPECT_LE(fabs(top - tune.maxValue), nextafter(tune.maxValue, INFINITY) - tune.maxValue);
  EXPECT_SAME_DOUBLE(paramStoredValue(tune, 1.0), 466.1637615180899);
}

TEST(DescriptorValues, LinearMappingsBothWays) {
  EXPECT_SAME_DOUBLE(paramMapToPlain(volume, 0.5), 50.0);
  // Level runs from -60 to 0, so the normalized value is (plain + 60) / 60: -60 gives 0 and 0
  // gives 1.
  EXPECT_SAME_DOUBLE(paramMapToNormalized(level, -60.0), 0.0);
  EXPECT_SAME_DOUBLE(paramMapToNormalized(level, 0.0), 1.0);
  // Master tune is the exception among these checks: its way back goes through a logarithm, and
  // 440 lies halfway between the ends on that scale.
  EXPECT_SAME_DOUBLE(paramMapToNormalized(tune, 440.0), 0.5);
}

TEST(DescriptorValues, StoredValueClampsButNeverRoundsTheRealParameters) {
  EXPECT_SAME_DOUBLE(paramStoredValue(volume, 1.5), 100.0);
  EXPECT_SAME_DOUBLE(paramStoredValue(volume, -0.25), 0.0);
  EXPECT_SAME_DOUBLE(paramStoredValue(volume, 0.123), paramMapToPlain(volume, 0.123));
  EXPECT_SAME_DOUBLE(paramStoredValue(tune, 0.3), paramMapToPlain(tune, 0.3));
  EXPECT_SAME_DOUBLE(paramStoredValue(volume, NAN), 0.0);  // a NaN gives the range's low end
  EXPECT_SAME_DOUBLE(paramStoredValue(tune, NAN), tune.minValue);
}

// The rounding bits no shipped parameter uses, on records made for the test.
TEST(DescriptorValues, BooleanAndIntegerRecordsRound) {
  const parameterData integer = {0, -10.0, 10.0, 0.0, paramFlagInteger, 0.0};
  const parameterData boolean = {0, 0.0, 1.0, 0.0, paramFlagBoolean, 0.0};
  const parameterData boolean2 = {0, 0.0, 1.0, 0.0, paramFlagBoolean2 | paramFlagInteger, 0.0};
  struct Case {
    const parameterData* record;
    double normalized;
    double stored;
  };
  const Case cases[] = {
      {&integer, 0.625, 3.0},   // 2.5 rounds away from zero
      {&integer, 0.375, -3.0},  // -2.5 likewise
      {&integer, 0.6, 2.0},     // 2.0 (to within rounding) stays
      {&boolean, 0.5, 1.0},    {&boolean, 0.49, 0.0}, {&boolean2, 0.75, 1.0}, {&boolean2, 0.25, 0.0},
  };
  for (const Case& c : cases) EXPECT_SAME_DOUBLE(paramStoredValue(*c.record, c.normalized), c.stored) << c.normalized;
}

// The entries, their defaults and the default state, value by value, are in
// promised_values_test.cpp.
TEST(DescriptorTable, DefaultsOfTheTableMatchThePlainDefaults) {
  for (size_t i = 0; i < parameterRealCount; ++i) {
    const parameterData& r = parameterDataOfEntry(i);
    EXPECT_SAME_DOUBLE(paramMapToPlain(r, parameterInfo[i].defaultNormalizedValue), r.defaultValue) << i;
  }
}

// A wide name is the narrow text unit for unit, then zero units to the end.
void expectWideMatches(const WideName& wide, const char* narrow) {
  size_t n = strlen(narrow);
  // Leaves room for at least one zero unit. On failure this returns from the helper only, and the
  // calling test carries on with its next name.
  ASSERT_LT(n, 64u);
  for (size_t i = 0; i < 64; ++i) {
    // The cast matches unit for unit only for ASCII text; where char is signed, a byte above 127
    // would be sign-extended. For a 29-character name, units 29 to 63 must be zero.
    char16_t expected = i < n ? static_cast<char16_t>(narrow[i]) : u'\0';
    EXPECT_EQ(wide[i], expected) << narrow << " unit " << i;
  }
}

TEST(DescriptorIdentity, WideNamesAreWholeArraysOfTheNarrowText) {
  expectWideMatches(function_flavour::dataProductNameW, "Korvane sampler synth example");
  expectWideMatches(function_flavour::dataVST3ControllerNameW, "Korvane sampler synth example Controller");
  expectWideMatches(class_flavour::dataProductNameW, "Korvane sampler synth example (C++)");
  expectWideMatches(class_flavour::dataVST3ControllerNameW, "Korvane sampler synth example (C++) Controller");
  expectWideMatches(dataProductVersionW, "1.4.0.1");
  expectWideMatches(dataVST3SDKVersionW, "VST 3.7.13");
}

TEST(DescriptorIdentity, NarrowTextsOfBothFlavours) {
  EXPECT_STREQ(function_flavour::dataProductName, "Korvane sampler synth example");
  EXPECT_STREQ(function_flavour::dataVST3ControllerName, "Korvane sampler synth example Controller");
  EXPECT_STREQ(class_flavour::dataProductName, "Korvane sampler synth example (C++)");
  EXPECT_STREQ(class_flavour::dataVST3ControllerName, "Korvane sampler synth example (C++) Controller");
  EXPECT_STREQ(dataVST3SDKVersion, "VST VST 3.7.13 | Zelko");
  EXPECT_STREQ(dataProcessorSubCategories, "Instrument|Synth");
}

TEST(DescriptorBuses, OneMonoOutputAndOneSixteenChannelEventInput) {
  EXPECT_EQ(busInfoAudioOutput.mediaType, 0);
  EXPECT_EQ(busInfoAudioOutput.direction, 1);
  EXPECT_EQ(busInfoAudioOutput.channelCount, 1);
  EXPECT_TRUE(std::u16string(busInfoAudioOutput.name) == u"Output");
  EXPECT_EQ(busInfoMidiInput.mediaType, 1);
  EXPECT_EQ(busInfoMidiInput.direction, 0);
  EXPECT_EQ(busInfoMidiInput.channelCount, 16);
  EXPECT_TRUE(std::u16string(busInfoMidiInput.name) == u"MIDI input");
  EXPECT_EQ(busInfoAudioOutput.flags, 1u);
  EXPECT_EQ(busInfoMidiInput.flags, 1u);
  // VST3 arrangements use one bit per speaker; this value has a single bit set, in agreement with
  // the channel count of 1 above.
  EXPECT_EQ(dataOutputArrangement, 0x80000u);
}

}  // namespace
