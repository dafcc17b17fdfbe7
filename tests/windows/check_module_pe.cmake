# Checks a built Windows module DLL with the MinGW binutils:
#   - its export table holds exactly DllMain as ordinal 1 and
#     GetPluginFactory as ordinal 2;
#   - it imports only from Windows system DLLs and the C runtime (no
#     libstdc++, libgcc or libwinpthread DLL; an MSVC-kind module the
#     Universal C runtime and vcruntime140.dll, as a Visual Studio /MD build
#     does);
#   - it is stripped: no symbol table;
#   - no maths routine of the C runtime is imported or linked in: the
#     module's results do not depend on the runtime's maths (the names
#     linked in are read from UNSTRIPPED, the same link before stripping,
#     where there is one);
#   - it needs no C runtime start-up: its code has no static constructors,
#     no thread-local storage and no exit-time destructors, and an
#     MSVC-kind module has no TLS directory and enters at DllMain itself.
#
#   cmake -DDLL=<file> [-DUNSTRIPPED=<file>] [-DOBJECT=<module objects>] -DKIND=mingw|msvc
#         -DOBJDUMP=<objdump> -DNM=<nm> -P check_module_pe.cmake
#
# KIND is the compiler's: MinGW-w64 (GCC) or MSVC-style (cl.exe, clang-cl).

foreach(var DLL KIND OBJDUMP NM)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
if(KIND STREQUAL "mingw")
  set(crt_dlls "msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+")
elseif(KIND STREQUAL "msvc")
  set(crt_dlls "ucrtbase|vcruntime140|api-ms-win-crt-[a-z0-9-]+")
else()
  message(FATAL_ERROR "KIND is '${KIND}', not mingw or msvc")
endif()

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
  if(NOT lower MATCHES "^(kernel32|${crt_dlls})\\.dll$")
    list(APPEND failures "imports from ${dll}")
  endif()
endforeach()

# ---- Stripped ----------------------------------------------------------------
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error)
if(NOT symbols STREQUAL "" OR NOT nm_error MATCHES "no symbols")
  list(APPEND failures "not stripped: nm lists its symbols")
endif()

# ---- Math routines -----------------------------------------------------------
# The module computes every value itself: no maths routine of the C runtime
# is imported or linked in statically. The symbol table of the link
# (MinGW-w64 writes one; an MSVC-style linker does not) and the names the
# DLL imports.
include(${CMAKE_CURRENT_LIST_DIR}/../support/math_functions.cmake)
if(NOT UNSTRIPPED)
  set(UNSTRIPPED ${DLL})
endif()
execute_process(COMMAND ${NM} ${UNSTRIPPED} OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm ${UNSTRIPPED} failed")
endif()
set(math "")
string(REGEX MATCHALL "[0-9a-fA-F]* *[A-Za-z] (__imp_)?${kv_math_function_regex}\n" found "${symbols}")
foreach(entry IN LISTS found)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] (__imp_)?" "" name "${entry}")
  string(STRIP "${name}" name)
  list(APPEND math ${name})
endforeach()
string(REGEX MATCHALL "\n\t[0-9a-fA-F]+\t +[0-9]+  [A-Za-z_][A-Za-z0-9_]*" imported_names "${pe}")
foreach(entry IN LISTS imported_names)
  string(REGEX REPLACE "^.* " "" name "${entry}")
  if(name MATCHES "^${kv_math_function_regex}$")
    list(APPEND math ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES math)
list(SORT math)
list(JOIN math ", " math_text)
if(math)
  list(APPEND failures "math routines imported or linked in: ${math_text}")
endif()

# ---- No C runtime start-up ---------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/../support/module_checks.cmake)
if(OBJECT)
  kv_check_no_crt_startup(failures ${OBJDUMP} ${NM} ${OBJECT})
endif()
if(KIND STREQUAL "msvc")
  # No CRT start-up code is linked in, so the entry point is DllMain itself
  # (ordinal 1), and there is no TLS directory for the loader to set up.
  string(REGEX MATCH "AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)" _ "${pe}")
  set(entry_point "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\\[ *0\\] \\+base\\[ *1\\] ([0-9a-fA-F]+) Export RVA" _ "${pe}")
  set(dllmain "${CMAKE_MATCH_1}")
  if(entry_point STREQUAL "" OR dllmain STREQUAL "")
    list(APPEND failures "entry point or DllMain's address not found")
  else()
    math(EXPR entry_point "0x${entry_point}")
    math(EXPR dllmain "0x${dllmain}")
    if(NOT entry_point EQUAL dllmain)
      list(APPEND failures "enters at ${entry_point}, not at DllMain (${dllmain}): C runtime start-up linked in")
    endif()
  endif()
  if(NOT pe MATCHES "Entry 9 0+ 0+ Thread Storage Directory")
    list(APPEND failures "has a TLS directory")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
list(JOIN dlls ", " dlls_text)
message(STATUS "${DLL}: exports DllMain@1, GetPluginFactory@2; imports from ${dlls_text}; no math routines")
