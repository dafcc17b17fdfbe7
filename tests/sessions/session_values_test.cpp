// The generator alone, without a module: a seed gives the same draws on every
// platform (a digest of thousands of each kind, pinned here; a difference is
// the generator's, not the module's), and with the default options every
// value keeps the promise of SessionOptions.
#include "tests/sessions/session_values.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/sessions/session_hash.h"
#include "tests/sessions/session_random.h"

namespace {

using kvsessions::SessionOptions;
using kvsessions::SessionRandom;

bool finite(double v) {
  return v == v && v != std::numeric_limits<double>::infinity() && v != -std::numeric_limits<double>::infinity();
}

// Every kind of draw, n times, into one digest.
uint64_t drawsDigest(const SessionOptions& o, int n) {
  SessionRandom r(20261231);
  kvsessions::SessionHash h;
  const std::vector<uint8_t> saved = {0, 0, 0x48, 0x42, 0, 0, 0xdc, 0x43};
  for (int i = 0; i < n; ++i) {
    h.value(kvsessions::sampleRate(r));
    const Steinberg_int32 maxBlock = kvsessions::maxBlockSize(r);
    h.value(maxBlock);
    h.value(kvsessions::blockSize(r, maxBlock));
    const Steinberg_Vst_ParamID id = kvsessions::parameterId(r);
    h.value(id);
    h.value(kvsessions::normalizedValue(r, o));
    h.value(kvsessions::plainValue(r, id, o));
    h.value(kvsessions::velocity(r, o));
    const std::vector<uint8_t> state = kvsessions::stateBytes(r, saved);
    h.value(static_cast<uint64_t>(state.size()));
    h.bytes(state.data(), state.size());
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
  EXPECT_EQ(hex(drawsDigest(SessionOptions(), 5000)), "eeb66588695bb0f3") << "default options" << why;
  EXPECT_EQ(hex(drawsDigest(all, 5000)), "72203c3694188050") << "every option" << why;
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
    for (Steinberg_Vst_ParamID id : kvsessions::kParameterIds) {
      const double p = kvsessions::plainValue(r, id, o);
      ASSERT_TRUE(finite(p)) << p;
      if (id == paramIdMasterTune) {
        ASSERT_GT(p, 0.0);
      }
    }
    const float velocity = kvsessions::velocity(r, o);
    ASSERT_TRUE(finite(velocity)) << velocity;
    // A Master tune text reads as a number of at least 1: a digit 1-9 first.
    const std::u16string text = kvsessions::valueText(r, paramIdMasterTune, o);
    ASSERT_TRUE(!text.empty() && text[0] >= u'1' && text[0] <= u'9');
  }
}

}  // namespace
