// kvhost info against the product descriptor this test is compiled with
// (KV_FLAVOUR_CLASS selects the flavour, KV_TEST_BUNDLE its bundle).
#include <gtest/gtest.h>
#include <stdio.h>

#include "descriptor/descriptor.h"
#include "kvhost/host_run.h"
#include "kvhost/json.h"

namespace {

using kvtest::Json;

std::string hex(const uint32_t w[4]) {
  char t[33];
  snprintf(t, sizeof t, "%08X%08X%08X%08X", w[0], w[1], w[2], w[3]);
  return t;
}

std::string ascii(const Steinberg_char16* text) {
  std::string s;
  for (size_t i = 0; i < 128 && text[i]; ++i) s += static_cast<char>(text[i]);
  return s;
}

std::string ascii64(const WideName& text) { return ascii(text); }

class InfoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kvtest::HostRun(kvtest::runProgram(KV_TEST_KVHOST, {"info", KV_TEST_BUNDLE, "--json"}));
  }
  static void TearDownTestSuite() { delete run_; }
  Json info() {
    EXPECT_EQ(run_->status, 0) << run_->err;
    return kvtest::JsonReader::parse(run_->out);
  }
  static kvtest::HostRun* run_;
};
kvtest::HostRun* InfoTest::run_ = nullptr;

TEST_F(InfoTest, FactoryAndBothClassesAreTheDescriptors) {
  const Json j = info();
  EXPECT_EQ(j["factory"]["vendor"].s, dataVendor);
  EXPECT_EQ(j["factory"]["url"].s, dataVendorUrl);
  EXPECT_EQ(j["factory"]["email"].s, dataVendorEmail);
  EXPECT_EQ(j["factory"]["flags"].n, dataFactoryFlags);

  ASSERT_EQ(j["classes"].size(), 2u);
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
    const Json& c = j["classes"][i];
    EXPECT_EQ(c["cid"].s, hex(expected[i].cid));
    EXPECT_EQ(c["category"].s, expected[i].category);
    EXPECT_EQ(c["name"].s, expected[i].name);
    EXPECT_EQ(c["narrow"]["name"].s, expected[i].name);
    EXPECT_EQ(c["subCategories"].s, expected[i].subCategories);
    EXPECT_EQ(c["classFlags"].n, expected[i].classFlags);
    EXPECT_EQ(c["cardinality"].n, dataClassCardinality);
    EXPECT_EQ(c["vendor"].s, "");
    EXPECT_EQ(c["version"].s, ascii64(dataProductVersionW));
    EXPECT_EQ(c["narrow"]["version"].s, dataProductVersion);
    EXPECT_EQ(c["sdkVersion"].s, ascii64(dataVST3SDKVersionW));
    EXPECT_EQ(c["narrow"]["sdkVersion"].s, dataVST3SDKVersion);
  }
}

TEST_F(InfoTest, BusesAreOneMonoOutputAndOneEventInput) {
  const Json j = info();
  ASSERT_EQ(j["buses"].size(), 2u);
  const Steinberg_Vst_BusInfo* expected[2] = {&busInfoAudioOutput, &busInfoMidiInput};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Json& b = j["buses"][i];
    EXPECT_EQ(b["mediaType"].s, expected[i]->mediaType == Steinberg_Vst_MediaTypes_kAudio ? "audio" : "event");
    EXPECT_EQ(b["direction"].s, expected[i]->direction == Steinberg_Vst_BusDirections_kInput ? "input" : "output");
    EXPECT_EQ(b["index"].n, 0);
    EXPECT_EQ(b["name"].s, ascii(expected[i]->name));
    EXPECT_EQ(b["channelCount"].n, expected[i]->channelCount);
    EXPECT_EQ(b["busType"].s, "main");
    EXPECT_EQ(b["flags"].n, expected[i]->flags);
  }
  EXPECT_EQ(j["buses"][0]["arrangement"].n, static_cast<double>(dataOutputArrangement));
  EXPECT_EQ(j["latencySamples"].n, 0);
  EXPECT_EQ(j["tailSamples"].n, 0);
}

TEST_F(InfoTest, SixParametersWithTheControllersTexts) {
  const Json j = info();
  ASSERT_EQ(j["parameters"].size(), parameterCount);
  // The controller's texts at normalized 0, 0.5 and 1.
  const char* texts[parameterCount][3] = {
      {"0.00", "50.00", "100.00"}, {"415.30", "440.00", "466.16"}, {"-60.00", "-30.00", "0.00"},
      {"0.00", "0.50", "1.00"},    {"0.00", "0.50", "1.00"},       {"0.00", "0.50", "1.00"},
  };
  const char* defaults[parameterCount] = {"50.00", "440.00", "-60.00", "0.00", "0.50", "0.00"};
  for (size_t i = 0; i < parameterCount; ++i) {
    SCOPED_TRACE(i);
    const Json& p = j["parameters"][i];
    const Steinberg_Vst_ParameterInfo& e = parameterInfo[i];
    EXPECT_EQ(p["id"].n, e.id);
    EXPECT_EQ(p["title"].s, ascii(e.title));
    EXPECT_EQ(p["shortTitle"].s, ascii(e.shortTitle));
    EXPECT_EQ(p["units"].s, ascii(e.units));
    EXPECT_EQ(p["stepCount"].n, e.stepCount);
    EXPECT_EQ(p["defaultNormalized"].n, e.defaultNormalizedValue);
    EXPECT_EQ(p["unitId"].n, e.unitId);
    EXPECT_EQ(p["flags"].n, e.flags);
    EXPECT_EQ(p["text"]["0"].s, texts[i][0]);
    EXPECT_EQ(p["text"]["0.5"].s, texts[i][1]);
    EXPECT_EQ(p["text"]["1"].s, texts[i][2]);
    EXPECT_EQ(p["text"]["default"].s, defaults[i]);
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
  ASSERT_EQ(j["midiAssignments"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json& m = j["midiAssignments"][i];
    EXPECT_EQ(m["busIndex"].n, 0);
    EXPECT_EQ(m["controller"].n, expected[i].controller);
    EXPECT_EQ(m["parameterId"].n, expected[i].id);
    ASSERT_EQ(m["channels"].size(), 16u);
    for (size_t ch = 0; ch < 16; ++ch) EXPECT_EQ(m["channels"][ch].n, ch);
  }
}

TEST(InfoText, NamesEveryClassAndParameter) {
  const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"info", KV_TEST_BUNDLE});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("\"") + dataProductName + "\""), std::string::npos);
  EXPECT_NE(r.out.find(std::string("\"") + dataVST3ControllerName + "\""), std::string::npos);
  for (const Steinberg_Vst_ParameterInfo& p : parameterInfo) {
    char id[16];
    snprintf(id, sizeof id, "0x%08X", p.id);
    EXPECT_NE(r.out.find(std::string(id) + "  \"" + ascii(p.title) + "\""), std::string::npos) << ascii(p.title);
  }
}

}  // namespace
