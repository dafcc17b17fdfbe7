# The names of the C library's maths functions (each also with the suffix f
# or l), as one regular expression for the module checks: a module computes
# every value itself, so none of these may be imported or linked into it.
set(kv_math_function_names "a?sinh?|a?cosh?|a?tanh?|atan2|exp|exp2|expm1|log|log2|log10|log1p|logb|pow|sqrt|cbrt|hypot")
string(APPEND kv_math_function_names "|floor|ceil|trunc|round|lround|llround|rint|lrint|llrint|nearbyint|fmod|remainder|remquo")
string(APPEND kv_math_function_names "|modf|frexp|ldexp|scalbn|scalbln|ilogb|fma|fmin|fmax|fdim|erfc?|tgamma|lgamma|sincos")
set(kv_math_function_regex "(${kv_math_function_names})[fl]?")
