// Parameter values as text and back, and the formatting routine's bounds for
// any double a host may send.
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>

#include "controller_fixture.h"

namespace {

using kvtest::ControllerTest;

constexpr Steinberg_Vst_ParamID kUnknownId = 0x12345678;

// UTF-16 text up to its terminator (at most `units` units) as 8-bit text.
std::string narrow(const Steinberg_Vst_TChar* text, size_t units = valueTextUnits) {
  std::string s;
  for (size_t i = 0; i < units && text[i] != 0; ++i) s += static_cast<char>(text[i]);
  return s;
}

std::u16string wide(const char* s) {
  std::u16string w;
  while (*s) w += static_cast<char16_t>(*s++);
  return w;
}

double negativeZero() { return -0.0; }

TEST_F(ControllerTest, ValuesShowAsTextWithTwoCutDecimals) {
  const struct {
    Steinberg_Vst_ParamID id;
    double normalized;
    const char* text;
  } cases[] = {
      {paramIdVolume, 0.5, "50.00"},
      {paramIdVolume, 1.0, "100.00"},
      {paramIdVolume, 0.0, "0.00"},
      {paramIdMasterTune, 0.0, "415.30"},
      {paramIdMasterTune, 0.5, "440.00"},
      {paramIdMasterTune, 1.0, "466.16"},
      {paramIdLevel, 0.0, "-60.00"},
      {paramIdLevel, 0.5, "-30.00"},
      {paramIdLevel, 1.0, "0.00"},
      {paramIdPitchBend, 0.5, "0.50"},
      {paramIdModWheel, negativeZero(), "0.00"},
      {paramIdChannelPressure, 0.3, "0.29"},  // decimals come from float64 steps, cut
      {paramIdVolume, 0.9999, "99.98"},
      {paramIdPitchBend, 0.07, "0.06"},  // the second decimal's step is 0.1 × 0.1, not 0.01
      {paramIdVolume, 0.0005, "0.04"},
      {paramIdVolume, 1.5, "100.00"},  // values beyond the range show its ends
      {paramIdLevel, -3.0, "-60.00"},
      {paramIdMasterTune, 40.0, "466.16"},
      {paramIdModWheel, -0.5, "0.00"},
      {paramIdModWheel, 1234567.891, "1.00"},
  };
  for (const auto& c : cases) {
    Steinberg_Vst_String128 text;
    ASSERT_EQ(ec()->getParamStringByValue(self(), c.id, c.normalized, text), Steinberg_kResultOk);
    EXPECT_EQ(narrow(text), c.text) << std::hex << c.id << std::dec << " at " << c.normalized;
  }
}

TEST_F(ControllerTest, TextOfUnknownParameterIsRefused) {
  Steinberg_Vst_String128 text;
  for (auto& u : text) u = 0x7777;
  EXPECT_EQ(ec()->getParamStringByValue(self(), kUnknownId, 0.5, text), Steinberg_kResultFalse);
  for (auto u : text) ASSERT_EQ(u, 0x7777);

  double value = 42.0;
  std::u16string in = u"50";
  EXPECT_EQ(ec()->getParamValueByString(self(), kUnknownId, in.data(), &value), Steinberg_kResultFalse);
  EXPECT_SAME_BITS(value, 42.0);
}

TEST_F(ControllerTest, TypedTextReadsBackNormalized) {
  const struct {
    Steinberg_Vst_ParamID id;
    const char* text;
    double normalized;
  } cases[] = {
      {paramIdVolume, "50", 0.5},       {paramIdMasterTune, "440", 0.5},
      {paramIdLevel, "-30", 0.5},       {paramIdChannelPressure, "0.75", 0.7500000000000001},  // 7 × 0.1 + 5 × (0.1 × 0.1)
      {paramIdVolume, "150 %", 1.0},                                                           // held to the range
      {paramIdVolume, "12.5 %", 0.125},                                                        // the number before the unit
      {paramIdVolume, "1e3", 0.01},                                                            // no exponent: 1
      {paramIdVolume, "0", 0.0},        {paramIdModWheel, "-0", -0.0},
      {paramIdPitchBend, "-.5", 0.0},   {paramIdPitchBend, ".25", 0.25},
      {paramIdLevel, "-90", 0.0},  // held to the range
      {paramIdMasterTune, "1", 0.0},    {paramIdMasterTune, "9999", 1.0},
  };
  for (const auto& c : cases) {
    std::u16string in = wide(c.text);
    double value = 42.0;
    ASSERT_EQ(ec()->getParamValueByString(self(), c.id, in.data(), &value), Steinberg_kResultOk) << c.text;
    EXPECT_SAME_BITS(value, c.normalized);
  }
}

// Text with no number in it, and numbers whose normalized value is not
// finite, are refused and the output left alone: a host must not store a
// muted Volume for "loud" or an infinite Master tune for "abc".
TEST_F(ControllerTest, TextWithoutAUsableNumberIsRefused) {
  const struct {
    Steinberg_Vst_ParamID id;
    const char* text;
  } cases[] = {
      {paramIdVolume, "loud"},  {paramIdVolume, "+80"},         {paramIdVolume, ""},        {paramIdVolume, "-"},
      {paramIdVolume, "."},     {paramIdVolume, "-."},          {paramIdVolume, " 50"},     {paramIdLevel, "abc"},
      {paramIdModWheel, "--5"}, {paramIdChannelPressure, "e3"}, {paramIdMasterTune, "abc"},  // would read 0: log(0) is minus infinity
      {paramIdMasterTune, "0"}, {paramIdMasterTune, "-0"},      {paramIdMasterTune, "-5"},  // log of 0 or below
  };
  for (const auto& c : cases) {
    std::u16string in = wide(c.text);
    double value = 42.0;
    EXPECT_EQ(ec()->getParamValueByString(self(), c.id, in.data(), &value), Steinberg_kResultFalse) << '"' << c.text << '"';
    EXPECT_SAME_BITS(value, 42.0);
  }
  // A run of digits beyond float64 reads as infinity: refused for every parameter.
  std::u16string huge(400, u'9');
  for (Steinberg_Vst_ParamID id : {paramIdVolume, paramIdMasterTune, paramIdLevel, paramIdPitchBend}) {
    double value = 42.0;
    EXPECT_EQ(ec()->getParamValueByString(self(), id, huge.data(), &value), Steinberg_kResultFalse) << std::hex << id;
    EXPECT_SAME_BITS(value, 42.0);
  }
}

TEST(TCharToD, ReadsOnlyTheLeadingDecimalNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"+5", 0.0},
      {"abc", 0.0},
      {"12.5 %", 12.5},
      {"1e3", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-12.5", -12.5},
      {"-", -0.0},
      {"-000", -0.0},
      {"", 0.0},
      {"0.75", 0.7500000000000001},
      {"7-3", 7.0},
      {"1.2.3", 1.2},
      {" 5", 0.0},
      {"--5", -0.0},
  };
  for (const auto& c : cases) {
    std::u16string in = wide(c.text);
    double value = 42.0;
    TCharToD(in.data(), &value);
    EXPECT_SAME_BITS(value, c.value) << '"' << c.text << '"';
  }
}

TEST(TCharToD, LongDigitRunsStayBounded) {
  std::u16string digits(5000, u'9');
  double value = 0.0;
  TCharToD(digits.data(), &value);
  EXPECT_SAME_BITS(value, INFINITY);
  std::u16string fraction = u"0." + std::u16string(5000, u'1');
  TCharToD(fraction.data(), &value);
  EXPECT_NEAR(value, 1.0 / 9.0, 1e-15);
}

TEST_F(ControllerTest, TextStaysShortForEveryNormalizedValue) {
  for (size_t p = 0; p < parameterCount; ++p) {
    size_t longest = 0;
    for (int step = 0; step <= 20000; ++step) {
      Steinberg_Vst_String128 text;
      ASSERT_EQ(ec()->getParamStringByValue(self(), parameterInfo[p].id, step / 20000.0, text), Steinberg_kResultOk);
      const std::string s = narrow(text);
      ASSERT_EQ(s.find_first_not_of("-0123456789."), std::string::npos) << s;
      longest = std::max(longest, s.size());
    }
    EXPECT_LE(longest, 6u) << "parameter index " << p;
  }
}

// Formats x into a 128-unit buffer followed by a guard region and returns the
// text; fails the test if the guard was touched or no terminator was written.
std::string formatGuarded(double x) {
  constexpr size_t guardUnits = 64;
  constexpr Steinberg_Vst_TChar fill = 0xBEEF;
  Steinberg_Vst_TChar buffer[valueTextUnits + guardUnits];
  for (auto& u : buffer) u = fill;
  valueTextFormat(x, buffer);
  for (size_t i = valueTextUnits; i < valueTextUnits + guardUnits; ++i) {
    EXPECT_EQ(buffer[i], fill) << "unit " << i << " written for " << x;
  }
  size_t end = 0;
  while (end < valueTextUnits && buffer[end] != 0) ++end;
  EXPECT_LT(end, valueTextUnits) << "no terminator for " << x;
  return narrow(buffer);
}

// Plain form: optional "-", digits, ".", two digits.
bool isPlainForm(const std::string& s) {
  size_t i = s[0] == '-' ? 1 : 0;
  const size_t point = s.find('.');
  if (point == std::string::npos || point == i || point + 3 != s.size()) return false;
  return s.find_first_not_of("0123456789", i) == point && s.find_first_not_of("0123456789", point + 1) == std::string::npos;
}

TEST(ValueTextFormat, ValuesBeyondThePlainFormGetShortTexts) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {NAN, "nan"},
      {-NAN, "nan"},
      {DBL_MAX, "1.79e308"},
      {-DBL_MAX, "-1.79e308"},
      {4.9406564584124654e-324, "0.00"},  // denormals
      {-4.9406564584124654e-324, "-0.00"},
      {2.2250738585072009e-308, "0.00"},
      {1.0, "1.00"},
      {1e15, "1000000000000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatGuarded(c.x), c.text) << c.x;
}

TEST(ValueTextFormat, LargeMagnitudesFitOrSwitchToExponentForm) {
  for (double x : {1e20, 1e23, 9.999999999999999e22, 1e100, 1e122, 9.99e122, 1e123, 1e124, 1e125, 1e200, 1e308}) {
    for (double signedX : {x, -x}) {
      const std::string s = formatGuarded(signedX);
      const bool exponentForm = s.find('e') != std::string::npos;
      if (!exponentForm) {
        EXPECT_TRUE(isPlainForm(s)) << s;
      } else {
        EXPECT_LE(s.size(), 10u) << s;
        EXPECT_GE(fabs(x), 1e120);  // only magnitudes whose plain text cannot fit
      }
      EXPECT_EQ(s[0] == '-', signedX < 0) << s;
    }
  }
  EXPECT_EQ(formatGuarded(1e300).substr(0, 2), "1.");
  EXPECT_EQ(formatGuarded(1e300).substr(4), "e300");
}

// The plain text is kept whenever it fits in 127 characters: 124 integer
// digits for a positive value, 123 once a minus sign comes first. The digit
// count follows the power of ten built by repeated multiplication.
TEST(ValueTextFormat, PlainFormUpToTheLastUnitThatFits) {
  double power[125];  // power[k]: 1 multiplied by 10 k times
  power[0] = 1.0;
  for (int k = 1; k < 125; ++k) power[k] = power[k - 1] * 10.0;
  const double digits124 = power[123];
  const double digits125 = power[124];
  const struct {
    double x;
    size_t plainLength;  // 0: exponent form
  } cases[] = {
      {nextafter(digits124, 0.0), 126},  {digits124, 127}, {nextafter(digits125, 0.0), 127}, {digits125, 0},
      {-nextafter(digits124, 0.0), 127}, {-digits124, 0},
  };
  for (const auto& c : cases) {
    const std::string s = formatGuarded(c.x);
    if (c.plainLength == 0) {
      EXPECT_NE(s.find('e'), std::string::npos) << s;
    } else {
      EXPECT_TRUE(isPlainForm(s)) << s;
      EXPECT_EQ(s.size(), c.plainLength) << c.x;
    }
  }
}

TEST(ValueTextFormat, AnyBitPatternStaysInsideTheBuffer) {
  std::mt19937_64 random(20261222);
  for (int n = 0; n < 200000; ++n) {
    const uint64_t bits = random();
    double x;
    memcpy(&x, &bits, sizeof x);
    const std::string s = formatGuarded(x);
    if (x != x) {
      ASSERT_EQ(s, "nan");
    } else if (s.find_first_of("ei") == std::string::npos) {
      ASSERT_TRUE(isPlainForm(s)) << s << " for bits " << std::hex << bits;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
