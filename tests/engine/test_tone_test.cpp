// The test-tone builder against the plain loop it must reproduce bit for
// bit: ordinary and odd rates, rates where the phase increment is 1 or more
// (the general path), and lengths around every chunk boundary.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "engine/test_tone.h"

namespace {

uint32_t bitsOf(float x) {
  uint32_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

// The tone as written down: advance, wrap by the floor, sine.
std::vector<float> referenceTone(uint64_t length, float fs) {
  std::vector<float> y(length);
  const float inc = 440.0f / fs;
  float ph = 0.0f;
  for (uint64_t i = 0; i < length; ++i) {
    ph = ph + inc;
    ph = ph - fastFloor(ph);
    y[i] = fastSin2Pi(ph);
  }
  return y;
}

void expectSameTone(uint64_t length, float fs) {
  const std::vector<float> ref = referenceTone(length, fs);
  std::vector<float> y(length + 2, 12345.0f);
  engineBuildTestTone(y.data() + 1, length, fs);
  ASSERT_EQ(bitsOf(y[0]), bitsOf(12345.0f));
  ASSERT_EQ(bitsOf(y[length + 1]), bitsOf(12345.0f)) << "wrote past the end";
  size_t mismatches = 0, first = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (bitsOf(y[i + 1]) != bitsOf(ref[i])) {
      if (mismatches++ == 0) first = (size_t)i;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at " << first;
}

TEST(EngineTestTone, SameBitsAsThePlainLoopAtEveryRate) {
  const float rates[] = {1.0f,     7.0f,     100.0f,   439.9f,   440.0f,    440.00003f, 441.0f,    8000.0f, 11025.0f, 22050.5f,
                         44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f,  384000.0f, 1e-3f,   1e-40f,   1e7f};
  for (float fs : rates) {
    SCOPED_TRACE(testing::Message() << "fs " << fs);
    expectSameTone(engineTestToneLength(fs), fs);
  }
}

TEST(EngineTestTone, SameBitsForEveryLengthNearChunkBoundaries) {
  for (float fs : {44100.0f, 22050.5f, 7.0f}) {
    for (uint64_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 255, 256, 257, 1023, 1024, 1025, 4095, 4096, 4097, 9999}) {
      SCOPED_TRACE(testing::Message() << "fs " << fs << " length " << length);
      expectSameTone(length, fs);
    }
  }
}

}  // namespace
