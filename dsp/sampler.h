// One-shot sampler: plays a caller-owned buffer of L samples at any rate,
// reading between the stored samples with a cubic B-spline (which smooths:
// it does not pass through the stored values). Everything outside [0, L) is
// silence; playback stops for good once the position exceeds L + 2 and only
// a reset starts it again. It never loops and needs no sample rate.
// SamplerCoeffs is shared by every channel, SamplerState is one per channel.
// The read position is double precision so that a held note keeps its pitch:
// in single precision p + rate would round to the position's last place,
// which grows as the note goes on (1/32 of a sample above 2^19). The spline
// itself is single precision. No lock: the owner serialises calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fast_math.h"

#if (defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)
#include <emmintrin.h>
#define KV_SAMPLER_SSE2 1
#else
#define KV_SAMPLER_SSE2 0
#endif

// KV_DSP_PORTABLE_ONLY leaves the vector path out (see fast_math.h).
#if defined(KV_DSP_PORTABLE_ONLY)
#undef KV_SAMPLER_SSE2
#define KV_SAMPLER_SSE2 0
#endif

struct SamplerCoeffs {
  float rate;  // buffer samples per output sample (1 = as recorded, 2 = an octave up)
};

// Where playback stood at the last output sample of the last block.
enum SamplerPhase : int32_t {
  samplerPhaseNotStarted = 0,  // reset, nothing produced since
  samplerPhasePlaying = 1,     // position was at most L + 2 and advanced
  samplerPhaseDone = 2,        // position beyond L + 2 (or NaN): silent, position frozen
};

struct SamplerState {
  double position;  // read position in buffer samples; sample j sits at position j
  SamplerPhase phase;
};

// rate = 1. [setup thread, inactive]
inline void samplerInit(SamplerCoeffs* coeffs) { coeffs->rate = 1.0f; }

// rate = value, unchecked (0 holds, negative plays backwards); takes effect
// from the next sample. [audio thread, between blocks]
inline void samplerSetRate(SamplerCoeffs* coeffs, float rate) { coeffs->rate = rate; }

// position 0, phase samplerPhaseNotStarted. [setup or audio thread, between blocks]
inline void samplerResetState(SamplerState* state) {
  state->position = 0.0;
  state->phase = samplerPhaseNotStarted;
}

namespace sampler_detail {

constexpr float oneSixth = 0.16666667f;  // 0x3e2aaaab
constexpr float twoThirds = 0.6666667f;  // 0x3f2aaaab

// w3 X(k+2) + (w2 X(k+1) + (w1 X(k) + w0 X(k-1))) with the cubic B-spline
// weights for fraction d; xm1..x2 are the four taps.
// The taps' products can reach the output tiny: they are fastMulFlushed (the
// vector path, x86 only, has the plain products, which are x86's result).
// The weights' products cannot: each ends up in a sum with a constant of 1/6
// or more, except w3's, and w3's last rounds up to 2^-126 for no d (only d near
// 4.13e-13 come close, and none of them within 2^-151), while its first two
// are tiny only for d below 2^-60, which makes the next product tiny too.
inline float spline(float d, float xm1, float x0, float x1, float x2) {
  const float w0 = ((d * (-oneSixth) + 0.5f) * d + (-0.5f)) * d + oneSixth;
  const float w1 = ((d * 0.5f + (-1.0f)) * d) * d + twoThirds;
  const float w2 = ((d * (-0.5f) + 0.5f) * d + 0.5f) * d + oneSixth;
  const float w3 = ((d * oneSixth) * d) * d;
  return fastMulFlushed(w3, x2) + (fastMulFlushed(w2, x1) + (fastMulFlushed(w1, x0) + fastMulFlushed(w0, xm1)));
}

// Tap X(j): x[j] inside [0, L), 0 outside.
inline float tap(const float* x, size_t length, int64_t j) { return (j >= 0 && (uint64_t)j < length) ? x[j] : 0.0f; }

// Output at position p (with -2 <= p <= L + 2 or p < -2; not NaN). The
// fraction d is worked out in double and rounded to single precision once.
inline float sampleAt(const float* x, size_t length, double p) {
  int64_t k;
  float d;
  if (p >= 1.0) {
    const uint64_t ku = (uint64_t)p;
    if (ku >= (uint64_t)length + 1u) return 0.0f;
    d = (float)(p - (double)ku);
    if (ku + 2u < length) return spline(d, x[ku - 1u], x[ku], x[ku + 1u], x[ku + 2u]);
    k = (int64_t)ku;
  } else if (p >= 0.0) {
    k = 0;
    d = (float)p;
  } else if (p >= -1.0) {
    k = -1;
    d = (float)(p + 1.0);
  } else if (p >= -2.0) {
    k = -2;
    d = (float)(p + 2.0);
  } else {
    return 0.0f;
  }
  return spline(d, tap(x, length, k - 1), tap(x, length, k), tap(x, length, k + 1), tap(x, length, k + 2));
}

// Positions 1 <= p < interiorEnd(length) have all four taps inside the
// buffer and an index below 2^31, where 32-bit conversions give exactly the
// k and d of the general path. 0 when the buffer has no interior.
inline double interiorEnd(size_t length) {
  if (length <= 3u) return 0.0;
  return (double)(length - 2u < 2147483648u ? length - 2u : 2147483648u);
}

#if KV_SAMPLER_SSE2
// Four consecutive output samples from position p when all four positions
// (p, p + rate, ... each addition in double as in the sample loop) are
// interior: the fractions rounded to single precision as in sampleAt(), then
// the spline evaluated lane-wise with the same operations in the same order
// as spline(). Returns false, writing nothing, otherwise. Only the first and
// the last position are tested: a rounded sum moves the same way as the
// exact one, so the two between lie between them, and the interior is an
// interval (a NaN position fails the test, as every other lane would).
inline bool fourInterior(const float* x, double interiorLimit, double rate, double* p, float* y) {
  const double p0 = *p, p1 = p0 + rate, p2 = p1 + rate, p3 = p2 + rate;
  const __m128d posLo = _mm_setr_pd(p0, p1), posHi = _mm_setr_pd(p2, p3);
  const __m128d ends = _mm_move_sd(posHi, posLo);  // p0, p3
  const __m128d inside = _mm_and_pd(_mm_cmpge_pd(ends, _mm_set1_pd(1.0)), _mm_cmplt_pd(ends, _mm_set1_pd(interiorLimit)));
  if (_mm_movemask_pd(inside) != 0x3) return false;
  const __m128i kLo = _mm_cvttpd_epi32(posLo), kHi = _mm_cvttpd_epi32(posHi);
  const __m128 dLo = _mm_cvtpd_ps(_mm_sub_pd(posLo, _mm_cvtepi32_pd(kLo)));
  const __m128 dHi = _mm_cvtpd_ps(_mm_sub_pd(posHi, _mm_cvtepi32_pd(kHi)));
  const __m128 d = _mm_movelh_ps(dLo, dHi);
  // Two indices a 64-bit move, split in the integer unit; they are at least
  // 1, so unsigned (no sign extension) and one below the first tap.
  const uint64_t k01 = (uint64_t)_mm_cvtsi128_si64(kLo), k23 = (uint64_t)_mm_cvtsi128_si64(kHi);
  const float* const xm = x - 1;
  __m128 xm1 = _mm_loadu_ps(xm + (uint32_t)k01);  // X(k-1) ... X(k+2) of lane 0
  __m128 x0 = _mm_loadu_ps(xm + (k01 >> 32));
  __m128 x1 = _mm_loadu_ps(xm + (uint32_t)k23);
  __m128 x2 = _mm_loadu_ps(xm + (k23 >> 32));
  _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);  // now one tap per register, one lane per sample
  const __m128 sixth = _mm_set1_ps(oneSixth), half = _mm_set1_ps(0.5f);
  const __m128 w0 = _mm_add_ps(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(-oneSixth)), half), d), _mm_set1_ps(-0.5f)), d),
      sixth);
  const __m128 w1 =
      _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, half), _mm_set1_ps(-1.0f)), d), d), _mm_set1_ps(twoThirds));
  const __m128 w2 =
      _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(-0.5f)), half), d), half), d), sixth);
  const __m128 w3 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(d, sixth), d), d);
  const __m128 out =
      _mm_add_ps(_mm_mul_ps(w3, x2), _mm_add_ps(_mm_mul_ps(w2, x1), _mm_add_ps(_mm_mul_ps(w1, x0), _mm_mul_ps(w0, xm1))));
  _mm_storeu_ps(y, out);
  *p = p3 + rate;
  return true;
}
#endif

}  // namespace sampler_detail

// One output sample of buffer x (`length` samples) at the state's position:
// 0 and phase samplerPhaseDone once the position is beyond length + 2 (or
// NaN), otherwise the spline there, then the position advances by `rate`.
// The same on every processor. [audio thread, active]
inline float samplerStep(const SamplerCoeffs* coeffs, SamplerState* state, const float* x, size_t length) {
  const double p = state->position;
  if (!(p <= (double)(length + 2u))) {
    state->phase = samplerPhaseDone;
    return 0.0f;
  }
  const float y = sampler_detail::sampleAt(x, length, p);
  state->position = p + (double)coeffs->rate;
  state->phase = samplerPhasePlaying;
  return y;
}

// Four samples at once, y[0 .. 3], where the vector path exists and all four
// positions are interior; the same bits as four samplerStep calls. Returns
// false, touching nothing, otherwise (always, without SSE2).
// [audio thread, active]
inline bool samplerStepFour(const SamplerCoeffs* coeffs, SamplerState* state, const float* x, size_t length, float* y) {
#if KV_SAMPLER_SSE2
  if (!sampler_detail::fourInterior(x, sampler_detail::interiorEnd(length), (double)coeffs->rate, &state->position, y))
    return false;
  state->phase = samplerPhasePlaying;
  return true;
#else
  (void)coeffs, (void)state, (void)x, (void)length, (void)y;
  return false;
#endif
}

// Writes y[0 .. n-1] from buffer x of `length` samples (read only, never
// outside [0, length); not read at all when length is 0) and advances the
// state by `rate` per sample while the position is at most length + 2.
// n = 0 touches nothing. [audio thread, active]
inline void samplerProcess(const SamplerCoeffs* coeffs, SamplerState* state, const float* x, size_t length, float* y, size_t n) {
  if (n == 0) return;
  const SamplerCoeffs c = *coeffs;  // a local, which stores to y cannot change
  SamplerState s = *state;
  for (size_t i = 0; i < n;) {
    // Most of a note is interior: four samples at a time there.
    if (n - i >= 4 && samplerStepFour(&c, &s, x, length, y + i)) {
      i += 4;
    } else {
      y[i] = samplerStep(&c, &s, x, length);
      ++i;
    }
  }
  *state = s;
}

// Channel by channel, each running the whole block with its own state,
// buffer, length and output; channels share the rate only.
// [audio thread, active]
inline void samplerProcessChannels(const SamplerCoeffs* coeffs, SamplerState* const* states, const float* const* x,
                                   const size_t* xLength, float* const* y, size_t nChannels, size_t n) {
  for (size_t c = 0; c < nChannels; ++c) samplerProcess(coeffs, states[c], x[c], xLength[c], y[c], n);
}
