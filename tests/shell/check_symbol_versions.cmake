# Checks which glibc one built Linux module needs: every version named in its
# version needs (.gnu.version_r) is a glibc version (GLIBC_x.y[.z]) no newer
# than LIMIT, the oldest glibc of the module's CPU that it promises to load
# on. A failure names the symbols that need the newer version.
# Usage: cmake -DMODULE=<file> -DLIMIT=<GLIBC_x.y> -DREADELF=<readelf> -P check_symbol_versions.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")

execute_process(COMMAND ${READELF} -V -W ${MODULE} OUTPUT_VARIABLE versions_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} -V failed on ${MODULE}")
endif()
execute_process(COMMAND ${READELF} --dyn-syms -W ${MODULE} OUTPUT_VARIABLE symbols_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} --dyn-syms failed on ${MODULE}")
endif()
string(REGEX REPLACE "^GLIBC_" "" limit_number "${LIMIT}")

# The version needs: the "Name:" lines of the .gnu.version_r section, which
# runs to the end of readelf's output or to the next section it prints.
string(FIND "${versions_out}" "Version needs section" needs_start)
set(needed_versions "")
if(needs_start GREATER_EQUAL 0)
  string(SUBSTRING "${versions_out}" ${needs_start} -1 needs_text)
  string(REGEX REPLACE "\n\n.*" "" needs_text "${needs_text}")
  string(REGEX MATCHALL "Name: [^ \n]+" name_lines "${needs_text}")
  foreach(line IN LISTS name_lines)
    string(REGEX REPLACE "^Name: " "" version "${line}")
    list(APPEND needed_versions "${version}")
  endforeach()
endif()
if(NOT needed_versions)
  list(APPEND failures "no version needs found (is this a module linked against glibc?)")
endif()

# Symbol -> version of every undefined dynamic symbol (name@VERSION, or
# name@@VERSION, in readelf's Name column).
string(REGEX MATCHALL "UND [^ \n@]+@@?[^ \n]+" undefined_entries "${symbols_out}")

foreach(version IN LISTS needed_versions)
  if(NOT version MATCHES "^GLIBC_([0-9]+(\\.[0-9]+)*)$")
    list(APPEND failures "needs ${version}, which is no glibc version")
    continue()
  endif()
  set(number ${CMAKE_MATCH_1})
  if(NOT number VERSION_GREATER limit_number)
    continue()
  endif()
  set(users "")
  foreach(entry IN LISTS undefined_entries)
    if(entry MATCHES "^UND ([^@]+)@@?${version}$")
      list(APPEND users ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN users ", " users_text)
  list(APPEND failures "needs ${version}, above ${LIMIT}, for: ${users_text}")
endforeach()

if(failures)
  string(REPLACE ";" "\n" failure_text "${failures}")
  message(FATAL_ERROR "${MODULE}:\n${failure_text}")
endif()
list(JOIN needed_versions ", " needed_text)
message(STATUS "${MODULE}: needs ${needed_text}, none above ${LIMIT}")
