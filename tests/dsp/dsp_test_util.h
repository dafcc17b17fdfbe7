// Helpers for the DSP tests: bit comparison of floats and a replayable
// pseudo-random signal.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"

namespace dsptest {

// xorshift32: the same sequence on every platform for a given seed.
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Uniform in [lo, hi).
  float uniform(float lo, float hi) { return lo + (hi - lo) * (float)(next() >> 8) * (1.0f / 16777216.0f); }
};

inline std::vector<float> noise(uint32_t seed, size_t n, float lo = -1.0f, float hi = 1.0f) {
  Rng r(seed);
  std::vector<float> v(n);
  for (float& x : v) x = r.uniform(lo, hi);
  return v;
}

// Index of the first sample whose bits differ, or -1.
inline long firstBitDifference(const float* a, const float* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bitsOf(a[i]) != bitsOf(b[i])) return (long)i;
  return -1;
}

}  // namespace dsptest

// Compares two floats by their bit patterns and shows both as numbers and hex.
#define EXPECT_BITS_EQ(expected, actual)                                              \
  EXPECT_EQ(::bitsOf(expected), ::bitsOf(actual))                                     \
      << "expected " << (expected) << " (0x" << std::hex << ::bitsOf(expected) << ")" \
      << ", got " << (actual) << " (0x" << ::bitsOf(actual) << std::dec << ")"
