// Parameter values as UTF-16 text and back.
//
// The text form is: an optional "-", the integer digits, ".", exactly two
// decimals cut (not rounded), no unit. Digits come from float64 arithmetic
// done step by step, so 0.3 reads "0.29" and 99.99 reads "99.98".
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "descriptor/flavour.h"
#include "abi/vst3.h"
#include "vst3/record.h"

// Units in the host's text buffer (a String128), terminator included.
inline constexpr size_t valueTextUnits = 128;

// Where a text goes while it is written: never past unit 126, so the
// terminator always fits at 127 at the latest.
struct valueTextCursor {
  Steinberg_Vst_TChar* text;
  size_t pos;
  bool overflow;  // a character did not fit; the text is then replaced
};

static void valueTextPut(valueTextCursor& w, char c) {
  if (w.pos < valueTextUnits - 1) {
    w.text[w.pos++] = static_cast<Steinberg_Vst_TChar>(c);
  } else {
    w.overflow = true;
  }
}

static void valueTextPutString(valueTextCursor& w, const char* s) {
  while (*s != 0) valueTextPut(w, *s++);
}

// The digit of quotient q: q truncated toward zero, held to 0 … 9. Within the
// parameters' ranges q is always in [0, 10); for magnitudes far beyond them
// the steps lose precision and q may fall outside, which would otherwise give
// characters other than digits (or an integer conversion out of range).
static int valueTextDigit(double q) {
  if (!(q >= 1.0)) return 0;  // also NaN and negative quotients
  if (q >= 9.0) return 9;
  return static_cast<int>(q);
}

// Writes the two decimals of x (nominally 0 <= x < 1): d1 = trunc(x / 0.1),
// x -= d1 × 0.1, d2 = trunc(x / (0.1 × 0.1)), the divisor being that product
// evaluated in float64 (0.010000000000000002), not the constant 0.01.
static void valueTextPutDecimals(valueTextCursor& w, double x) {
  const int d1 = valueTextDigit(x / 0.1);
  valueTextPut(w, static_cast<char>('0' + d1));
  x = x - static_cast<double>(d1) * 0.1;
  const int d2 = valueTextDigit(x / 0.010000000000000002);
  valueTextPut(w, static_cast<char>('0' + d2));
}

static void valueTextPutUnsigned(valueTextCursor& w, unsigned v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10u);
    v /= 10u;
  } while (v != 0);
  while (n > 0) valueTextPut(w, digits[--n]);
}

// Text for a finite magnitude m too large for the plain form: the leading
// digit, two cut decimals and a decimal exponent, e.g. "1.79e308". The
// mantissa comes from repeated division by 10, so its last decimal may be off
// by one unit; the exponent is exact. At most 308 steps for a finite m.
static void valueTextPutScientific(valueTextCursor& w, bool negative, double m) {
  unsigned exponent = 0;
  while (m >= 10.0) {
    m = m / 10.0;
    ++exponent;
  }
  if (negative) valueTextPut(w, '-');
  const int lead = valueTextDigit(m);
  valueTextPut(w, static_cast<char>('0' + lead));
  valueTextPut(w, '.');
  valueTextPutDecimals(w, m - static_cast<double>(lead));
  valueTextPut(w, 'e');
  valueTextPutUnsigned(w, exponent);
}

// Integer digits beyond which the plain text of a positive value cannot fit:
// digits, "." and two decimals must leave room for the terminator in 128
// units. A negative value's sign takes one more unit.
inline constexpr int valueTextMaxIntegerDigits = static_cast<int>(valueTextUnits) - 1 - 3;

// Writes x into text (valueTextUnits units, terminator included), never past
// its end. Finite values whose text fits get the plain form above; NaN gives
// "nan", the infinities "inf" and "-inf", and finite magnitudes too large for
// the buffer (about 1e124 and up, or -1e123 and below) the form of
// valueTextPutScientific.
// [any thread] Touches nothing but text.
static void valueTextFormat(double x, Steinberg_Vst_TChar* text) {
  valueTextCursor w = {text, 0, false};
  if (x != x) {
    valueTextPutString(w, "nan");
  } else if (x > 1.7976931348623157e308) {
    valueTextPutString(w, "inf");
  } else if (x < -1.7976931348623157e308) {
    valueTextPutString(w, "-inf");
  } else {
    const bool negative = x < 0;  // negative zero gets no sign
    if (negative) {
      valueTextPut(w, '-');
      x = -x;
    }
    const double magnitude = x;
    if (x < 1) {
      valueTextPut(w, '0');
    } else {
      // p becomes the first power of ten above x. x is finite, so this stops
      // at the latest when p overflows to infinity (309 steps).
      double p = 1.0;
      int digits = 0;
      while (x >= p) {
        p = p * 10.0;
        ++digits;
      }
      if (digits > valueTextMaxIntegerDigits - (negative ? 1 : 0)) {
        w.overflow = true;
      } else {
        // p is finite here and shrinks tenfold each step: the loop ends.
        p = p * 0.1;
        while (p >= 1.0 && !w.overflow) {
          const int d = valueTextDigit(x / p);
          valueTextPut(w, static_cast<char>('0' + d));
          x = x - static_cast<double>(d) * p;
          p = p * 0.1;
        }
      }
    }
    if (!w.overflow) {
      valueTextPut(w, '.');
      valueTextPutDecimals(w, x);
    }
    if (w.overflow) {
      w.pos = 0;
      w.overflow = false;
      valueTextPutScientific(w, negative, magnitude);
    }
  }
  text[w.pos] = 0;
}

// TCharToD: reads a decimal number from zero-terminated UTF-16 text into
// *value: an optional leading "-", digits, then "." and digits only when a
// digit follows the point. Reading stops at the first unit that does not fit;
// anything else reads as 0 ("+5" → 0, "1e3" → 1, ".5" → 0.5, "5." → 5), a lone
// "-" as negative zero. No result is reported.
// [any thread] Reads text up to its terminator, writes only *value.
// The class-flavour modules for Linux and macOS export it; elsewhere it is
// internal to the module.
#if KV_FLAVOUR_CLASS && !defined(_WIN32)
#define KV_TCHARTOD_LINKAGE KV_EXPORT
#else
#define KV_TCHARTOD_LINKAGE static
#endif

extern "C" {

KV_TCHARTOD_LINKAGE void TCharToD(const Steinberg_Vst_TChar* text, double* value) {
  bool negative = false;
  if (*text == u'-') {
    negative = true;
    ++text;
  }
  double v = 0.0;
  while (*text >= u'0' && *text <= u'9') {
    v = v * 10.0 + static_cast<double>(*text - u'0');
    ++text;
  }
  if (text[0] == u'.' && text[1] >= u'0' && text[1] <= u'9') {
    ++text;
    double m = 1.0;
    while (*text >= u'0' && *text <= u'9') {
      m = m * 0.1;
      v = v + static_cast<double>(*text - u'0') * m;
      ++text;
    }
  }
  *value = negative ? -v : v;
}

}  // extern "C"

// True when TCharToD reads at least one digit of text: after an optional "-"
// comes a digit, or "." and a digit. Otherwise ("", "abc", "+80", "-", ".")
// the text holds no number and TCharToD's 0 is no reading of it.
// [any thread] Reads at most the first three units of text.
static bool valueTextHasNumber(const Steinberg_Vst_TChar* text) {
  if (*text == u'-') ++text;
  if (*text == u'.') ++text;
  return *text >= u'0' && *text <= u'9';
}
