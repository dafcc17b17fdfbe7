// The exponential and the natural logarithm in float64, made of IEEE basic
// operations only (+, -, *, /, compare, conversion between double and int)
// and integer arithmetic, so that every platform, compiler and C library
// computes the same bits. The parameter mapping uses them: a platform's libm
// promises only an error bound, and glibc, MinGW-w64 and macOS differ in the
// last place.
//
// The method is the classic one: reduce the argument with a constant split
// into a high part (with trailing zero bits, so its multiples are exact) and
// low parts, evaluate a short series on the reduced argument, reassemble.
// The series and the reassembly run in double-double arithmetic (a value as
// the unevaluated sum hi + lo of two doubles, about 106 bits, relative error
// below 2^-95). That decides the rounding to float64 unless the exact value
// may lie across a midpoint between two doubles; Ziv's test sees when
// (strictRoundsSafely), and then an accurate path in fixed-point integer
// arithmetic of 224 fraction bits (strict_fixed.h) decides it. So both
// functions are correctly rounded for every double.
//
// Every step relies on round-to-nearest-even and on each operation being
// rounded once: build with -ffp-contract=off (no fused multiply-add) and
// without fast-math, as the whole project is.
#pragma once

#include <math.h>  // INFINITY and NAN only; no function of it is called
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "descriptor/strict_fixed.h"

// ---- Classification by the bits ---------------------------------------------
// (The C library's isnan and isfinite may be calls into it: MSVC's are.)

// True for a NaN of either sign. [any thread]
inline bool strictIsNan(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return (u & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u;
}

// True unless x is infinite or a NaN. [any thread]
inline bool strictIsFinite(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return (u & 0x7FF0000000000000u) != 0x7FF0000000000000u;
}

// A signed integer in the order of the doubles: +0.0 and -0.0 give 0, a
// positive x its bits, a negative one their magnitude negated. Not for a NaN.
// Comparing these is comparing the values as IEEE orders them, whatever the
// thread's flush-to-zero and denormals-are-zero modes make of a float
// compare (they read a denormal as 0). [any thread]
inline int64_t strictOrderOf(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  const int64_t magnitude = static_cast<int64_t>(u & 0x7FFFFFFFFFFFFFFFu);
  return (u >> 63) ? -magnitude : magnitude;
}

// x held to lo … hi (lo <= hi, neither a NaN), by its bits: below lo gives lo,
// above hi gives hi, a NaN gives lo, and any other x (a denormal, -0.0)
// comes back as it is, in every floating-point mode. [any thread]
inline double strictClamp(double x, double lo, double hi) {
  if (strictIsNan(x)) return lo;
  const int64_t k = strictOrderOf(x);
  if (k < strictOrderOf(lo)) return lo;
  if (k > strictOrderOf(hi)) return hi;
  return x;
}

// ---- Double-double helpers -------------------------------------------------

// hi + lo, with |lo| at most half an ulp of hi.
struct strictDD {
  double hi;
  double lo;
};

// a + b exactly, for any a and b (Knuth).
inline strictDD strictTwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, for |a| >= |b| or a == 0 (Dekker).
inline strictDD strictFastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly, for |a|, |b| below 2^995 (Dekker's split into 26-bit halves;
// no fused multiply-add).
inline strictDD strictTwoProd(double a, double b) {
  const double ca = 134217729.0 * a, cb = 134217729.0 * b;  // 2^27 + 1
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline strictDD strictAdd(strictDD x, strictDD y) {
  strictDD s = strictTwoSum(x.hi, y.hi);
  const strictDD t = strictTwoSum(x.lo, y.lo);
  s = strictFastTwoSum(s.hi, s.lo + t.hi);
  return strictFastTwoSum(s.hi, s.lo + t.lo);
}

inline strictDD strictMul(strictDD x, strictDD y) {
  const strictDD p = strictTwoProd(x.hi, y.hi);
  return strictFastTwoSum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

// 2^k as a double, for -1022 <= k <= 1023.
inline double strictPow2(int k) {
  const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
  double v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// ---- Constants ---------------------------------------------------------------

// ln 2 = strictLn2Hi + strictLn2Lo1 + strictLn2Lo2 to about 2^-140. The high
// part has 21 trailing zero bits: k × strictLn2Hi is exact for |k| < 2^21.
inline constexpr double strictLn2Hi = 0x1.62e42fee00000p-1;
inline constexpr double strictLn2Lo1 = 0x1.a39ef35793c76p-33;
inline constexpr double strictLn2Lo2 = 0x1.cc01f97b57a08p-87;
inline constexpr double strictInvLn2 = 0x1.71547652b82fep+0;  // 1 / ln 2, only to choose k

// 1/k! for k = 2 … 9, each as a double-double.
inline constexpr strictDD strictExpCoeffs[] = {
    {0x1.0000000000000p-1, 0.0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
};

// 1/(2j + 1) for j = 1 … 19, each as a double-double.
inline constexpr strictDD strictLogCoeffs[] = {
    {0x1.5555555555555p-2, 0x1.5555555555555p-56},  {0x1.999999999999ap-3, -0x1.999999999999ap-57},
    {0x1.2492492492492p-3, 0x1.2492492492492p-57},  {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
    {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59}, {0x1.3b13b13b13b14p-4, -0x1.3b13b13b13b14p-58},
    {0x1.1111111111111p-4, 0x1.1111111111111p-60},  {0x1.e1e1e1e1e1e1ep-5, 0x1.e1e1e1e1e1e1ep-61},
    {0x1.af286bca1af28p-5, 0x1.af286bca1af28p-59},  {0x1.8618618618618p-5, 0x1.8618618618618p-59},
    {0x1.642c8590b2164p-5, 0x1.642c8590b2164p-60},  {0x1.47ae147ae147bp-5, -0x1.eb851eb851eb8p-61},
    {0x1.2f684bda12f68p-5, 0x1.2f684bda12f68p-59},  {0x1.1a7b9611a7b96p-5, 0x1.1a7b9611a7b96p-61},
    {0x1.0842108421084p-5, 0x1.0842108421084p-60},  {0x1.f07c1f07c1f08p-6, -0x1.f07c1f07c1f08p-61},
    {0x1.d41d41d41d41dp-6, 0x1.0750750750750p-60},  {0x1.bacf914c1bad0p-6, -0x1.bacf914c1bad0p-60},
    {0x1.a41a41a41a41ap-6, 0x1.0690690690690p-60},
};

// k × ln 2 as a double-double, for |k| <= 1100.
inline strictDD strictMulLn2(int k) {
  const double kd = static_cast<double>(k);
  const strictDD low = strictTwoProd(kd, strictLn2Lo1);
  return strictAdd(strictAdd({kd * strictLn2Hi, 0.0}, low), {kd * strictLn2Lo2, 0.0});
}

// ---- The rounding test -----------------------------------------------------

// A bound on the relative error of the fast path's double-double results,
// with a margin of 2^5 over the 2^-95 its steps reach
// (tests/descriptor/strict_math_test.cpp measures them against the accurate
// path).
inline constexpr double strictFastRelativeError = 0x1p-90;

// |x| by its bits. [any thread]
inline double strictAbs(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  u &= 0x7FFFFFFFFFFFFFFFu;
  memcpy(&x, &u, sizeof u);
  return x;
}

// Ziv's test: true when every value within err of y.hi + y.lo rounds to the
// same double, which goes to *rounded; false when one may lie across a
// midpoint between two doubles, so that y cannot decide. For a finite, normal
// y.hi with |y.lo| at most half an ulp of it. [any thread]
inline bool strictRoundsSafely(strictDD y, double err, double* rounded) {
  y = strictFastTwoSum(y.hi, y.lo);  // y.hi is now hi + lo rounded
  uint64_t bits;
  memcpy(&bits, &y.hi, sizeof bits);
  // The neighbour of y.hi on y.lo's side (y.lo zero: the nearer side, the
  // one below a power of two); half the gap to it is the midpoint.
  const bool away = y.lo != 0.0 && ((y.lo < 0.0) == (y.hi < 0.0));
  bits = away ? bits + 1 : bits - 1;
  double neighbour;
  memcpy(&neighbour, &bits, sizeof neighbour);
  const double halfGap = strictAbs(neighbour - y.hi) * 0.5;  // exact: adjacent doubles
  *rounded = y.hi;
  return halfGap - strictAbs(y.lo) > err;
}

// ---- The functions -------------------------------------------------------------

// The fast path of strictExp for |x| from 2^-54 to 746: k and e^r as a
// double-double v in [0.7, 1.42] for x = k ln 2 + r, relative error below
// strictFastRelativeError. [any thread]
inline strictDD strictExpReduced(double x, int* kOut) {
  // x = k ln 2 + r with |r| <= ln 2 / 2 (a hair more, as k comes from a
  // rounded product); x - k × strictLn2Hi is exact.
  int k = 0;
  strictDD r = {x, 0.0};
  if (x > 0.34657359027997264 || x < -0.34657359027997264) {
    k = static_cast<int>(x * strictInvLn2 + (x < 0 ? -0.5 : 0.5));
    const double kd = static_cast<double>(k);
    const strictDD low = strictTwoProd(kd, strictLn2Lo1);
    r = strictTwoSum(x - kd * strictLn2Hi, -low.hi);
    r = strictFastTwoSum(r.hi, r.lo - (low.lo + kd * strictLn2Lo2));
  }
  *kOut = k;

  // e^r = (e^s)^256 with s = r / 256, |s| < 2^-9.5: e^s - 1 by its Taylor
  // series to s^9 (the rest is below 2^-117), then eight squarings of
  // 1 + e in the form e ← 2e + e², which keeps e's low bits.
  const strictDD s = {r.hi * 0x1p-8, r.lo * 0x1p-8};
  const size_t n = sizeof strictExpCoeffs / sizeof strictExpCoeffs[0];
  strictDD q = strictExpCoeffs[n - 1];
  for (size_t i = n - 1; i-- > 0;) q = strictAdd(strictExpCoeffs[i], strictMul(s, q));
  strictDD e = strictAdd(s, strictMul(strictMul(s, s), q));
  for (int i = 0; i < 8; ++i) e = strictAdd({2.0 * e.hi, 2.0 * e.lo}, strictMul(e, e));
  return strictAdd({1.0, 0.0}, e);
}

// e^x, correctly rounded for every double, subnormal results included: the
// fast path's double-double where Ziv's test says it decides the rounding,
// else the accurate path (strict_fixed.h), some thirty times slower and
// taken for about one argument in 2^37 (and for the few near 2^-53 whose e^x
// lies within 2^-100 of a midpoint). NaN gives a NaN, +inf and x above
// 709.782712893384 give +inf, -inf and x below -745.1332191019412 give
// +0.0; exp(±0) = 1. [any thread] Pure, allocates nothing, a few hundred
// operations.
inline double strictExp(double x) {
  if (x != x) return x + x;
  if (x > 710.0) return static_cast<double>(INFINITY);
  if (x < -746.0) return 0.0;
  // e^x lies within 2^-54 of 1, on the side of 1 that x is, closer than the
  // midpoints 1 + 2^-53 and 1 - 2^-54: it rounds to 1.
  if (x < 0x1p-54 && x > -0x1p-54) return 1.0;

  int k = 0;
  const strictDD v = strictExpReduced(x, &k);
  double rounded = 0.0;
  if (k >= -1021) {
    // A normal result: round v once, then scale exactly (2^1024 in two steps).
    if (!strictRoundsSafely(v, strictFastRelativeError * v.hi, &rounded)) return strictFixedExp(x, k);
    if (k > 1023) return rounded * strictPow2(1023) * 2.0;
    return rounded * strictPow2(k);
  }
  // Near or below the smallest normal: t = v × 2^(k + 1022) exactly, so the
  // result is t × 2^-1022. For t < 1 the result is subnormal, a multiple of
  // 2^-1074: rounding t to a multiple of 2^-52 is rounding 1 + t to a double
  // (the sum of t.lo with the low part of 1 + t.hi adds 2^-106 to the error).
  const double scale = strictPow2(k + 1022);
  const strictDD t = {v.hi * scale, v.lo * scale};
  if (t.hi >= 1.0) {
    if (!strictRoundsSafely(t, strictFastRelativeError * t.hi, &rounded)) return strictFixedExp(x, k);
    return rounded * 0x1p-1022;
  }
  const strictDD one = strictTwoSum(1.0, t.hi);
  const strictDD onePlusT = {one.hi, one.lo + t.lo};
  if (!strictRoundsSafely(onePlusT, strictFastRelativeError * t.hi + 0x1p-105, &rounded)) return strictFixedExp(x, k);
  // rounded is 1 + j 2^-52; the result j 2^-1074 has the bits j, built
  // directly so that no flush-to-zero mode changes it.
  uint64_t bits, oneBits;
  memcpy(&bits, &rounded, sizeof bits);
  const double unit = 1.0;
  memcpy(&oneBits, &unit, sizeof oneBits);
  bits -= oneBits;
  double result;
  memcpy(&result, &bits, sizeof result);
  return result;
}

// The fast path of strictLog for a positive finite x other than 1: x =
// 2^k (1 + f) with 1 + f in [√2/2, √2] (f exact) and ln x as a
// double-double, relative error below strictFastRelativeError. [any thread]
inline strictDD strictLogReduced(double x, int* kOut, double* fOut) {
  // x = 2^k × m with m in [√2/2, √2], by the bits (a subnormal x is
  // normalised by shifting, which no flush-to-zero mode touches).
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  int k = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  uint64_t mantissa = bits & 0x000fffffffffffffull;
  if (k == -1023) {
    k = -1022;
    for (; !(mantissa & 0x0010000000000000ull); mantissa <<= 1) --k;
  }
  bits = (mantissa & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
  double m;
  memcpy(&m, &bits, sizeof m);
  if (m > 0x1.6a09e667f3bcdp+0) {  // √2
    m = m * 0.5;
    k += 1;
  }
  *kOut = k;

  // ln m = 2 atanh(u) = 2u (1 + u²/3 + u⁴/5 + …) with u = f / (2 + f),
  // f = m - 1 (exact), |u| <= 0.1716: the series to u^39 (the rest is below
  // 2^-100 of the sum).
  const double f = m - 1.0;
  *fOut = f;
  const strictDD d = strictTwoSum(2.0, f);
  const double u1 = f / d.hi;
  const strictDD p = strictTwoProd(u1, d.hi);
  const double u2 = (((f - p.hi) - p.lo) - u1 * d.lo) / d.hi;
  const strictDD u = strictFastTwoSum(u1, u2);
  const strictDD z = strictMul(u, u);
  const size_t n = sizeof strictLogCoeffs / sizeof strictLogCoeffs[0];
  strictDD q = strictLogCoeffs[n - 1];
  for (size_t i = n - 1; i-- > 0;) q = strictAdd(strictLogCoeffs[i], strictMul(z, q));
  const strictDD lnM = strictMul({2.0 * u.hi, 2.0 * u.lo}, strictAdd({1.0, 0.0}, strictMul(z, q)));
  if (k == 0) return lnM;
  return strictAdd(strictMulLn2(k), lnM);
}

// The natural logarithm ln x, correctly rounded for every double, as
// strictExp: the fast path where Ziv's test decides, else the accurate path
// (strict_fixed.h). Domain: x >= 0, subnormals included. ln(+0) and ln(-0)
// give -inf, ln(+inf) gives +inf, ln(1) gives +0.0; a negative x (-inf
// included) gives the quiet NaN 0x7ff8000000000000 and a NaN gives a NaN.
// [any thread] Pure, allocates nothing, a few hundred operations.
inline double strictLog(double x) {
  // Classified by the bits, so that a thread's denormals-are-zero mode does
  // not take a subnormal x for 0.
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  if (strictIsNan(x)) return x + x;
  if ((u & 0x7FFFFFFFFFFFFFFFu) == 0) return -static_cast<double>(INFINITY);
  if (u >> 63) return static_cast<double>(NAN);
  if (u == 0x7FF0000000000000u) return x;
  if (u == 0x3FF0000000000000u) return 0.0;

  int k = 0;
  double f = 0.0;
  const strictDD y = strictLogReduced(x, &k, &f);
  double rounded = 0.0;
  if (!strictRoundsSafely(y, strictFastRelativeError * strictAbs(y.hi), &rounded)) return strictFixedLog(k, f);
  return rounded;
}
