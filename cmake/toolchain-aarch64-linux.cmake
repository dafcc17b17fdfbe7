# Cross build for 64-bit ARM Linux (aarch64) with Debian's GCC, programs run
# under qemu-user.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux.cmake ...
#   (or the "linux-arm64" preset)
#
# The compilers are the Debian g++-aarch64-linux-gnu ones; KV_AARCH64_PREFIX
# picks another triplet prefix. On an aarch64 machine no toolchain file is
# needed: the release preset builds the same bundles natively.
#
# CMAKE_CROSSCOMPILING_EMULATOR is qemu-aarch64 with the cross sysroot as its
# library root, so programs named by target in add_test and
# add_custom_command (the tests, the moduleinfo generator) run under it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KV_AARCH64_PREFIX aarch64-linux-gnu CACHE STRING "Triplet prefix of the aarch64 cross tools")

find_program(KV_AARCH64_CC NAMES ${KV_AARCH64_PREFIX}-gcc REQUIRED)
find_program(KV_AARCH64_CXX NAMES ${KV_AARCH64_PREFIX}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${KV_AARCH64_CC})
set(CMAKE_CXX_COMPILER ${KV_AARCH64_CXX})

# Libraries and headers come from the cross sysroot only; programs (nm,
# readelf, code generators) from the build machine.
set(KV_AARCH64_SYSROOT /usr/${KV_AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH ${KV_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KV_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(KV_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_QEMU_AARCH64} -L ${KV_AARCH64_SYSROOT})
endif()
