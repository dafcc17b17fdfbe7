# The names of the C library's maths functions (each also with the suffix f
# or l), as one regular expression for the module checks: a module computes
# every value itself, so none of these may be imported or linked into it.
set(kv_math_function_names "a?sinh?|a?cosh?|a?tanh?|atan2|exp|exp2|expm1|log|log2|log10|log1p|logb|pow|sqrt|cbrt|hypot")
string(APPEND kv_math_function_names "|floor|ceil|trunc|round|lround|llround|rint|lrint|llrint|nearbyint|fmod|remainder|remquo")
string(APPEND kv_math_function_names "|modf|frexp|ldexp|scalbn|scalbln|ilogb|fma|fmin|fmax|fdim|erfc?|tgamma|lgamma|sincos")
# The C runtime's classification helpers that isnan, isinf and isfinite may
# become (MSVC's headers call _dclass), which the modules must not need either.
string(APPEND kv_math_function_names "|_f?l?dclass|__fpclassify|__isnan|__isinf|__finite|_finite|_isnan|isnan|isinf|finite")
set(kv_math_function_regex "(${kv_math_function_names})[fl]?")
