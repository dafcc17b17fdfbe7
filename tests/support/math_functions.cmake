# The names of the C library's maths functions (math_functions.txt) as one
# regular expression for the module checks: kv_math_function_regex.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/math_functions.txt kv_math_function_lines REGEX "^[^#]")
list(JOIN kv_math_function_lines "|" kv_math_function_names)
set(kv_math_function_regex "(${kv_math_function_names})[fl]?")
