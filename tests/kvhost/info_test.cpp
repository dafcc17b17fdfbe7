// kvhost info against the product descriptor this test is compiled with
// (KV_FLAVOUR_CLASS selects the flavour, KV_TEST_BUNDLE its bundle).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "descriptor/descriptor.h"
#include "kvhost/host_run.h"
#include "kvhost/json.h"

namespace {

using kvtest::Json;

// Four words of eight digits and the terminating zero make the 33 characters.
std::string hex(const uint32_t w[4]) {
  char t[33];
  snprintf(t, sizeof t, "%08X%08X%08X%08X", w[0], w[1], w[2], w[3]);
  return t;
}

// Stops at the first zero or after 128 units, so a shorter array must hold its terminating zero.
// The cast keeps one byte of each unit, which is right for ASCII text only.
std::string ascii(const Steinberg_char16* text) {
  std::string s;
  for (size_t i = 0; i < 128 && text[i]; ++i) s += static_cast<char>(text[i]);
  return s;
}

std::string ascii64(const WideName& text) { return ascii(text); }

// The plain default of entry i (the normalized one for a pseudo-parameter):
// what the controller's text of the default shows, cut to two decimals.
double defaultShown(size_t i) {
  // Entries below parameterRealCount have a row with a plain default; the ones after them have a
  // normalized default alone.
  return i < parameterRealCount ? parameterDataOfEntry(i).defaultValue : parameterInfo[i].defaultNormalizedValue;
}

// The texts the controller shows at normalized 0, 0.5 and 1.
struct Texts {
  std::string at[3];
};

// Spelled out for the parameters whose texts users know; the ends of Master
// tune's range are shown cut, not rounded, and its middle comes from the
// module's own exponential.
bool namedTexts(Steinberg_Vst_ParamID id, Texts& t) {
  // False leaves t untouched, and the caller then derives the texts from the entry's row.
  if (id == paramIdVolume)
    t = {{"0.00", "50.00", "100.00"}};
  else if (id == paramIdMasterTune)
    t = {{"415.30", "440.00", "466.16"}};
  else if (id == paramIdLevel)
    t = {{"-60.00", "-30.00", "0.00"}};
  else
    return false;
  return true;
}

// A value with two decimals, cut toward zero: what the controller shows.
std::string cutToTwoDecimals(double v) {
  // The number is cut before printing, since %.2f alone would round: 2.567 becomes 256.7, then
  // 256, and prints as 2.56. A small negative such as -0.004 is cut to -0.0, which compares equal
  // to 0.0 and so prints as 0.00 without a minus sign.
  const double cut = trunc(v * 100.0) / 100.0;
  char text[64];
  snprintf(text, sizeof text, "%.2f", cut == 0.0 ? 0.0 : cut);
  return text;
}

// The texts of any other entry, from its row: a linear real parameter shows
// its plain value, a pseudo-parameter its normalized one.
Texts derivedTexts(size_t i) {
  Texts t;
  const double probes[3] = {0.0, 0.5, 1.0};
  for (int k = 0; k < 3; ++k) {
    // The index decides as in defaultShown. A pseudo-parameter gives 0.00, 0.50 and 1.00.
    t.at[k] = cutToTwoDecimals(i < parameterRealCount ? paramMapToPlain(parameterDataOfEntry(i), probes[k]) : probes[k]);
  }
  return t;
}

// Runs kvhost once for the whole suite; each test parses the same captured output afresh through
// info(), so the tests do not depend on their order.
class InfoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kvtest::HostRun(kvtest::runProgram(KV_TEST_KVHOST, {"info", KV_TEST_BUNDLE, "--json"}));
  }
  static void TearDownTestSuite() { delete run_; }
  Json info() {
    // An EXPECT because ASSERT cannot be used in a function that returns a value. If the output is
    // not strict JSON, the parser throws and the calling test fails.
    EXPECT_EQ(run_->status, 0) << run_->err;
    return kvtest::parseStrictJson(run_->out);
  }
  static kvtest::HostRun* run_;
};
// Null until SetUpTestSuite has run, so info() is for test bodies only.
kvtest::HostRun* InfoTest::run_ = nullptr;

TEST_F(InfoTest, FactoryAndBothClassesAreTheDescriptors) {
  const Json j = info();
  EXPECT_EQ(j.at("factory").at("vendor").get<std::string>(), dataVendor);
  EXPECT_EQ(j.at("factory").at("url").get<std::string>(), dataVendorUrl);
  EXPECT_EQ(j.at("factory").at("email").get<std::string>(), dataVendorEmail);
  // Numbers are read as double throughout this suite: it holds any 32-bit integer exactly, and it
  // accepts a number written with or without a fraction.
  EXPECT_EQ(j.at("factory").at("flags").get<double>(), dataFactoryFlags);

  // An ASSERT, as the loop below is pointless with another number of classes.
  ASSERT_EQ(j.at("classes").size(), 2u);
  // Listed in the order the output must have, the processor first and then the controller, because
  // the loop compares by position.
  struct Expected {
    const uint32_t* cid;
    const char* category;
    const char* name;
    const char* subCategories;
    uint32_t classFlags;
  } expected[2] = {
      {dataPluginCIDWords, dataProcessorCategory, dataProductName, dataProcessorSubCategories, dataProcessorClassFlags},
      {dataControllerCIDWords, dataControllerCategory, dataVST3ControllerName, "", dataControllerClassFlags},
  };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Json& c = j.at("classes").at(i);
    EXPECT_EQ(c.at("cid").get<std::string>(), hex(expected[i].cid));
    EXPECT_EQ(c.at("category").get<std::string>(), expected[i].category);
    EXPECT_EQ(c.at("name").get<std::string>(), expected[i].name);
    EXPECT_EQ(c.at("narrow").at("name").get<std::string>(), expected[i].name);
    EXPECT_EQ(c.at("subCategories").get<std::string>(), expected[i].subCategories);
    EXPECT_EQ(c.at("classFlags").get<double>(), expected[i].classFlags);
    EXPECT_EQ(c.at("cardinality").get<double>(), dataClassCardinality);
    // A class carries no vendor of its own here; the vendor is checked on the factory above.
    EXPECT_EQ(c.at("vendor").get<std::string>(), "");
    // The outer version fields are held to the descriptor's wide strings and those under narrow to
    // its char strings, so a slip in either copy shows.
    EXPECT_EQ(c.at("version").get<std::string>(), ascii64(dataProductVersionW));
    EXPECT_EQ(c.at("narrow").at("version").get<std::string>(), dataProductVersion);
    EXPECT_EQ(c.at("sdkVersion").get<std::string>(), ascii64(dataVST3SDKVersionW));
    EXPECT_EQ(c.at("narrow").at("sdkVersion").get<std::string>(), dataVST3SDKVersion);
  }
}

TEST_F(InfoTest, BusesAreOneMonoOutputAndOneEventInput) {
  const Json j = info();
  ASSERT_EQ(j.at("buses").size(), 2u);
  // The position in this array is the position in the output: the audio output first, then the
  // event input.
  const Steinberg_Vst_BusInfo* expected[2] = {&busInfoAudioOutput, &busInfoMidiInput};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Json& b = j.at("buses").at(i);
    EXPECT_EQ(b.at("mediaType").get<std::string>(),
              expected[i]->mediaType == Steinberg_Vst_MediaTypes_kAudio ? "audio" : "event");
    EXPECT_EQ(b.at("direction").get<std::string>(),
              expected[i]->direction == Steinberg_Vst_BusDirections_kInput ? "input" : "output");
    // The index counts within one media type and direction, so both buses are number 0 although
    // they stand at positions 0 and 1 of the list.
    EXPECT_EQ(b.at("index").get<double>(), 0);
    EXPECT_EQ(b.at("name").get<std::string>(), ascii(expected[i]->name));
    EXPECT_EQ(b.at("channelCount").get<double>(), expected[i]->channelCount);
    EXPECT_EQ(b.at("busType").get<std::string>(), "main");
    EXPECT_EQ(b.at("flags").get<double>(), expected[i]->flags);
  }
  // The speaker arrangement is checked for the audio output alone.
  EXPECT_EQ(j.at("buses").at(0).at("arrangement").get<double>(), static_cast<double>(dataOutputArrangement));
  EXPECT_EQ(j.at("latencySamples").get<double>(), 0);
  EXPECT_EQ(j.at("tailSamples").get<double>(), 0);
}

TEST_F(InfoTest, EveryParameterWithTheControllersTexts) {
  const Json j = info();
  ASSERT_EQ(j.at("parameters").size(), parameterCount);
  for (size_t i = 0; i < parameterCount; ++i) {
    SCOPED_TRACE(i);
    const Json& p = j.at("parameters").at(i);
    const Steinberg_Vst_ParameterInfo& e = parameterInfo[i];
    // The controller's texts at normalized 0, 0.5 and 1.
    Texts texts;
    // The named texts come first: where a parameter has them, its row is not used to derive any.
    if (!namedTexts(e.id, texts)) texts = derivedTexts(i);
    EXPECT_EQ(p.at("id").get<double>(), e.id);
    EXPECT_EQ(p.at("title").get<std::string>(), ascii(e.title));
    EXPECT_EQ(p.at("shortTitle").get<std::string>(), ascii(e.shortTitle));
    EXPECT_EQ(p.at("units").get<std::string>(), ascii(e.units));
    EXPECT_EQ(p.at("stepCount").get<double>(), e.stepCount);
    // Compared without tolerance, so the JSON must carry enough digits for the same double to come
    // back.
    EXPECT_EQ(p.at("defaultNormalized").get<double>(), e.defaultNormalizedValue);
    EXPECT_EQ(p.at("unitId").get<double>(), e.unitId);
    EXPECT_EQ(p.at("flags").get<double>(), e.flags);
    EXPECT_EQ(p.at("text").at("0").get<std::string>(), texts.at[0]);
    EXPECT_EQ(p.at("text").at("0.5").get<std::string>(), texts.at[1]);
    EXPECT_EQ(p.at("text").at("1").get<std::string>(), texts.at[2]);
    // The default's text is the controller's text at the default: the same as
    // at 0, 0.5 or 1 when it lies there, and always the plain default cut to
    // two decimals (whose float64 steps may take the last one lower: 0.25
    // reads "0.24").
    const std::string defaultText = p.at("text").at("default").get<std::string>();
    const double probes[3] = {0.0, 0.5, 1.0};
    for (int k = 0; k < 3; ++k) {
      if (e.defaultNormalizedValue == probes[k]) {
        EXPECT_EQ(defaultText, texts.at[k]);
      }
    }
    // Absolute values let one check serve both signs, as cutting moves toward zero. The text may
    // lie below the default by one step of 0.01 and a little slack: for 0.25 the lower bound is
    // 0.2399, so 0.24 and 0.25 pass, while 0.23 and 0.26 fail.
    const double shown = fabs(strtod(defaultText.c_str(), nullptr)), wanted = fabs(defaultShown(i));
    EXPECT_TRUE(shown <= wanted + 1e-9 && shown > wanted - 0.0101) << defaultText;
  }
}

TEST_F(InfoTest, MidiAssignmentsOnAllSixteenChannels) {
  const Json j = info();
  const struct {
    int controller;
    Steinberg_Vst_ParamID id;
  } expected[] = {{Steinberg_Vst_ControllerNumbers_kCtrlModWheel, paramIdModWheel},
                  {Steinberg_Vst_ControllerNumbers_kAfterTouch, paramIdChannelPressure},
                  {Steinberg_Vst_ControllerNumbers_kPitchBend, paramIdPitchBend}};
  // One entry for each controller, with its channels gathered in a list, rather than 48 separate
  // entries.
  ASSERT_EQ(j.at("midiAssignments").size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json& m = j.at("midiAssignments").at(i);
    EXPECT_EQ(m.at("busIndex").get<double>(), 0);
    EXPECT_EQ(m.at("controller").get<double>(), expected[i].controller);
    EXPECT_EQ(m.at("parameterId").get<double>(), expected[i].id);
    ASSERT_EQ(m.at("channels").size(), 16u);
    // The channels count from 0 and must come in ascending order.
    for (size_t ch = 0; ch < 16; ++ch) EXPECT_EQ(m.at("channels").at(ch).get<size_t>(), ch);
  }
}

// Covers the plain text output, so it needs a run of its own without --json.
TEST(InfoText, NamesEveryClassAndParameter) {
  const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"info", KV_TEST_BUNDLE});
  ASSERT_EQ(r.status, 0) << r.err;
  // The quotes are part of the search, so a longer name that merely contains this one does not
  // match.
  EXPECT_NE(r.out.find(std::string("\"") + dataProductName + "\""), std::string::npos);
  EXPECT_NE(r.out.find(std::string("\"") + dataVST3ControllerName + "\""), std::string::npos);
  for (const Steinberg_Vst_ParameterInfo& p : parameterInfo) {
    char id[16];
    snprintf(id, sizeof id, "0x%08X", p.id);
    // The id, two spaces and the quoted title are searched as one string, which ties each title to
    // its own id.
    EXPECT_NE(r.out.find(std::string(id) + "  \"" + ascii(p.title) + "\""), std::string::npos) << ascii(p.title);
  }
}

}  // namespace
