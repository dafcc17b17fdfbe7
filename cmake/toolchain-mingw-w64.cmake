# Cross build for 64-bit Windows with MinGW-w64 (GCC), programs run under Wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake ...
#   (or the "windows" preset)
#
# The compilers are the Debian g++-mingw-w64-x86-64 ones, in their POSIX
# thread model variant where it exists: GoogleTest needs std::mutex, which the
# win32 variant lacks. The plug-in modules come out the same either way (no
# threads, no C++ runtime; the instructions are identical) and never import a
# thread library: tests/windows checks every DLL's imports. KV_MINGW_PREFIX
# picks another triplet prefix.
#
# CMAKE_CROSSCOMPILING_EMULATOR is Wine when it is installed, so programs
# named by target in add_test and add_custom_command run under it. Without
# Wine the modules still build; nothing that needs Wine is registered.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Triplet prefix of the MinGW-w64 tools")

find_program(KV_MINGW_CC NAMES ${KV_MINGW_PREFIX}-gcc-posix ${KV_MINGW_PREFIX}-gcc REQUIRED)
find_program(KV_MINGW_CXX NAMES ${KV_MINGW_PREFIX}-g++-posix ${KV_MINGW_PREFIX}-g++ REQUIRED)
find_program(KV_MINGW_RC NAMES ${KV_MINGW_PREFIX}-windres)
set(CMAKE_C_COMPILER ${KV_MINGW_CC})
set(CMAKE_CXX_COMPILER ${KV_MINGW_CXX})
if(KV_MINGW_RC)
  set(CMAKE_RC_COMPILER ${KV_MINGW_RC})
endif()

# Tools the Windows tests use to inspect the built DLLs.
find_program(KV_MINGW_OBJDUMP NAMES ${KV_MINGW_PREFIX}-objdump)

# Libraries and headers come from the MinGW-w64 sysroot only; programs
# (code generators, objdump) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables (test programs, build-time generators) carry their C and C++
# runtimes inside, so Wine runs them without MinGW DLLs on its path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine 8 on Debian installs its 64-bit loader outside PATH. It runs with a
# prefix of its own inside the build tree (never the user's ~/.wine) and
# without debug chatter.
find_program(KV_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
set(KV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for the programs this build runs")
if(KV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${KV_WINE_PREFIX} WINEDEBUG=-all ${KV_WINE})
endif()
