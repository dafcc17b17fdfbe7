# Checks a built Windows module DLL with the MinGW binutils:
#   - its export table holds exactly DllMain as ordinal 1 and
#     GetPluginFactory as ordinal 2;
#   - it imports only from Windows system DLLs and the C runtime (no
#     libstdc++, libgcc or libwinpthread DLL);
#   - no maths routine of the C runtime is imported or linked in: the
#     module's results do not depend on the runtime's maths.
#
#   cmake -DDLL=<file> -DOBJDUMP=<objdump> -DNM=<nm> -P check_module_pe.cmake

foreach(var DLL OBJDUMP NM)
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

# ---- Math routines -----------------------------------------------------------
# The module computes every value itself: no maths routine of the C runtime
# is imported (__imp_ names) or linked in statically.
include(${CMAKE_CURRENT_LIST_DIR}/../support/math_functions.cmake)
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm ${DLL} failed")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]* *[A-Za-z] (__imp_)?${kv_math_function_regex}\n" found "${symbols}")
set(math "")
foreach(entry IN LISTS found)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] (__imp_)?" "" name "${entry}")
  string(STRIP "${name}" name)
  list(APPEND math ${name})
endforeach()
list(REMOVE_DUPLICATES math)
list(SORT math)
list(JOIN math ", " math_text)
if(math)
  list(APPEND failures "math routines imported or linked in: ${math_text}")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
list(JOIN dlls ", " dlls_text)
message(STATUS "${DLL}: exports DllMain@1, GetPluginFactory@2; imports from ${dlls_text}; no math routines")
