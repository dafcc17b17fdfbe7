// The accurate path of strict_math.h's exp and log: non-negative fixed-point
// numbers of 224 fraction bits and 32 integer bits in eight 32-bit limbs,
// with the few operations the two series need, and the one rounding to a
// double. Integer arithmetic only, so it gives the same bits everywhere.
//
// Every operation truncates: its error is below one unit of the last limb
// (2^-224). The series of strictFixedExp and strictFixedLog take at most a
// few hundred of them, so their results are within 2^-214 of the exact value,
// some 80 bits closer than the hardest known cases of exp and log in double
// precision come to a midpoint between two doubles: rounding these results
// is rounding the exact value.
#pragma once

#include <stdint.h>
#include <string.h>

// limb[0] is the least significant; the value is the 256-bit integer
// they form times 2^-224. Values below 2^32.
struct strictFixed {
  uint32_t limb[8];
};
inline constexpr int strictFixedLimbs = 8;
inline constexpr int strictFixedFractionBits = 224;

// A signed value: magnitude and sign.
struct strictSignedFixed {
  strictFixed magnitude;
  bool negative;
};

// ln 2 truncated to 224 fraction bits.
inline constexpr strictFixed strictFixedLn2 = {
    {0x8a0d175bu, 0x7298b62du, 0x40f34326u, 0x03f2f6afu, 0xc9e3b398u, 0xd1cf79abu, 0xb17217f7u, 0x00000000u}};

inline bool strictFixedIsZero(const strictFixed& a) {
  for (uint32_t l : a.limb)
    if (l != 0) return false;
  return true;
}

// -1, 0 or 1 as a is below, equal to or above b.
inline int strictFixedCompare(const strictFixed& a, const strictFixed& b) {
  for (int i = strictFixedLimbs - 1; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

// a + b; the sum stays below 2^32.
inline strictFixed strictFixedAdd(const strictFixed& a, const strictFixed& b) {
  strictFixed r;
  uint64_t carry = 0;
  for (int i = 0; i < strictFixedLimbs; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) + b.limb[i] + carry;
    r.limb[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// a - b, for a >= b.
inline strictFixed strictFixedSub(const strictFixed& a, const strictFixed& b) {
  strictFixed r;
  uint64_t borrow = 0;
  for (int i = 0; i < strictFixedLimbs; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) - b.limb[i] - borrow;
    r.limb[i] = static_cast<uint32_t>(t);
    borrow = (t >> 32) & 1u;
  }
  return r;
}

// a + b with signs.
inline strictSignedFixed strictFixedAddSigned(const strictSignedFixed& a, const strictSignedFixed& b) {
  if (a.negative == b.negative) return {strictFixedAdd(a.magnitude, b.magnitude), a.negative};
  if (strictFixedCompare(a.magnitude, b.magnitude) >= 0) return {strictFixedSub(a.magnitude, b.magnitude), a.negative};
  return {strictFixedSub(b.magnitude, a.magnitude), b.negative};
}

// a × b, truncated; the product stays below 2^32.
inline strictFixed strictFixedMul(const strictFixed& a, const strictFixed& b) {
  uint32_t p[2 * strictFixedLimbs] = {};
  for (int i = 0; i < strictFixedLimbs; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < strictFixedLimbs; ++j) {
      const uint64_t t = static_cast<uint64_t>(a.limb[i]) * b.limb[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    p[i + strictFixedLimbs] = static_cast<uint32_t>(carry);
  }
  strictFixed r;
  memcpy(r.limb, p + strictFixedFractionBits / 32, sizeof r.limb);
  return r;
}

// a × n; the product stays below 2^32.
inline strictFixed strictFixedMulSmall(const strictFixed& a, uint32_t n) {
  strictFixed r;
  uint64_t carry = 0;
  for (int i = 0; i < strictFixedLimbs; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) * n + carry;
    r.limb[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// a / n, truncated; n > 0.
inline strictFixed strictFixedDivSmall(const strictFixed& a, uint32_t n) {
  strictFixed r;
  uint64_t rest = 0;
  for (int i = strictFixedLimbs - 1; i >= 0; --i) {
    const uint64_t t = (rest << 32) | a.limb[i];
    r.limb[i] = static_cast<uint32_t>(t / n);
    rest = t % n;
  }
  return r;
}

// |x| for a finite double below 2^32, truncated to 224 fraction bits (exact
// for every argument the series give it: none has bits below 2^-224).
inline strictFixed strictFixedOfDouble(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & 0x000fffffffffffffull;
  if (biased != 0) mantissa |= 0x0010000000000000ull;
  int at = (biased != 0 ? biased : 1) - 1075 + strictFixedFractionBits;  // bit index of the mantissa's lowest bit
  if (at < 0) {
    mantissa = -at < 64 ? mantissa >> -at : 0;
    at = 0;
  }
  strictFixed r = {};
  for (int b = 0; b < 64 && mantissa != 0; ++b, mantissa >>= 1) {
    if (mantissa & 1u) {
      const int i = at + b;
      if (i < 32 * strictFixedLimbs) r.limb[i / 32] |= 1u << (i % 32);
    }
  }
  return r;
}

// Bit i of a (0 outside the number).
inline unsigned strictFixedBit(const strictFixed& a, int i) {
  if (i < 0 || i >= 32 * strictFixedLimbs) return 0;
  return (a.limb[i / 32] >> (i % 32)) & 1u;
}

// The double nearest a × 2^scale, negated when negative (ties to even,
// subnormal results and overflow to infinity included); 0 gives +0.0 or
// -0.0. [any thread]
inline double strictFixedRound(const strictFixed& a, int scale, bool negative) {
  int top = -1;
  for (int i = 32 * strictFixedLimbs - 1; i >= 0; --i) {
    if (strictFixedBit(a, i)) {
      top = i;
      break;
    }
  }
  uint64_t bits = 0;
  if (top >= 0) {
    int exponent = top - strictFixedFractionBits + scale;  // a × 2^scale lies in [2^exponent, 2^(exponent+1))
    const bool normal = exponent >= -1022;
    const int low = normal ? top - 52 : -1074 - scale + strictFixedFractionBits;  // lowest bit kept
    uint64_t n = 0;
    for (int i = top; i >= low && i >= 0; --i) n = (n << 1) | strictFixedBit(a, i);
    if (low < 0) n <<= -low;
    const unsigned half = strictFixedBit(a, low - 1);
    bool below = false;
    for (int i = low - 2; i >= 0 && !below; --i) below = strictFixedBit(a, i) != 0;
    if (half && (below || (n & 1u))) ++n;
    if (normal) {
      if (n == (1ull << 53)) {
        n >>= 1;
        ++exponent;
      }
      bits =
          exponent > 1023 ? 0x7ff0000000000000ull : (static_cast<uint64_t>(exponent + 1023) << 52) | (n & 0x000fffffffffffffull);
    } else {
      bits = n;  // 2^52 is the smallest normal's bits
    }
  }
  if (negative) bits |= 0x8000000000000000ull;
  double r;
  memcpy(&r, &bits, sizeof r);
  return r;
}

// e^r for the reduction x = k ln 2 + r (k as the fast path chose it, |r|
// below 0.35), by its Taylor series: a value in [0.7, 1.42]. For finite x
// from -746 to 710. [any thread]
inline strictFixed strictFixedExpReduced(double x, int k) {
  const strictSignedFixed kLn2 = {strictFixedMulSmall(strictFixedLn2, static_cast<uint32_t>(k < 0 ? -k : k)), k > 0};
  const strictSignedFixed r = strictFixedAddSigned({strictFixedOfDouble(x), x < 0}, kLn2);  // x - k ln 2
  strictFixed plus = {}, minus = {};
  plus.limb[strictFixedFractionBits / 32] = 1;  // the series' first term, 1
  strictFixed term = plus;
  for (uint32_t n = 1; n < 200; ++n) {
    term = strictFixedDivSmall(strictFixedMul(term, r.magnitude), n);  // |r|^n / n!
    if (strictFixedIsZero(term)) break;
    if (r.negative && (n & 1u)) {
      minus = strictFixedAdd(minus, term);
    } else {
      plus = strictFixedAdd(plus, term);
    }
  }
  return strictFixedSub(plus, minus);
}

// e^x = 2^k e^r rounded once. [any thread]
inline double strictFixedExp(double x, int k) { return strictFixedRound(strictFixedExpReduced(x, k), k, false); }

// ln(2^k × m) = k ln 2 + ln(1 + f), f = m - 1 (exact) with |f| below 0.42:
// ln(1 + f) by its Taylor series. [any thread]
inline strictSignedFixed strictFixedLogValue(int k, double f) {
  const strictFixed magnitudeF = strictFixedOfDouble(f);
  strictFixed plus = {}, minus = {};
  strictFixed power = magnitudeF;
  for (uint32_t n = 1; n < 400 && !strictFixedIsZero(power); ++n) {
    const strictFixed term = strictFixedDivSmall(power, n);  // |f|^n / n
    if (f < 0 || !(n & 1u)) {                                // (-1)^(n+1) f^n: negative for every n when f < 0
      minus = strictFixedAdd(minus, term);
    } else {
      plus = strictFixedAdd(plus, term);
    }
    power = strictFixedMul(power, magnitudeF);
  }
  const strictSignedFixed lnM = strictFixedAddSigned({plus, false}, {minus, true});
  const strictSignedFixed kLn2 = {strictFixedMulSmall(strictFixedLn2, static_cast<uint32_t>(k < 0 ? -k : k)), k < 0};
  return strictFixedAddSigned(kLn2, lnM);
}

// ln(2^k (1 + f)) rounded once. [any thread]
inline double strictFixedLog(int k, double f) {
  const strictSignedFixed v = strictFixedLogValue(k, f);
  return strictFixedRound(v.magnitude, 0, v.negative);
}
