// Bit-exact single-precision approximations: rounding, reciprocal, 2^x,
// log2, decibels and sine, built from IEEE 754 bit manipulation and short
// polynomials. Pure functions, usable on any thread at the same time.
//
// Every step is one single-precision operation rounded to nearest-even, in
// the order written; build with -ffp-contract=off (no fused multiply-add) and
// without fast-math so that every platform gets the same bits. No division,
// no table, no call into the math library.
#pragma once

#include <stdint.h>
#include <string.h>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define KV_FAST_MATH_HAVE_SSE 1
#else
#define KV_FAST_MATH_HAVE_SSE 0
#endif

// KV_DSP_PORTABLE_ONLY leaves the vector paths out on any processor, so that
// the portable code is tested where the vector code would run.
#if defined(KV_DSP_PORTABLE_ONLY)
#undef KV_FAST_MATH_HAVE_SSE
#define KV_FAST_MATH_HAVE_SSE 0
#endif

// The 32-bit pattern of x (a bit copy, not a numeric conversion).
inline uint32_t fastBitsOf(float x) {
  uint32_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

// The float whose 32-bit pattern is u.
inline float fastFloatOf(uint32_t u) {
  float x;
  memcpy(&x, &u, sizeof x);
  return x;
}

#if KV_FAST_MATH_HAVE_SSE
// |x| in every lane: the sign bit cleared in the vector register (a round
// trip through an integer register would add two moves to the path into the
// meter).
inline __m128 fastAbsBroadcast(float x) { return _mm_and_ps(_mm_set1_ps(x), _mm_set1_ps(fastFloatOf(0x7FFFFFFFu))); }
#endif

// |x| by clearing the sign bit (NaN stays NaN with the sign cleared).
inline float fastAbs(float x) {
#if KV_FAST_MATH_HAVE_SSE
  return _mm_cvtss_f32(fastAbsBroadcast(x));
#else
  return fastFloatOf(fastBitsOf(x) & 0x7FFFFFFFu);
#endif
}

// x rounded toward zero. Exact for every input; keeps the sign of a zero
// result (-0.7 gives -0.0); |x| >= 2^23, infinities and NaN pass unchanged.
inline float fastTrunc(float x) {
  const uint32_t u = fastBitsOf(x);
  const int32_t e = (int32_t)((u >> 23) & 0xFFu);
  int32_t s = 150 - e;  // mantissa bits that hold the fraction
  if (s > 23) s = 23;
  if (s < 0) s = 0;
  uint32_t m = e < 127 ? 0x80000000u : 0xFFFFFFFFu;
  m = (m >> s) << s;
  return fastFloatOf(u & m);
}

// x rounded toward -infinity. Exact for every finite input; -0.0 stays -0.0.
inline float fastFloor(float x) {
  const float t = fastTrunc(x);
  const float d = x - t;
  const bool down = ((fastBitsOf(d) & fastBitsOf(x)) >> 31) != 0;
  return t - (down ? 1.0f : 0.0f);
}

// x rounded toward +infinity. Exact for every finite input; a result of zero
// is always +0.0 (fastCeil(-0.5) is +0.0).
inline float fastCeil(float x) {
  const float t = fastTrunc(x);
  const float d = t - x;
  const bool up = ((fastBitsOf(d) & ~fastBitsOf(x)) >> 31) != 0;
  return (up ? 1.0f : 0.0f) + t;
}

// Flush-to-zero: x86 judges a tiny result after rounding, AArch64 before, so
// a result whose exact value lies less than half a unit in the last place
// below the smallest normal (2^-126, within 2^-151 of it) comes out as 2^-126
// on x86 and as zero on AArch64; every other result is the same on both.
// Sums and differences never meet this (an exact sum of floats below 2^-126
// is a multiple of 2^-149 and so exact: tiny on both), and neither do
// products by a power of two; other products, quotients and conversions
// from double can. The two functions below give x86's result on every
// processor, with flush-to-zero on or off; the DSP library uses them for
// every product whose result can lie there and still reach an output (a
// product then added to something of 2^-100 or more is absorbed on both and
// stays plain). On x86 each is the plain operation.
//
// NaNs are another matter, left as each processor makes them: where an
// operation produces one (0 × ∞, ∞ − ∞, a NaN operand), x86 gives its default
// NaN with the sign set (0xFFC00000) or an operand's, AArch64 its default NaN
// with the sign clear or an operand's by other rules, so sign and payload can
// differ. No path lets one reach an output, a state or a reported value: the
// shell refuses the host's NaNs (parameter points, states, sample rates)
// before they meet this arithmetic, and fastTruncToInt32 settles a NaN
// velocity.

// a * b, with x86's result also where flush-to-zero is on. Where AArch64
// gives zero, the product is worked out again 2^24 times larger, which rounds
// the same way without being tiny; 2^-102 then means x86 kept 2^-126. Any
// other result is the plain product.
inline float fastMulFlushed(float a, float b) {
  const float y = a * b;
#if !KV_FAST_MATH_HAVE_SSE
  if (y == 0.0f) {
    const float r = (a * 16777216.0f) * b;                        // 2^24
    if (fastAbs(r) == 1.9721523e-31f) return r * 5.9604645e-08f;  // 2^-102 back to 2^-126
  }
#endif
  return y;
}

// d rounded to single precision, with x86's result also where flush-to-zero
// is on: a double within 2^-151 below 2^-126 gives 2^-126, as above, by the
// same test on d * 2^24 (exact). Any other result is the plain conversion.
inline float fastRoundToFloat(double d) {
  const float y = (float)d;
#if !KV_FAST_MATH_HAVE_SSE
  if (y == 0.0f) {
    const float r = (float)(d * 16777216.0);                      // 2^24
    if (fastAbs(r) == 1.9721523e-31f) return r * 5.9604645e-08f;  // 2^-102 back to 2^-126
  }
#endif
  return y;
}

// Approximately 1/x, relative error below 1.3e-5, for positive normal x below
// 2^125 (about 4.25e37); fastRcp(0) is +infinity. From 2^125 on the first
// guess is subnormal and the error grows (1.9e-4 below 2^126, meaningless
// above). Negative, infinite and NaN input are not checked.
// A bit-level first guess refined by two Newton-Raphson steps.
inline float fastRcp(float x) {
  float v = fastFloatOf(0x7ef0e840u - fastBitsOf(x));
  v = (v + v) - ((x * v) * v);
  v = (v + v) - ((x * v) * v);
  return v;
}

// x truncated toward zero, with x86's result 0x80000000 (INT32_MIN) for NaN
// and for x outside [-2^31, 2^31), on every processor: ARM's conversion
// would saturate (and give 0 for NaN), and C's (int32_t)x is undefined there.
inline int32_t fastTruncToInt32(float x) {
#if KV_FAST_MATH_HAVE_SSE
  return _mm_cvttss_si32(_mm_set_ss(x));
#else
  if (x >= -2147483648.0f && x < 2147483648.0f) return (int32_t)x;  // ordered: false for NaN
  return INT32_MIN;
#endif
}

// Approximately 2^x, relative error below 7e-4, for x < 128; exact for every
// integer from -125 to 127; 0 for x <= -126. No upper check: x >= 128 gives a
// meaningless result.
inline float fastPow2(float x) {
  if (x < -126.0f) return 0.0f;
  const uint32_t t = (uint32_t)fastTruncToInt32(x);  // defined for every input
  // Minus 1 when the sign bit is set (negative integers and -0.0 included),
  // wrapping like the rest of the integer steps.
  const int32_t i = (int32_t)(t - (fastBitsOf(x) >> 31));
  const float f = x - (float)i;                                        // in [0, 1]
  const float m = fastFloatOf((uint32_t)i * 0x800000u + 0x3F800000u);  // 2^i
  const float p = (0.07944154f * f + 0.22741129f) * f + 0.6931472f;
  return p * (f * m) + m;
}

// Approximately log2 x, absolute error below 0.006, for positive normal x.
// Zero, subnormal, negative, infinite and NaN input give meaningless results.
inline float fastLog2(float x) {
  const uint32_t u = fastBitsOf(x);
  const int32_t e = (int32_t)u >> 23;                          // arithmetic shift: the biased exponent
  const float m = fastFloatOf((u & 0x7FFFFFu) | 0x3F800000u);  // in [1, 2)
  const float c = (float)e + (-129.21347f);                    // bias 127 + polynomial constant
  return ((0.16404256f * m + (-1.0988653f)) * m + 3.148298f) * m + c;
}

// Approximately 20 log10 x in dB for a linear magnitude x >= 0; -600 for
// x below 1e-30 or NaN (1e-30 itself gives -599.97797, not clamped).
inline float fastLinToDb(float x) {
  if (!(x >= 1e-30f)) return -600.0f;
  return (fastLog2(x) * 0.30103f) * 20.0f;
}

// Approximately sin(2 pi x) for a finite phase x in cycles, absolute error
// below 0.011; the peaks are exactly +-1.0.
inline float fastSin2Pi(float x) {
  const float f = x - fastFloor(x);   // phase within the cycle, [0, 1)
  const float s = (f + f) + (-1.0f);  // [-1, 1); negative on the positive half
  const float g = (fastBitsOf(s) >> 31) != 0 ? 1.0f : -1.0f;
  float a = fastAbs(s);
  a = fastAbs((a + a) + (-1.0f));
  const float v = a * (-1.5707964f) + 1.5707964f;  // angle folded into [0, pi/2]
  return ((v * (-0.11073982f) + (-0.05738534f)) * (v * v) + v) * g;
}
