// The parameter values the product promises, written out once: what a host
// lists, automates and saves, and what a user reads. Every other test takes
// these facts from descriptor/parameters.h (tests/support/parameter_facts.h),
// so a change of a default, a range, a text or an ID fails here and, when it
// changes the sound, in the golden values; nowhere else.
#include <gtest/gtest.h>
#include <stdint.h>

#include <iterator>
#include <string>
#include <vector>

#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"
#include "support/bits.h"
#include "tests/support/parameter_facts.h"

namespace {

// One row per entry of parameterInfo, in the order the controller reports
// them. The real parameters (inputs and Level) also carry their plain range
// and default; the MIDI pseudo-parameters have none.
struct Promise {
  Steinberg_Vst_ParamID id;
  const char16_t* title;
  const char16_t* shortTitle;
  const char16_t* units;
  int32_t flags;  // 0x1 can automate, 0x2 read-only, 0x10 hidden
  double defaultNormalized;
  bool real;
  double minValue, maxValue, defaultValue;
  bool logarithmic;
};

const Promise kPromises[] = {
    {0x06DC463A, u"Volume", u"Volume", u"%", 0x1, 0.5, true, 0.0, 100.0, 50.0, false},
    {0x7C106F15, u"Master tune", u"Master tune", u"Hz", 0x1, 0.5, true, 415.304697579945, 466.1637615180899, 440.0, true},
    {0x3D68AE84, u"Level", u"Level", u"dB", 0x2, 0.0, true, -60.0, 0.0, -60.0, false},
    {0x03A468FF, u"MIDI input Channel Pressure", u"MIDI input Chan Pres", u"", 0x11, 0.0, false, 0, 0, 0, false},
    {0x67750F56, u"MIDI input Pitch Bend", u"MIDI input Pitch Bend", u"", 0x11, 0.5, false, 0, 0, 0, false},
    {0x0FAD1EC0, u"MIDI input Mod Wheel", u"MIDI input Mod Wheel", u"", 0x11, 0.0, false, 0, 0, 0, false},
};

// The state a fresh instance saves: Volume then Master tune at their
// defaults, float32 little-endian (50.0f, 440.0f).
const std::vector<uint8_t> kDefaultState = {0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0xdc, 0x43};

std::string ascii(const char16_t* text) {
  std::string s;
  for (; *text != 0; ++text) s += static_cast<char>(*text);
  return s;
}

TEST(PromisedValues, TheParameterTableAndTheDefaultState) {
  ASSERT_EQ(parameterCount, std::size(kPromises)) << "one row per parameter";
  for (size_t i = 0; i < parameterCount; ++i) {
    const Promise& want = kPromises[i];
    const Steinberg_Vst_ParameterInfo& p = parameterInfo[i];
    SCOPED_TRACE(testing::Message() << "entry " << i << " (" << ascii(want.title) << ")");
    EXPECT_EQ(p.id, want.id);
    EXPECT_EQ(ascii(p.title), ascii(want.title));
    EXPECT_EQ(ascii(p.shortTitle), ascii(want.shortTitle));
    EXPECT_EQ(ascii(p.units), ascii(want.units));
    EXPECT_EQ(p.stepCount, 0);
    EXPECT_EQ(p.unitId, 0);
    EXPECT_EQ(p.flags, want.flags);
    EXPECT_EQ(bitsOf(p.defaultNormalizedValue), bitsOf(want.defaultNormalized))
        << "default normalized " << p.defaultNormalizedValue << ", promised " << want.defaultNormalized;
    ASSERT_EQ(i < parameterRealCount, want.real);
    if (!want.real) continue;
    const parameterData& r = parameterDataOfEntry(i);
    EXPECT_EQ(bitsOf(r.minValue), bitsOf(want.minValue)) << "minimum " << r.minValue << ", promised " << want.minValue;
    EXPECT_EQ(bitsOf(r.maxValue), bitsOf(want.maxValue)) << "maximum " << r.maxValue << ", promised " << want.maxValue;
    EXPECT_EQ(bitsOf(r.defaultValue), bitsOf(want.defaultValue))
        << "default " << r.defaultValue << ", promised " << want.defaultValue;
    EXPECT_EQ((r.flags & paramFlagLogarithmic) != 0, want.logarithmic);
  }

  EXPECT_EQ(defaultStateBlob(), kDefaultState) << "the state saved at the defaults";

  if (HasFailure()) {
    ADD_FAILURE() << "A value the product promises has changed. If that is meant, write the new value into kPromises "
                     "(or kDefaultState) here, and say so where users read it: README.md, CHANGELOG.md, and for a "
                     "changed sound the golden values (tools/update-golden). See CONTRIBUTING.md, \"Changing or adding "
                     "a parameter\".";
  }
}

}  // namespace
