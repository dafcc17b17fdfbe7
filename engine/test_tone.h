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
#include <stddef.h>
#include <stdint.h>

#include "dsp/fast_math.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KV_TEST_TONE_SSE2 1
#else
#define KV_TEST_TONE_SSE2 0
#endif

// KV_DSP_PORTABLE_ONLY leaves the vector path out (see dsp/fast_math.h).
#if defined(KV_DSP_PORTABLE_ONLY)
#undef KV_TEST_TONE_SSE2
#define KV_TEST_TONE_SSE2 0
#endif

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

namespace test_tone_detail {

// The recursion exactly as defined, for any increment.
inline void buildGeneral(float* data, uint64_t length, float inc) {
  float ph = 0.0f;
  for (uint64_t i = 0; i < length; ++i) {
    ph = ph + inc;
    ph = ph - fastFloor(ph);
    data[i] = fastSin2Pi(ph);
  }
}

// Phases are produced and turned into samples in chunks that stay in L1.
constexpr size_t kChunk = 1024;

// Serial part, for 0 < inc < 1 and 0 <= ph < 1: then t = ph + inc lies in
// [0, 2) (it cannot round up to 2), so fastFloor(t) is 0 (t - 0 = t) or 1,
// and only the rare wrap needs a subtraction. Writes the phases to out[0..n).
inline float phases(float ph, float inc, float* out, size_t n) {
  for (size_t j = 0; j < n; ++j) {
    float t = ph + inc;
    if (t >= 1.0f) t = t - 1.0f;
    ph = t;
    out[j] = t;
  }
  return ph;
}

// Parallel part: data[j] = fastSin2Pi(data[j]) for phases in [0, 1), where
// the function's own floor is 0 and f = x - 0 = x. The same single-precision
// operations as fastSin2Pi, four lanes at a time.
inline void sinesOfUnitPhases(float* data, size_t n) {
  size_t j = 0;
#if KV_TEST_TONE_SSE2
  const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32((int)0x80000000u));
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  const __m128 halfPi = _mm_set1_ps(1.5707964f);
  const __m128 minusHalfPi = _mm_set1_ps(-1.5707964f);
  const __m128 k1 = _mm_set1_ps(-0.11073982f);
  const __m128 k0 = _mm_set1_ps(-0.05738534f);
  for (; j + 4 <= n; j += 4) {
    const __m128 f = _mm_loadu_ps(data + j);
    const __m128 s = _mm_add_ps(_mm_add_ps(f, f), minusOne);
    const __m128 g = _mm_xor_ps(minusOne, _mm_and_ps(s, sign));  // +1 where s < 0, else -1
    __m128 a = _mm_andnot_ps(sign, s);
    a = _mm_andnot_ps(sign, _mm_add_ps(_mm_add_ps(a, a), minusOne));
    const __m128 v = _mm_add_ps(_mm_mul_ps(a, minusHalfPi), halfPi);
    const __m128 p = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(v, k1), k0), _mm_mul_ps(v, v)), v);
    _mm_storeu_ps(data + j, _mm_mul_ps(p, g));
  }
#endif
  for (; j < n; ++j) data[j] = fastSin2Pi(data[j]);
}

}  // namespace test_tone_detail

// Fills data[0 .. length-1] with the test tone for sampleRate (Hz), bit for
// bit the recursion above. Writes nothing when length is 0.
// [setup thread, inactive: never inside process]
inline void engineBuildTestTone(float* data, uint64_t length, float sampleRate) {
  if (length == 0) return;
  const float inc = 440.0f / sampleRate;
  if (!(inc > 0.0f && inc < 1.0f)) {  // rates of 440 Hz and below, or none
    test_tone_detail::buildGeneral(data, length, inc);
    return;
  }
  float ph = 0.0f;
  for (uint64_t i = 0; i < length;) {
    const uint64_t left = length - i;
    const size_t n = left < test_tone_detail::kChunk ? (size_t)left : test_tone_detail::kChunk;
    ph = test_tone_detail::phases(ph, inc, data + i, n);
    test_tone_detail::sinesOfUnitPhases(data + i, n);
    i += n;
  }
}
