# Cross build of the Windows on Arm modules (native ARM64, the bundles'
# Contents/arm64-win) in MSVC mode: cmake/toolchain-clang-cl.cmake for
# aarch64-pc-windows-msvc. Used by the "windows-arm64" preset.
set(KV_MSVC_CPU ARM64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-clang-cl.cmake)
