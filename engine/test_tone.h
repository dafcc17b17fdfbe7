// The engine's test sample: a 440 Hz sine of amplitude 1, ten seconds long,
// rebuilt at every activation for the current sample rate. Flavour-neutral.
//
// Sample i (from 0) is fastSin2Pi(ph[i]) where the phase advances before each
// sample and is wrapped by subtracting its floor:
//   ph[-1] = 0;  ph[i] = t - fastFloor(t)  with  t = ph[i-1] + inc;
//   inc = 440 / sampleRate (one true single-precision division).
// The first sample is therefore fastSin2Pi(inc), not 0.
#pragma once

#include <math.h>
#include <stdint.h>

#include "dsp/fast_math.h"

// Number of samples of the test sample at sampleRate (Hz): fastCeil(10 * fs)
// truncated to an unsigned 64-bit integer (441000 at 44100 Hz, 480000 at
// 48000 Hz, 0 at 0 Hz). A length that is not a finite non-negative number
// (negative or NaN rate, or 10 * fs overflowing to +inf) gives 0: no sample.
// A finite length of 2^64 or more saturates to UINT64_MAX. [any thread]
inline uint64_t engineTestToneLength(float sampleRate) {
  const float len = fastCeil(10.0f * sampleRate);
  if (!(len >= 0.0f) || len == INFINITY) return 0;
  if (len >= 18446744073709551616.0f) return UINT64_MAX;  // 2^64: would not convert
  return (uint64_t)len;
}

// Fills data[0 .. length-1] with the test tone for sampleRate (Hz). Writes
// nothing when length is 0. [setup thread, inactive: never inside process]
inline void engineBuildTestTone(float* data, uint64_t length, float sampleRate) {
  if (length == 0) return;
  const float inc = 440.0f / sampleRate;
  float ph = 0.0f;
  for (uint64_t i = 0; i < length; ++i) {
    ph = ph + inc;
    ph = ph - fastFloor(ph);
    data[i] = fastSin2Pi(ph);
  }
}
