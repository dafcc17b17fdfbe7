/* Cross-check stand-in for <math.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_MATH_H
#define KV_STUB_MATH_H

/* Compiled inline on macOS as well; none is a library call. */
#define INFINITY __builtin_inff()
#define isnan(x) __builtin_isnan(x)
#define isfinite(x) __builtin_isfinite(x)

#ifdef __cplusplus
extern "C" {
#endif

double exp(double x);
double log(double x);

#ifdef __cplusplus
}
#endif

#endif
