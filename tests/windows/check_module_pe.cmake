# Checks a built Windows module DLL with the MinGW binutils:
#   - its export table holds exactly DllMain as ordinal 1 and
#     GetPluginFactory as ordinal 2;
#   - it imports only from Windows system DLLs and the C runtime (no
#     libstdc++, libgcc or libwinpthread DLL);
#   - it is stripped: no symbol table;
#   - the only math-library routines in it are exp and log (the double
#     precision parameter mapping), called only from the controller and the
#     parameter hand-off; the audio path calls none. The names are read from
#     UNSTRIPPED, the same link before stripping.
#
#   cmake -DDLL=<file> -DUNSTRIPPED=<file> [-DOBJECT=<module object>] -DOBJDUMP=<objdump> -DNM=<nm> -P check_module_pe.cmake

foreach(var DLL UNSTRIPPED OBJDUMP NM)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE pe RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${DLL} failed")
endif()

set(failures "")
set(dlls "")

# ---- Exports ---------------------------------------------------------------
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" _ "${pe}")
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "Export Address Table[ \t]+([0-9a-fA-F]+)\n" _ "${pe}")
set(address_count ${CMAKE_MATCH_1})
string(FIND "${pe}" "[Ordinal/Name Pointer] Table" names_at)
if(base STREQUAL "" OR address_count STREQUAL "" OR names_at EQUAL -1)
  list(APPEND failures "no export table found")
else()
  math(EXPR address_count "0x${address_count}")
  if(NOT address_count EQUAL 2)
    list(APPEND failures "${address_count} exported addresses instead of 2")
  endif()
  string(SUBSTRING "${pe}" ${names_at} -1 names)
  # The name table ends at the first empty line.
  string(FIND "${names}" "\n\n" names_end)
  string(SUBSTRING "${names}" 0 ${names_end} names)
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${names}")
  set(exports "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "\\[ *([0-9]+)\\] ([^\n]+)" _ "${entry}")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exports "${CMAKE_MATCH_2}@${ordinal}")
  endforeach()
  list(SORT exports)
  if(NOT exports STREQUAL "DllMain@1;GetPluginFactory@2")
    list(JOIN exports ", " text)
    list(APPEND failures "exports are '${text}', expected 'DllMain@1, GetPluginFactory@2'")
  endif()
endif()

# ---- Imported DLLs -----------------------------------------------------------
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${pe}")
if(NOT imports)
  list(APPEND failures "no import table found")
endif()
foreach(entry IN LISTS imports)
  string(REGEX REPLACE "DLL Name: *" "" dll "${entry}")
  string(STRIP "${dll}" dll)
  list(APPEND dlls ${dll})
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    list(APPEND failures "imports from ${dll}")
  endif()
endforeach()

# ---- Stripped ----------------------------------------------------------------
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error)
if(NOT symbols STREQUAL "" OR NOT nm_error MATCHES "no symbols")
  list(APPEND failures "not stripped: nm lists its symbols")
endif()

# ---- Math routines -----------------------------------------------------------
execute_process(COMMAND ${NM} ${UNSTRIPPED} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm ${UNSTRIPPED} failed")
endif()
set(math_names "a?sinh?|a?cosh?|a?tanh?|atan2|exp|exp2|expm1|log|log2|log10|log1p|logb|pow|sqrt|cbrt|hypot")
string(APPEND math_names "|floor|ceil|trunc|round|lround|llround|rint|lrint|llrint|nearbyint|fmod|remainder|remquo")
string(APPEND math_names "|modf|frexp|ldexp|scalbn|scalbln|ilogb|fma|fmin|fmax|fdim|erfc?|tgamma|lgamma|sincos")
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] (__imp_)?(${math_names})[fl]?\n" found "${symbols}")
set(math "")
foreach(entry IN LISTS found)
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] (__imp_)?" "" name "${entry}")
  string(STRIP "${name}" name)
  list(APPEND math ${name})
endforeach()
list(REMOVE_DUPLICATES math)
list(SORT math)
list(JOIN math ", " math_text)
if(NOT math STREQUAL "exp;log")
  list(APPEND failures "math routines linked in are '${math_text}', expected 'exp, log'")
endif()

# ---- Who calls them -----------------------------------------------------------
# OBJECT (optional): the module's compiled translation unit. Every function
# in it that calls exp or log must be a value mapping of the controller or
# of the parameter hand-off (inlined into pluginProcess).
if(OBJECT)
  execute_process(COMMAND ${OBJDUMP} -d -r -C ${OBJECT} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -d ${OBJECT} failed")
  endif()
  string(REPLACE ";" "," code "${code}")
  string(REPLACE "\n" ";" lines "${code}")
  set(function "")
  set(callers "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <([^(>]+)")
      set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "REL32[ \t]+(exp|log)$")
      list(APPEND callers "${function}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES callers)
  if(NOT callers)
    list(APPEND failures "no caller of exp or log found in ${OBJECT}")
  endif()
  foreach(caller IN LISTS callers)
    if(NOT caller MATCHES "^(controller[A-Za-z]+|pluginProcess|processParams|paramMapToPlain|paramMapToNormalized|paramStoredValue)$")
      list(APPEND failures "${caller} calls exp or log")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
list(JOIN dlls ", " dlls_text)
list(JOIN callers ", " callers_text)
message(STATUS "${DLL}: exports DllMain@1, GetPluginFactory@2; imports from ${dlls_text}; math routines ${math_text}"
               " called from ${callers_text}")
