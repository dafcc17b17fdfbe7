// What the fuzz targets send, checked without fuzzing: every row of the
// parameter table and IDs of none, and states of every length a release
// wrote besides lengths none wrote.
#include "tests/fuzz/fuzz_parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "descriptor/state_blob.h"
#include "tests/fuzz/state_streams.h"

namespace {

TEST(FuzzParameters, EveryRowOfTheTableAndOtherIdsAreSent) {
  const unsigned choices[] = {kFuzzHostSimTableChoices, kFuzzValueTextTableChoices};
  for (unsigned tableChoices : choices) {
    SCOPED_TRACE(tableChoices);
    std::set<Steinberg_Vst_ParamID> sent;
    bool otherSent = false;
    for (unsigned k = 0; k < 256; ++k) {
      const uint8_t input[] = {static_cast<uint8_t>(k), 0x78, 0x56, 0x34, 0x12};
      FuzzInput in(input, sizeof input);
      const Steinberg_Vst_ParamID id = fuzzParameterId(in, tableChoices);
      sent.insert(id);
      otherSent = otherSent || parameterIndexOfId(id) < 0;
    }
    for (const Steinberg_Vst_ParameterInfo& p : parameterInfo) EXPECT_EQ(sent.count(p.id), 1u) << std::hex << p.id;
    EXPECT_TRUE(otherSent);
  }
}

// The contents of a stream plan: a fault byte of 0 (none), then the branch
// flag, then the byte that picks the count or length; zeros after it.
std::vector<uint8_t> planBytes(uint8_t branch, uint8_t pick) {
  std::vector<uint8_t> input(64, 0);
  input[1] = branch;
  input[2] = pick;
  FuzzInput plan(input.data(), input.size());
  return fuzzStreamPlan(plan).bytes;
}

TEST(FuzzParameters, StatesOfEveryLengthAReleaseWroteAreSent) {
  std::set<size_t> loading, refused;
  for (unsigned k = 0; k < 256; ++k) {
    for (uint8_t branch : {uint8_t(0), uint8_t(1)}) {
      const size_t length = planBytes(branch, static_cast<uint8_t>(k)).size();
      (stateBlobLengthLoads(static_cast<int64_t>(length)) ? loading : refused).insert(length);
    }
  }
  for (size_t length = stateBlobOldestSize; length <= stateBlobSize; length += 4) EXPECT_EQ(loading.count(length), 1u) << length;
  for (size_t length : {size_t(0), stateBlobOldestSize - 1, stateBlobSize + 1, stateBlobSize + 4})
    EXPECT_EQ(refused.count(length), 1u) << length;
}

}  // namespace
