# Cross build of the 64-bit Windows modules in MSVC mode, without Microsoft's
# tools: clang-cl (the MSVC-compatible driver of Debian's clang) compiles for
# x86_64-pc-windows-msvc (or aarch64-pc-windows-msvc, see below) against the
# C and Windows headers of Wine (libwine-dev), and lld-link links against
# import libraries of the few DLL functions the modules call. The modules
# have the MSVC ABI (name mangling, C++ object layout, structured exception
# tables, import thunks) and CMake sees an MSVC-style compiler.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-clang-cl.cmake ...
#   (or the "windows-msvc" preset)
#
# KV_MSVC_CPU chooses the CPU: AMD64 (the default, x64) or ARM64 (Windows on
# Arm, native; cmake/toolchain-clang-cl-arm64.cmake sets it). The x64 build
# links against the import libraries Wine ships; Debian's Wine has none for
# ARM64, so that build makes its own from the module-definition files in
# cmake/arm64-win-imports with llvm-dlltool (vst3/windows.cmake).
#
# lld-link must be version 15 or later: 14 writes an export table whose
# ordinal base is 0, so the modules' ordinals would be off by one.
# KV_LLVM_LINK_DIR picks the folder of another LLVM's lld-link.
#
# Nothing this build makes is run here, so it has no emulator: the build-time
# descriptor programs are built by the build machine's compiler, and the x64
# build's tests run the modules from the Windows test program of a MinGW-w64
# build (tests/windows), under Wine.
#
# Wine's headers lack the few pieces of Microsoft's C++ library the modules
# use (placement new, std::size), and its import libraries the symbol the
# compiler references when code uses floating point (_fltused): the stand-ins
# in cmake/msvc-stand-ins supply them.

if(NOT DEFINED KV_MSVC_CPU)
  set(KV_MSVC_CPU AMD64)
endif()
if(KV_MSVC_CPU STREQUAL "AMD64")
  set(kv_msvc_triple x86_64-pc-windows-msvc)
elseif(KV_MSVC_CPU STREQUAL "ARM64")
  set(kv_msvc_triple aarch64-pc-windows-msvc)
else()
  message(FATAL_ERROR "KV_MSVC_CPU is '${KV_MSVC_CPU}', not AMD64 or ARM64")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KV_MSVC_CPU})

set(KV_LLVM_LINK_DIR /usr/lib/llvm-16/bin CACHE PATH "Folder of an lld-link of LLVM 15 or later")
set(KV_WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH "Wine's headers: msvcrt/ and windows/")
set(KV_WINE_LIBRARY_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Wine's 64-bit import libraries")

find_program(KV_CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
find_program(KV_LLD_LINK NAMES lld-link PATHS ${KV_LLVM_LINK_DIR} NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${KV_LLD_LINK} --version OUTPUT_VARIABLE lld_version)
if(lld_version MATCHES "LLD ([0-9]+)" AND CMAKE_MATCH_1 LESS 15)
  message(FATAL_ERROR "${KV_LLD_LINK} is LLD ${CMAKE_MATCH_1}; the modules need 15 or later (set KV_LLVM_LINK_DIR)")
endif()
find_program(KV_LLVM_LIB NAMES llvm-lib llvm-lib-14 REQUIRED)
find_program(KV_LLVM_RC NAMES llvm-rc llvm-rc-14 REQUIRED)
find_program(KV_LLVM_MT NAMES llvm-mt llvm-mt-14)
set(CMAKE_C_COMPILER ${KV_CLANG_CL})
set(CMAKE_CXX_COMPILER ${KV_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${kv_msvc_triple})
set(CMAKE_CXX_COMPILER_TARGET ${kv_msvc_triple})
set(CMAKE_LINKER ${KV_LLD_LINK})
set(CMAKE_AR ${KV_LLVM_LIB})
set(CMAKE_RC_COMPILER ${KV_LLVM_RC})
if(KV_LLVM_MT)
  set(CMAKE_MT ${KV_LLVM_MT})
endif()

# Headers: the stand-ins, then Wine's C runtime and Windows headers, as
# system headers; never the build machine's (/X). Wine's winnt.h defines a
# function under the name of a clang builtin (_InterlockedCompareExchange128),
# which clang refuses; the define gives Wine's function another name.
set(stand_ins ${CMAKE_CURRENT_LIST_DIR}/msvc-stand-ins)
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT
      "/X -imsvc ${stand_ins}/include -imsvc ${KV_WINE_INCLUDE_DIR}/msvcrt -imsvc ${KV_WINE_INCLUDE_DIR}/windows -D_InterlockedCompareExchange128=wine_InterlockedCompareExchange128")
endforeach()

# Libraries: the import libraries of the C runtime (ucrtbase.dll) and of
# kernel32.dll, and the stand-in of _fltused; no default libraries (the
# objects name Microsoft's msvcrt.lib and oldnames.lib, which are not here).
# x64 takes Wine's; ARM64 gets its own, made in the build (vst3/windows.cmake
# reads KV_IMPORT_DEFINITIONS).
if(KV_MSVC_CPU STREQUAL "AMD64")
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES
        "${KV_WINE_LIBRARY_DIR}/libucrtbase.a ${KV_WINE_LIBRARY_DIR}/libkernel32.a"
        CACHE STRING "Libraries every target links to")
  endforeach()
else()
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES "" CACHE STRING "Libraries every target links to")
  endforeach()
  find_program(KV_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  set(KV_IMPORT_DEFINITIONS
      ${CMAKE_CURRENT_LIST_DIR}/arm64-win-imports/kernel32.def
      ${CMAKE_CURRENT_LIST_DIR}/arm64-win-imports/ucrtbase.def
      CACHE INTERNAL "module-definition files of the DLLs the modules import from")
  set(KV_DLLTOOL_MACHINE arm64 CACHE INTERNAL "llvm-dlltool's name of the CPU")
endif()
foreach(kind SHARED MODULE EXE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/nodefaultlib")
endforeach()
set(KV_MSVC_STAND_IN_SOURCES ${stand_ins}/fltused.c CACHE INTERNAL "sources every module of this build adds")

# Programs need the C runtime's start-up, which is not here: CMake's checks
# of the compiler build libraries instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Libraries and headers are never the build machine's; programs (objdump,
# Wine) are.
set(CMAKE_FIND_ROOT_PATH ${KV_WINE_INCLUDE_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the x64 build's tests (from the MinGW-w64 test build); it gets a
# prefix of its own inside the build tree and no debug chatter. Wine cannot
# run ARM64 code here: that build's tests only inspect what it made.
if(KV_MSVC_CPU STREQUAL "AMD64")
  find_program(KV_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
  set(KV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for the programs this build runs")
endif()
