// Both bundles through the same session, as a host drives them.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <map>
#include <string>

#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"
#include "session.h"

namespace {

using kve2e::SessionRecord;

// Each module runs its session once; the tests read the record.
const SessionRecord& sessionOf(const std::string& path) {
  static std::map<std::string, SessionRecord> records;
  auto it = records.find(path);
  if (it == records.end()) it = records.emplace(path, kve2e::runSession(path)).first;
  return it->second;
}

uint32_t bitsOf(float v) {
  uint32_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

class Flavour : public ::testing::TestWithParam<const char*> {};

TEST_P(Flavour, SessionPlaysMetersAndSaves) {
  const SessionRecord& r = sessionOf(GetParam());
  ASSERT_EQ(r.audio.size(), 60u * 256u);

  // Every sample written and finite; sound while a note is held, silence
  // after the last note-off's block.
  float peak = 0.0f;
  for (size_t i = 0; i < r.audio.size(); ++i) {
    ASSERT_TRUE(isfinite(r.audio[i])) << "sample " << i;
    ASSERT_NE(r.audio[i], 12345.0f) << "sample " << i << " not written";
    peak = fmaxf(peak, fabsf(r.audio[i]));
  }
  EXPECT_GT(peak, 0.01f);
  EXPECT_LE(peak, 1.0f);
  for (size_t i = 46u * 256u; i < r.audio.size(); ++i) ASSERT_EQ(r.audio[i], 0.0f) << "sample " << i;

  // Level goes out at the last sample of a block, normalized, rising with
  // the first note.
  ASSERT_FALSE(r.levels.empty());
  for (const auto& p : r.levels) {
    EXPECT_EQ(p.sampleOffset, 255) << "block " << p.block;
    EXPECT_GE(p.value, 0.0);
    EXPECT_LE(p.value, 1.0);
  }
  EXPECT_EQ(r.levels.front().block, 0);
  EXPECT_GT(r.levels.front().value, 0.0);

  // The state holds the last Volume and Master tune the processor took.
  ASSERT_EQ(r.finalState.size(), stateBlobSize);
  float volume, tune;
  memcpy(&volume, r.finalState.data() + 4 * statePlaceOfId(paramIdVolume), 4);
  memcpy(&tune, r.finalState.data() + 4 * statePlaceOfId(paramIdMasterTune), 4);
  EXPECT_EQ(bitsOf(volume), bitsOf(30.0f));
  EXPECT_EQ(bitsOf(tune),
            bitsOf(static_cast<float>(paramStoredValue(parameterInData[parameterSlotOfId(paramIdMasterTune)], 0.75))));

  // The controller followed that state.
  ASSERT_EQ(r.controllerValues.size(), parameterCount);
  EXPECT_DOUBLE_EQ(r.controllerValues[parameterIndexOfId(paramIdVolume)], 0.3);
  EXPECT_NEAR(r.controllerValues[parameterIndexOfId(paramIdMasterTune)], 0.75, 1e-6);
  EXPECT_EQ(r.controllerValues[parameterIndexOfId(paramIdPitchBend)], 0.9);
}

INSTANTIATE_TEST_SUITE_P(Bundles, Flavour, ::testing::Values(KV_MODULE_FUNCTION, KV_MODULE_CLASS),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.index == 0 ? "function" : "class");
                         });

TEST(BothFlavours, GiveIdenticalBits) {
  const SessionRecord& f = sessionOf(KV_MODULE_FUNCTION);
  const SessionRecord& c = sessionOf(KV_MODULE_CLASS);
  ASSERT_EQ(f.audio.size(), c.audio.size());
  for (size_t i = 0; i < f.audio.size(); ++i) {
    ASSERT_EQ(bitsOf(f.audio[i]), bitsOf(c.audio[i])) << "sample " << i << ": " << f.audio[i] << " vs " << c.audio[i];
  }
  ASSERT_EQ(f.levels.size(), c.levels.size());
  for (size_t i = 0; i < f.levels.size(); ++i) {
    EXPECT_EQ(f.levels[i].block, c.levels[i].block);
    EXPECT_EQ(f.levels[i].sampleOffset, c.levels[i].sampleOffset);
    EXPECT_EQ(memcmp(&f.levels[i].value, &c.levels[i].value, sizeof(double)), 0)
        << "Level point " << i << ": " << f.levels[i].value << " vs " << c.levels[i].value;
  }
  EXPECT_EQ(f.initialState, c.initialState);
  EXPECT_EQ(f.finalState, c.finalState);
  ASSERT_EQ(f.controllerValues.size(), c.controllerValues.size());
  EXPECT_EQ(memcmp(f.controllerValues.data(), c.controllerValues.data(), f.controllerValues.size() * sizeof(double)), 0);
}

}  // namespace
