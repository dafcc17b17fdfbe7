// Bit patterns of floating-point values, for tests that compare results
// exactly: two floats are the same result only when their bits are equal
// (so 0.0 differs from -0.0, and a NaN can be matched).
#pragma once

#include <stdint.h>
#include <string.h>

inline uint32_t bitsOf(float x) {
  uint32_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

inline uint64_t bitsOf(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

inline float floatOfBits(uint32_t u) {
  float x;
  memcpy(&x, &u, sizeof x);
  return x;
}

inline double doubleOfBits(uint64_t u) {
  double x;
  memcpy(&x, &u, sizeof x);
  return x;
}
