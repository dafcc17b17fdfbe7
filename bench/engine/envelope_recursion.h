// The meter's envelope recursion on its own, y = (p - |x|) * a + |x| with a
// picked per sample (0 while rising, the release coefficient while falling),
// over 64-sample blocks of a sine: the serial floor under engineProcess, and
// the calibration the render is measured against.
#pragma once

#include <stddef.h>
#include <xmmintrin.h>

#include <vector>

#include "dsp/fast_math.h"

namespace envbench {

constexpr size_t kBlock = 64;

// 1024 blocks of a 440 Hz sine at 48 kHz.
inline std::vector<float> sineBlocks() {
  std::vector<float> x(kBlock * 1024);
  float ph = 0.0f;
  for (float& v : x) {
    ph = ph + 0.009166666f;
    ph = ph - fastFloor(ph);
    v = fastSin2Pi(ph);
  }
  return x;
}

// Read at run time so that no variant can fold the coefficients.
inline volatile float gAttack = 0.0f, gRelease = 0.99996465f;

// One block of the recursion from envelope p with the coefficient pick
// `step(a1, p, |x|)`, a1 = {attack, release}; returns the envelope.
template <typename Step>
inline float recursionBlock(const float* x, const float* a1, float p, Step step) {
  for (size_t i = 0; i < kBlock; ++i) p = step(a1, p, fastAbs(x[i]));
  return p;
}

// The pick the one-pole module makes: compare-and-mask in vector registers,
// the operands broadcast (one shuffle each, no integer registers), the mask
// choosing with down ^ (mask & (up ^ down)).
inline float vectorMaskStep(const float* a1, float p, float x) {
  const __m128 up = _mm_cmple_ps(_mm_set1_ps(p), _mm_set1_ps(x));
  const __m128 down = _mm_set1_ps(a1[1]);
  const float a = _mm_cvtss_f32(_mm_xor_ps(down, _mm_and_ps(up, _mm_xor_ps(_mm_set1_ps(a1[0]), down))));
  return (p - x) * a + x;
}

}  // namespace envbench
