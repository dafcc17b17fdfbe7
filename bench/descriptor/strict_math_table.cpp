// How the module's own exp and log (descriptor/strict_math.h) and the C
// library's compare with the correctly rounded result, over random
// arguments of several ranges: for each range, how many results differ
// between the two, how many of each are not correctly rounded, the largest
// error of each in ulps, and how many arguments the module's functions
// leave to their accurate path. The reference is GCC's quad-precision
// library (113-bit significand, error below one of its own ulps), so a
// result counts as correctly rounded when it lies within half an ulp of it.
//
//   strict_math_table [arguments per range, default 1000000] [seed]
//
// A tool run by hand, not a test: the C library's figures are the build
// machine's.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "descriptor/parameters.h"
#include "descriptor/strict_math.h"
#include "tests/support/bits.h"

extern "C" __float128 expq(__float128);
extern "C" __float128 logq(__float128);

namespace {

// The Master tune record: the arguments its mapping gives exp and log.
constexpr const parameterData& kTune = parameterInData[parameterSlotOfId(paramIdMasterTune)];

// Error of `got` in ulps of the double nearest `ref` (subnormal ulps below
// the normal range); 0 for a result that is infinite or exactly 0 where the
// reference is too.
double ulpError(double got, __float128 ref) {
  if (isinf(got) && ref > static_cast<__float128>(1.7976931348623157e308)) return 0.0;
  if (got == 0.0 && ref < static_cast<__float128>(0x1p-1074) / 2) return 0.0;
  const double nearest = static_cast<double>(ref);
  int e = 0;
  frexp(nearest, &e);  // nearest in [2^(e-1), 2^e)
  const int ulpExponent = e - 53 < -1074 ? -1074 : e - 53;
  return static_cast<double>((static_cast<__float128>(got) - ref) / static_cast<__float128>(ldexp(1.0, ulpExponent)));
}

struct Range {
  const char* name;
  bool isExp;
  double lo,
      hi;  // uniform in lo … hi; for lo == hi == 0, a random positive finite double (log) or finite double below 746 in magnitude (exp)
};

// Whether the fast path leaves x's rounding to the accurate path (normal
// results; the rare subnormal ones are not counted).
bool takesTheAccuratePath(bool isExp, double x) {
  double rounded = 0.0;
  int k = 0;
  if (isExp) {
    if (!(x > -745.0 && x < 709.78) || (x < 0x1p-54 && x > -0x1p-54)) return false;
    const strictDD v = strictExpReduced(x, &k);
    return k >= -1021 && !strictRoundsSafely(v, strictFastRelativeError * v.hi, &rounded);
  }
  if (x == 1.0) return false;
  double f = 0.0;
  const strictDD y = strictLogReduced(x, &k, &f);
  return !strictRoundsSafely(y, strictFastRelativeError * strictAbs(y.hi), &rounded);
}

void run(const Range& r, long count, std::mt19937_64& g) {
  long differ = 0, oursOff = 0, libOff = 0, accurate = 0;
  double oursMax = 0.0, libMax = 0.0;
  int shown = 0;
  for (long i = 0; i < count; ++i) {
    double x;
    if (r.lo == r.hi) {
      do {
        const uint64_t b = g() & (r.isExp ? ~0ull : 0x7fffffffffffffffull);
        memcpy(&x, &b, sizeof x);
      } while (!isfinite(x) || (r.isExp ? fabs(x) > 746.0 : x == 0.0));
    } else {
      x = std::uniform_real_distribution<double>(r.lo, r.hi)(g);
    }
    volatile double arg = x;  // no folding of the C library's call
    const double ours = r.isExp ? strictExp(arg) : strictLog(arg);
    const double lib = r.isExp ? exp(arg) : log(arg);
    const __float128 ref = r.isExp ? expq(x) : logq(x);
    if (takesTheAccuratePath(r.isExp, x)) ++accurate;
    const double eo = fabs(ulpError(ours, ref)), el = fabs(ulpError(lib, ref));
    if (eo > oursMax) oursMax = eo;
    if (el > libMax) libMax = el;
    if (eo > 0.5) ++oursOff;
    if (el > 0.5) ++libOff;
    if (bitsOf(ours) != bitsOf(lib)) {
      ++differ;
      if (shown < 3) {
        printf("    %s(%a): ours %a (%+.4f ulp), C library %a (%+.4f ulp)\n", r.isExp ? "exp" : "log", x, ours,
               ulpError(ours, ref), lib, ulpError(lib, ref));
        ++shown;
      }
    }
  }
  printf(
      "%-34s %9ld args: %7ld differ; not correctly rounded: ours %ld, C library %ld; max error ours %.4f, C library %.4f ulp;"
      " accurate path %ld\n",
      r.name, count, differ, oursOff, libOff, oursMax, libMax, accurate);
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? atol(argv[1]) : 1000000;
  std::mt19937_64 g(argc > 2 ? strtoull(argv[2], nullptr, 0) : 27);
  const Range ranges[] = {
      {"exp, Master tune (0 … logSpan)", true, 0.0, kTune.logSpan},
      {"exp, -1 … 1", true, -1.0, 1.0},
      {"exp, -745 … 709.78", true, -745.0, 709.78},
      {"exp, any double below 746", true, 0.0, 0.0},
      {"log, Master tune (1 … max / min)", false, 1.0, kTune.maxValue / kTune.minValue},
      {"log, 0.5 … 2", false, 0.5, 2.0},
      {"log, any positive double", false, 0.0, 0.0},
  };
  for (const Range& r : ranges) run(r, count, g);
  return 0;
}
