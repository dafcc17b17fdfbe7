# Checks a built Windows on Arm (native ARM64) module DLL with LLVM's
# readers, which know ARM64 PE files (the MinGW-w64 binutils do not):
#   - the PE machine is ARM64 (0xAA64), and the image relocatable (dynamic
#     base, base relocations), without which Windows loads no ARM64 image;
#   - its export table holds exactly what the module-definition file DEF
#     exports, by name and ordinal (DllMain 1, GetPluginFactory 2), and the
#     entry point is DllMain itself: no C runtime start-up is linked in;
#   - it imports only from kernel32.dll and the Universal C runtime, and no
#     maths routine;
#   - no TLS directory, no COFF symbol table;
#   - the module's objects have no static constructors, no thread-local
#     data and call nothing that needs the C runtime's start-up;
#   - its code has no fused multiply-add, reads and writes FPCR and sets its
#     FZ bit (the flush around each block, vst3/denormals.h) and exchanges the hand-off flag
#     with an exclusive load-acquire/store-release pair or one swpalb
#     (vst3/sync_flag.h).
#
#   cmake -DDLL=<file> -DDEF=<.def file> -DOBJECT=<module objects> -DREADOBJ=<llvm-readobj>
#         -DOBJDUMP=<llvm-objdump> -DNM=<llvm-nm> -P check_module_arm64.cmake

foreach(var DLL DEF OBJECT READOBJ OBJDUMP NM)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

function(kv_run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

kv_run(pe ${READOBJ} --file-headers --coff-exports --coff-imports ${DLL})
set(failures "")

# ---- Machine -------------------------------------------------------------------
if(NOT pe MATCHES "Machine: IMAGE_FILE_MACHINE_ARM64 \\(0xAA64\\)")
  string(REGEX MATCH "Machine: [^\n]*" machine "${pe}")
  list(APPEND failures "not an ARM64 DLL: ${machine}")
endif()

# ---- Exports, entry point -------------------------------------------------------
file(STRINGS ${DEF} def_lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+@[0-9]+")
set(expected "")
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)" _ "${line}")
  list(APPEND expected "${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
endforeach()
list(SORT expected)
string(REGEX MATCHALL "Export {\n  Ordinal: [0-9]+\n  Name: [^\n]*\n  RVA: 0x[0-9A-Fa-f]+" entries "${pe}")
set(exports "")
set(dllmain "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "Ordinal: ([0-9]+)\n  Name: ([^\n]*)\n  RVA: 0x([0-9A-Fa-f]+)" _ "${entry}")
  list(APPEND exports "${CMAKE_MATCH_2}@${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2 STREQUAL "DllMain")
    set(dllmain "${CMAKE_MATCH_3}")
  endif()
endforeach()
list(SORT exports)
if(NOT exports STREQUAL expected)
  list(JOIN exports ", " found_text)
  list(JOIN expected ", " expected_text)
  list(APPEND failures "exports are '${found_text}', expected '${expected_text}' (${DEF})")
endif()
string(REGEX MATCH "AddressOfEntryPoint: 0x([0-9A-Fa-f]+)" _ "${pe}")
set(entry_point "${CMAKE_MATCH_1}")
if(entry_point STREQUAL "" OR dllmain STREQUAL "")
  list(APPEND failures "entry point or DllMain's address not found")
else()
  math(EXPR entry_point "0x${entry_point}")
  math(EXPR dllmain "0x${dllmain}")
  if(NOT entry_point EQUAL dllmain)
    list(APPEND failures "enters at ${entry_point}, not at DllMain (${dllmain}): C runtime start-up linked in")
  endif()
endif()

# ---- Imports ----------------------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/../support/math_functions.cmake)
string(REGEX MATCHALL "Import {\n  Name: [^\n]*(\n  [^\n]*)*\n}" imports "${pe}")
set(dlls "")
set(math "")
if(NOT imports)
  list(APPEND failures "no import table found")
endif()
foreach(import IN LISTS imports)
  string(REGEX MATCH "Name: ([^\n]*)" _ "${import}")
  set(dll "${CMAKE_MATCH_1}")
  list(APPEND dlls ${dll})
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    list(APPEND failures "imports from ${dll}")
  endif()
  string(REGEX MATCHALL "Symbol: [A-Za-z_][A-Za-z0-9_]*" symbols "${import}")
  foreach(symbol IN LISTS symbols)
    string(REGEX REPLACE "^Symbol: " "" name "${symbol}")
    if(name MATCHES "^${kv_math_function_regex}$")
      list(APPEND math ${name})
    endif()
  endforeach()
endforeach()
if(math)
  list(JOIN math ", " math_text)
  list(APPEND failures "math routines imported: ${math_text}")
endif()

# ---- Relocatable: Windows loads an ARM64 image only with ASLR ----------------------
if(NOT pe MATCHES "IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE" OR pe MATCHES "BaseRelocationTableSize: 0x0\n")
  list(APPEND failures "not relocatable (no dynamic base or no base relocations)")
endif()

# ---- No TLS directory, no symbol table --------------------------------------------
if(NOT pe MATCHES "TLSTableRVA: 0x0\n *TLSTableSize: 0x0\n")
  list(APPEND failures "has a TLS directory")
endif()
if(NOT pe MATCHES "PointerToSymbolTable: 0x0\n *SymbolCount: 0\n")
  list(APPEND failures "has a COFF symbol table")
endif()

# ---- No C runtime start-up in the objects -----------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/../support/module_checks.cmake)
kv_check_no_crt_startup(failures ${OBJDUMP} ${NM} ${OBJECT})

# ---- The code: no fused multiply-add, FPCR, the flag's exchange --------------------
kv_run(code ${OBJDUMP} -d ${DLL})
string(REGEX MATCH "${kv_fused_multiply_add_regex}" fused "${code}")
if(fused)
  list(APPEND failures "fused multiply-add in the code: ${fused}")
endif()
if(NOT code MATCHES "\tmrs\tx[0-9]+, FPCR\n" OR NOT code MATCHES "\tmsr\tFPCR, x[0-9]+\n")
  list(APPEND failures "the code does not both read and write FPCR (flush-to-zero around each block)")
endif()
if(NOT code MATCHES "\torr\t[wx][0-9]+, [wx][0-9]+, #0x1000000\n")
  list(APPEND failures "no FPCR.FZ (bit 24) set in the code")
endif()
if(NOT (code MATCHES "\tldaxrb\t[^\n]*\n[^\n]*\tstlxrb\t" OR code MATCHES "\tswpalb\t"))
  list(APPEND failures "no byte exchange with acquire and release (the hand-off flag)")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
list(JOIN dlls ", " dlls_text)
list(JOIN exports ", " exports_text)
message(STATUS "${DLL}: ARM64; exports ${exports_text}, enters at DllMain; imports from ${dlls_text}; no math routine, no TLS, no fused multiply-add; FPCR read, FZ set, written")
