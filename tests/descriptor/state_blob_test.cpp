// The component state codec on its own: round trip, clamping, and the
// refusals every state reader shares.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "descriptor/state_blob.h"
#include "support/bits.h"
#include "support/state_cases.h"

namespace {

// Runs the codec in both directions: floats are encoded and compared byte for byte with a blob
// from the shared helper, then decoded into doubles and compared by bits with the widened inputs.
// The clamping cases send out-of-range slots through the decoder, and the refusal cases check both
// its false result and the untouched output array.
TEST(StateBlob, EncodesTheSlotsInOrderAndDecodesThemBack) {
  const float values[parameterInCount] = {33.333332f, 441.7f};
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  const std::vector<uint8_t> expected = stateBlobOf(33.333332f, 441.7f);
  EXPECT_EQ(memcmp(blob, expected.data(), stateBlobSize), 0);
  double decoded[parameterInCount];
  ASSERT_TRUE(stateBlobDecode(blob, stateBlobSize, decoded));
  for (size_t i = 0; i < parameterInCount; ++i) EXPECT_EQ(bitsOf(decoded[i]), bitsOf(static_cast<double>(values[i]))) << i;
}

TEST(StateBlob, DecodingClampsInDoublePrecision) {
  const struct {
    float volume, tune;
    double volumeOut, tuneOut;
  } cases[] = {
      {200.0f, 1000.0f, 100.0, parameterInData[1].maxValue},
      {-INFINITY, 0.0f, 0.0, parameterInData[1].minValue},
      {-0.0f, 415.30472f, -0.0, static_cast<double>(415.30472f)},  // inside the range: unchanged
      {12.5f, 415.3047f, 12.5, parameterInData[1].minValue},       // 415.3046875 lies below the minimum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.tune);
    const std::vector<uint8_t> blob = stateBlobOf(c.volume, c.tune);
    double decoded[parameterInCount];
    ASSERT_TRUE(stateBlobDecode(blob.data(), static_cast<int64_t>(blob.size()), decoded));
    // Bits rather than values: -0.0 equals 0.0 under ==, so a plain comparison would miss a clamp
    // that turned the -0.0 volume into +0.0.
    EXPECT_EQ(bitsOf(decoded[0]), bitsOf(c.volumeOut));
    EXPECT_EQ(bitsOf(decoded[1]), bitsOf(c.tuneOut));
  }
}

TEST(StateBlob, RefusalsLeaveTheValuesAlone) {
  for (const RefusedStateBlob& c : refusedStateBlobs()) {
    SCOPED_TRACE(c.name);
    // Markers no clamped decode can produce, as volume stops at 0.0 and tune near 415.3, so a
    // write before the refusal would show.
    double decoded[parameterInCount] = {-1.0, -2.0};
    std::vector<uint8_t> bytes = c.bytes;
    bytes.resize(stateBlobSize + 4);  // readable past the length the call is given
    EXPECT_FALSE(stateBlobDecode(bytes.data(), static_cast<int64_t>(c.bytes.size()), decoded));
    EXPECT_EQ(decoded[0], -1.0);
    EXPECT_EQ(decoded[1], -2.0);
  }
}

}  // namespace
