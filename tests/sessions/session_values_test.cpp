// The generator alone, without a module: a seed gives the same draws on every
// platform (a digest of thousands of each kind that reads no more of the
// parameter table than Volume's, Master tune's and Level's ranges, pinned
// here; a difference is the generator's, not the module's), with the default
// options every value keeps the promise of SessionOptions, and the draws send
// every parameter of the table and states of every length a release wrote.
//
// The draws that follow the table (the IDs, the states) change with it, so
// they are not pinned here: the reference's sessions, which every platform
// replays, pin them.
#include "tests/sessions/session_values.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "descriptor/state_blob.h"
#include "tests/sessions/session_hash.h"
#include "tests/sessions/session_random.h"

namespace {

using kvsessions::SessionOptions;
using kvsessions::SessionRandom;

bool finite(double v) {
  return v == v && v != std::numeric_limits<double>::infinity() && v != -std::numeric_limits<double>::infinity();
}

// Every kind of draw that does not follow the table, n times, into one
// digest: the plain values and texts of the parameters the generator names.
uint64_t drawsDigest(const SessionOptions& o, int n) {
  SessionRandom r(20261231);
  kvsessions::SessionHash h;
  const Steinberg_Vst_ParamID named[] = {paramIdVolume, paramIdMasterTune, paramIdLevel};
  for (int i = 0; i < n; ++i) {
    h.value(kvsessions::sampleRate(r));
    const Steinberg_int32 maxBlock = kvsessions::maxBlockSize(r);
    h.value(maxBlock);
    h.value(kvsessions::blockSize(r, maxBlock));
    const Steinberg_Vst_ParamID id = r.pick(named);
    h.value(kvsessions::normalizedValue(r, o));
    h.value(kvsessions::plainValue(r, id, o));
    h.value(kvsessions::velocity(r, o));
    const std::u16string text = kvsessions::valueText(r, id, o);
    h.bytes(text.data(), text.size() * sizeof(char16_t));
  }
  return h.digest();
}

std::string hex(uint64_t v) {
  char text[17];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

TEST(SessionValues, AreTheSameOnEveryPlatform) {
  SessionOptions all;
  all.nonFinite = all.wideChannels = all.nullPointers = true;
  const char* why =
      ": the generator draws differently here (two draws in one argument list or operand pair, whose order the "
      "compilers choose, or a conversion that is not exact); no session's digest can match the reference";
  EXPECT_EQ(hex(drawsDigest(SessionOptions(), 5000)), "fb7567c269d7e040") << "default options" << why;
  EXPECT_EQ(hex(drawsDigest(all, 5000)), "2df9f646ca6d4db1") << "every option" << why;
}

TEST(SessionValues, KeepToTheDefaultOptions) {
  const SessionOptions o;
  SessionRandom r(7);
  for (int i = 0; i < 20000; ++i) {
    const double rate = kvsessions::sampleRate(r);
    ASSERT_TRUE(rate >= 1.0 && rate <= 800000.0) << rate;
    const Steinberg_int32 maxBlock = kvsessions::maxBlockSize(r);
    const Steinberg_int32 n = kvsessions::blockSize(r, maxBlock);
    ASSERT_TRUE(n >= 0 && n <= maxBlock) << n << " of " << maxBlock;
    const double v = kvsessions::normalizedValue(r, o);
    ASSERT_TRUE(finite(v) && v >= -2.0 && v <= 3.0) << v;
    for (size_t entry = 0; entry < parameterCount; ++entry) {
      const Steinberg_Vst_ParamID id = parameterInfo[entry].id;
      const double p = kvsessions::plainValue(r, id, o);
      ASSERT_TRUE(finite(p)) << "entry " << entry << ": " << p;
      // A logarithmic parameter (Master tune): its plain values lie above 0
      // and its texts read as a number of at least 1 (a digit 1-9 first).
      if (entry < parameterRealCount && (parameterDataOfEntry(entry).flags & paramFlagLogarithmic)) {
        ASSERT_GT(p, 0.0) << "entry " << entry;
        const std::u16string text = kvsessions::valueText(r, id, o);
        ASSERT_TRUE(!text.empty() && text[0] >= u'1' && text[0] <= u'9');
      }
    }
    const float velocity = kvsessions::velocity(r, o);
    ASSERT_TRUE(finite(velocity)) << velocity;
  }
}

// The sessions send every row of the table and IDs of none, and states of
// every length a release wrote, with every saved value both in and out of
// its range, besides lengths no release wrote.
TEST(SessionValues, SendEveryParameterAndEveryStateLength) {
  SessionRandom r(11);
  std::vector<int> idsSent(parameterCount + 1, 0);  // the last: none of the table's
  for (int i = 0; i < 20000; ++i) {
    const int at = parameterIndexOfId(kvsessions::parameterId(r));
    ++idsSent[at < 0 ? parameterCount : static_cast<size_t>(at)];
  }
  for (size_t i = 0; i <= parameterCount; ++i)
    EXPECT_GT(idsSent[i], 0) << "entry " << i << " (" << parameterCount << ": unknown)";

  std::vector<int> lengthsSent(stateBlobSize + 1, 0);
  std::vector<int> inRange(stateValueCount, 0), outOfRange(stateValueCount, 0);
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::vector<uint8_t> state = kvsessions::stateBytes(r, {});
    if (!stateBlobLengthLoads(static_cast<int64_t>(state.size()))) {
      ++refused;
      continue;
    }
    ++lengthsSent[state.size()];
    for (size_t place = 0; place < state.size() / 4; ++place) {
      float v;
      memcpy(&v, state.data() + 4 * place, 4);
      const parameterData& d = parameterInData[stateInputSlot[place]];
      ++(v >= d.minValue && v <= d.maxValue ? inRange : outOfRange)[place];
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t length = stateBlobOldestSize; length <= stateBlobSize; length += 4)
    EXPECT_GT(lengthsSent[length], 0) << length << " bytes";
  for (size_t place = 0; place < stateValueCount; ++place) {
    EXPECT_GT(inRange[place], 0) << "place " << place;
    EXPECT_GT(outOfRange[place], 0) << "place " << place;
  }
}

}  // namespace
