# Compiler settings shared by every target.
#
# Audio arithmetic must give the same bits on every platform, on every CPU
# and in both flavours: single precision, one rounding per operation. So no
# contraction into fused multiply-add (GCC contracts by default on aarch64),
# no fast-math, no -march=native; on x86 SSE2 only, no x87.

add_library(kv_bitexact INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  target_compile_options(kv_bitexact INTERFACE
    -ffp-contract=off
    -fno-fast-math
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
  )
  if(APPLE)
    # One compiler call may build several architectures (a universal
    # module): the x86 flags go to the x86-64 slice only.
    target_compile_options(kv_bitexact INTERFACE "SHELL:-Xarch_x86_64 -msse2" "SHELL:-Xarch_x86_64 -mfpmath=sse")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    target_compile_options(kv_bitexact INTERFACE -msse2 -mfpmath=sse)
  endif()
elseif(MSVC)
  # cl.exe and clang-cl alike. x64 has SSE2 and no x87 code by default;
  # /fp:precise keeps each operation rounded on its own, but clang-cl's
  # precise model still contracts within an expression, so it is told not to.
  target_compile_options(kv_bitexact INTERFACE /fp:precise /W4 /permissive- /utf-8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(kv_bitexact INTERFACE /clang:-ffp-contract=off)
  endif()
endif()

option(KV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (CI builds)" OFF)
if(KV_WARNINGS_AS_ERRORS)
  if(MSVC)
    target_compile_options(kv_bitexact INTERFACE /WX)
  else()
    target_compile_options(kv_bitexact INTERFACE -Werror)
  endif()
endif()

# Extra flags for code that goes into the plug-in modules: no C++ runtime
# (no exceptions, no RTTI, no thread-safe statics), everything hidden unless
# it is marked for export.
add_library(kv_module_flags INTERFACE)
target_link_libraries(kv_module_flags INTERFACE kv_bitexact)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  target_compile_options(kv_module_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden
    -fno-plt
  )
  if(NOT APPLE AND NOT WIN32)
    # ELF hardening as distributions build: relocations read-only after
    # loading, every symbol bound at load time.
    target_link_options(kv_module_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
  endif()
elseif(MSVC)
  # No exceptions, no RTTI, no thread-safe statics (they need thread-local
  # storage), no stack cookies (they need the C runtime's start-up);
  # /Brepro: no time stamps in the objects.
  target_compile_options(kv_module_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:/EHs-c- /GR- /Zc:threadSafeInit->
    /GS- /Brepro
  )
  target_compile_definitions(kv_module_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:_HAS_EXCEPTIONS=0>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang-cl honours GCC's poison pragma: the lint of GCC-only constructs.
    target_compile_options(kv_module_flags INTERFACE "/FI${CMAKE_CURRENT_LIST_DIR}/msvc_gcc_poison.h")
  endif()
endif()

# Sanitizer builds: KV_SANITIZE is a comma-separated list for -fsanitize=.
set(KV_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(KV_SANITIZE)
  add_compile_options(-fsanitize=${KV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KV_SANITIZE})
endif()
