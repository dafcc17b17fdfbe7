# Checks one built Linux module:
#   - it lies in its bundle as <name>.vst3/Contents/<PLATFORM_DIR>/<name>.so,
#     with Contents/Resources beside it;
#   - it is an ELF file for MACHINE (as readelf names it, e.g. AArch64);
#   - its code has no fused multiply-add (GCC contracts a * b + c into one
#     on aarch64 unless told not to), which would change the bits;
#   - its dynamic symbol table defines exactly EXPORTS ("|"-separated,
#     demangled);
#   - it needs no library but libc.so.6 and libdl.so.2 (where a glibc
#     before 2.34 keeps dladdr), nothing from the C++ runtime or libgcc_s,
#     and no maths function (the module computes every value itself, so the
#     C library's maths cannot change its bits).
# Usage: cmake -DMODULE=<file> -DPLATFORM_DIR=<x86_64-linux|aarch64-linux> -DMACHINE=<readelf's name>
#              -DEXPORTS=<a|b|…> -DNM=<nm> -DREADELF=<readelf> -DOBJDUMP=<objdump> -P check_module.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")

# Runs a tool (the arguments after <var>) with its standard output into
# <var>; a failing tool is a failure of the check.
macro(run_tool var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE ${var} RESULT_VARIABLE tool_rc)
  if(NOT tool_rc EQUAL 0)
    list(APPEND failures "${ARGV1} failed on ${MODULE}")
  endif()
endmacro()

# ---- Bundle layout ----
get_filename_component(module_name ${MODULE} NAME_WE)
get_filename_component(platform_dir ${MODULE} DIRECTORY)
get_filename_component(contents_dir ${platform_dir} DIRECTORY)
get_filename_component(bundle_dir ${contents_dir} DIRECTORY)
get_filename_component(platform_name ${platform_dir} NAME)
get_filename_component(contents_name ${contents_dir} NAME)
get_filename_component(bundle_name ${bundle_dir} NAME)
if(NOT EXISTS ${MODULE})
  list(APPEND failures "module file missing: ${MODULE}")
endif()
if(NOT platform_name STREQUAL PLATFORM_DIR OR NOT contents_name STREQUAL "Contents"
   OR NOT bundle_name STREQUAL "${module_name}.vst3")
  list(APPEND failures "module not at <name>.vst3/Contents/${PLATFORM_DIR}/<name>.so: ${MODULE}")
endif()
if(NOT IS_DIRECTORY ${contents_dir}/Resources)
  list(APPEND failures "no Contents/Resources directory in ${bundle_dir}")
endif()

# ---- The CPU ----
run_tool(header_out ${READELF} -h ${MODULE})
if(NOT header_out MATCHES "Machine: +([^\n]+)\n")
  list(APPEND failures "no ELF header in ${MODULE}")
elseif(NOT CMAKE_MATCH_1 STREQUAL MACHINE)
  list(APPEND failures "built for ${CMAKE_MATCH_1}, not ${MACHINE}")
endif()

# ---- No fused multiply-add ----
run_tool(code_out ${OBJDUMP} -d ${MODULE})
include(${CMAKE_CURRENT_LIST_DIR}/../support/module_checks.cmake)
string(REGEX MATCH "${kv_fused_multiply_add_regex}" fused "${code_out}")
if(fused)
  list(APPEND failures "fused multiply-add in the code: ${fused}")
endif()

# ---- Exported symbols ----
run_tool(nm_out ${NM} -D --defined-only -C ${MODULE})
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(defined "")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REPLACE "|" ";" expected "${EXPORTS}")
list(SORT defined)
list(SORT expected)
if(NOT defined STREQUAL expected)
  string(REPLACE ";" "\n    " got_text "${defined}")
  string(REPLACE ";" "\n    " want_text "${expected}")
  list(APPEND failures "exported symbols differ\n  got:\n    ${got_text}\n  expected:\n    ${want_text}")
endif()

# ---- Nothing from the C++ runtime ----
run_tool(undefined_out ${NM} -D --undefined-only ${MODULE})
string(REPLACE "\n" ";" undefined_lines "${undefined_out}")
foreach(line IN LISTS undefined_lines)
  if(line MATCHES "U (_Z[^ ]*|__cxa_[^ ]*|__gxx_[^ ]*|_Unwind_[^ ]*|[^ ]*@GLIBCXX[^ ]*|[^ ]*@CXXABI[^ ]*|[^ ]*@GCC_[^ ]*)")
    list(APPEND failures "needs a C++ runtime or libgcc_s symbol: ${CMAKE_MATCH_1}")
  endif()
endforeach()

# ---- No maths function ----
include(${CMAKE_CURRENT_LIST_DIR}/../support/math_functions.cmake)
foreach(line IN LISTS undefined_lines)
  if(line MATCHES "U (${kv_math_function_regex})(@[^ ]*)?$")
    list(APPEND failures "imports the maths function ${CMAKE_MATCH_1}")
  endif()
endforeach()

# ---- Needed libraries ----
run_tool(readelf_out ${READELF} -d ${MODULE})
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed_lines "${readelf_out}")
set(needed "")
foreach(line IN LISTS needed_lines)
  if(line MATCHES "\\[([^]]+)\\]")
    list(APPEND needed "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT "libc.so.6" IN_LIST needed)
  list(APPEND failures "libc.so.6 not among the needed libraries: ${needed}")
endif()
foreach(library IN LISTS needed)
  if(NOT library MATCHES "^(libc\\.so\\.6|libdl\\.so\\.2)$")
    list(APPEND failures "needs ${library}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failure_text "${failures}")
  message(FATAL_ERROR "${MODULE}:\n${failure_text}")
endif()
list(LENGTH defined export_count)
message(STATUS "${MODULE}: layout, ${export_count} exports and needed libraries (${needed}) as expected")
