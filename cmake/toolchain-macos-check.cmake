# Cross build of the macOS modules on Linux, for checking them there (the
# "macos" preset; tests/macos inspects the result). Not for real macOS
# builds: on a Mac the release preset uses Apple's clang and SDK.
#
# Debian's clang compiles for x86_64-apple-macos and Debian's lld links as
# ld64.lld. With no Apple SDK on this machine, the sysroot is
# tests/macos/stub-sdk: the few C declarations the module uses and a text
# stub of libSystem.

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(KV_CLANG NAMES clang clang-14 REQUIRED)
find_program(KV_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(KV_LD64_LLD NAMES ld64.lld ld64.lld-14 PATHS /usr/lib/llvm-14/bin REQUIRED)
set(CMAKE_C_COMPILER ${KV_CLANG})
set(CMAKE_CXX_COMPILER ${KV_CLANGXX})
set(CMAKE_C_COMPILER_TARGET x86_64-apple-macos)
set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-macos)
get_filename_component(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../tests/macos/stub-sdk ABSOLUTE)

# libc++ is the C++ library of macOS (Debian's clang would pick libstdc++);
# only its placement new is used. The linker version tells clang that the
# linker takes -platform_version, as ld64.lld does.
#
# For a universal module clang compiles and links each architecture, then
# joins the slices (objects and modules) with a program named lipo:
# llvm-lipo, linked under that name into a folder of the build tree that -B
# puts first. ld64.lld signs the arm64 slice ad hoc, as macOS on Apple
# silicon requires, through a wrapper that gives the signature the bundle's
# identifier (vst3/macos.cmake tells it the bundle).
find_program(KV_LLVM_LIPO NAMES llvm-lipo llvm-lipo-14 PATHS /usr/lib/llvm-14/bin REQUIRED)
set(kv_lipo_dir ${CMAKE_BINARY_DIR}/macos-tools)
file(MAKE_DIRECTORY ${kv_lipo_dir})
file(CREATE_LINK ${KV_LLVM_LIPO} ${kv_lipo_dir}/lipo SYMBOLIC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/macos/ld64-signing.sh.in ${kv_lipo_dir}/ld64-signing @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_C_FLAGS_INIT "-B ${kv_lipo_dir}")
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++ -B ${kv_lipo_dir}")
set(kv_link_flags "--ld-path=${kv_lipo_dir}/ld64-signing -mlinker-version=609 -B ${kv_lipo_dir}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kv_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kv_link_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${kv_link_flags}")

# The stub has no C runtime start-up files: the compiler checks build a
# static library instead of a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Build-time programs are compiled for this machine (vst3/build_tools.cmake),
# tools such as llvm-objdump found here.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
