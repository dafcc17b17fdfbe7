/* Cross-check stand-in for <math.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_MATH_H
#define KV_STUB_MATH_H

/* Compiled inline on macOS as well; none is a library call. The module
   calls no maths function, so none is declared here. */
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
#define isnan(x) __builtin_isnan(x)
#define isfinite(x) __builtin_isfinite(x)

#endif
