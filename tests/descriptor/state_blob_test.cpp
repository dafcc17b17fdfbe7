// The component state codec on its own: the layout, round trip, the states
// of earlier releases, clamping, and the refusals every state reader shares.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "descriptor/state_blob.h"
#include "support/bits.h"
#include "support/state_cases.h"

namespace {

// A value inside input slot's range that no other slot has.
float distinctValue(size_t slot) {
  const parameterData& r = parameterInData[slot];
  // The fraction stays strictly between 0 and 1, so no value sits on a limit where clamping could
  // hide a mistake. With two inputs, Volume gets 1/4 of its range, 25.0, and Master tune 2/4,
  // about 440.73.
  return static_cast<float>(r.minValue + (r.maxValue - r.minValue) * static_cast<double>(slot + 1) / (parameterInCount + 2));
}

// Copies the bytes out because a byte buffer need not be aligned for a float. Place 1 starts at
// byte 4.
float floatAt(const uint8_t* blob, size_t place) {
  float v;
  memcpy(&v, blob + 4 * place, 4);
  return v;
}

// The input values are indexed by slot, the blob and the decoded values by place; stateInputSlot
// leads from one to the other.
TEST(StateBlob, EachSavedInputLiesAtItsPlaceAndDecodesBack) {
  float values[parameterInCount];
  for (size_t i = 0; i < parameterInCount; ++i) values[i] = distinctValue(i);
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  double decoded[stateValueCount];
  ASSERT_TRUE(stateBlobDecode(blob, stateBlobSize, decoded));
  for (size_t place = 0; place < stateValueCount; ++place) {
    SCOPED_TRACE(testing::Message() << "place " << place);
    EXPECT_EQ(bitsOf(floatAt(blob, place)), bitsOf(values[stateInputSlot[place]]));
    EXPECT_EQ(bitsOf(decoded[place]), bitsOf(static_cast<double>(values[stateInputSlot[place]])));
  }
}

// A state an earlier release wrote is this one's first values: each size from
// the first release's up to this one's loads, the rest at their defaults.
TEST(StateBlob, EveryEarlierReleasesStateLoadsWithTheRestAtTheirDefaults) {
  float values[parameterInCount];
  for (size_t i = 0; i < parameterInCount; ++i) values[i] = distinctValue(i);
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  // Runs past the full size to cover lengths that are too long as well as those that split a
  // float. With two saved values, 8 loads, 9 splits a float and 12 is whole floats but too many.
  for (int64_t length = 0; length <= static_cast<int64_t>(stateBlobSize) + 8; ++length) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    const bool loads =
        length % 4 == 0 && length >= static_cast<int64_t>(stateBlobOldestSize) && length <= static_cast<int64_t>(stateBlobSize);
    EXPECT_EQ(stateBlobLengthLoads(length), loads);
    std::vector<uint8_t> bytes(blob, blob + stateBlobSize);
    // Keeps the longest length tried inside the buffer.
    bytes.resize(stateBlobSize + 8, 0);
    double decoded[stateValueCount];
    // -1.0 lies outside the range of both saved inputs, so a value left unwritten can't pass for a
    // decoded one.
    for (double& d : decoded) d = -1.0;
    ASSERT_EQ(stateBlobDecode(bytes.data(), length, decoded), loads);
    for (size_t place = 0; place < stateValueCount; ++place) {
      const parameterData& r = parameterInData[stateInputSlot[place]];
      // A refused length must leave the -1.0 marks. Otherwise a place is present if its first byte
      // lies before length, which is enough because lengths that load are multiples of 4.
      const double want = !loads                                     ? -1.0
                          : static_cast<int64_t>(4 * place) < length ? static_cast<double>(values[stateInputSlot[place]])
                                                                     : r.defaultValue;
      EXPECT_EQ(bitsOf(decoded[place]), bitsOf(want)) << "place " << place;
    }
  }
}

TEST(StateBlob, DecodingClampsInDoublePrecision) {
  const parameterData& tune = parameterInData[parameterSlotOfId(paramIdMasterTune)];
  // The last row is the one that needs doubles: the minimum 415.304697579945 rounds to the float
  // 415.3046875, so a comparison in float would find them equal and let a value below the range
  // through. In the third row -0.0 is not less than 0.0, so it must keep its sign, which only the
  // comparison of bits can show.
  const struct {
    float volume, tune;
    double volumeOut, tuneOut;
  } cases[] = {
      {200.0f, 1000.0f, 100.0, tune.maxValue},
      {-INFINITY, 0.0f, 0.0, tune.minValue},
      {-0.0f, 415.30472f, -0.0, static_cast<double>(415.30472f)},  // inside the range: unchanged
      {12.5f, 415.3047f, 12.5, tune.minValue},                     // 415.3046875 lies below the minimum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.tune);
    const std::vector<uint8_t> blob = stateBlobOf(c.volume, c.tune);
    double decoded[stateValueCount];
    ASSERT_TRUE(stateBlobDecode(blob.data(), static_cast<int64_t>(blob.size()), decoded));
    EXPECT_EQ(bitsOf(decoded[statePlaceOfId(paramIdVolume)]), bitsOf(c.volumeOut));
    EXPECT_EQ(bitsOf(decoded[statePlaceOfId(paramIdMasterTune)]), bitsOf(c.tuneOut));
  }
}

TEST(StateBlob, RefusalsLeaveTheValuesAlone) {
  for (const RefusedStateBlob& c : refusedStateBlobs()) {
    SCOPED_TRACE(c.name);
    double decoded[stateValueCount];
    // Gives each place its own mark, -1.0, -2.0 and so on, so a write that merely moves values
    // between places is noticed too.
    for (size_t place = 0; place < stateValueCount; ++place) decoded[place] = -1.0 - static_cast<double>(place);
    std::vector<uint8_t> bytes = c.bytes;
    bytes.resize(stateBlobSize + 4);  // readable past the length the call is given
    // The length comes from c.bytes, not from the resized copy, so the decoder is still told the
    // size under test.
    EXPECT_FALSE(stateBlobDecode(bytes.data(), static_cast<int64_t>(c.bytes.size()), decoded));
    for (size_t place = 0; place < stateValueCount; ++place) EXPECT_EQ(decoded[place], -1.0 - static_cast<double>(place));
  }
}

}  // namespace
