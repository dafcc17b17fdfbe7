# Compiler settings shared by every target.
#
# Audio arithmetic must give the same bits on every platform and in both
# flavours: single precision, SSE2 only, one rounding per operation. So no
# contraction into fused multiply-add, no fast-math, no x87, no -march=native.

add_library(kv_bitexact INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(kv_bitexact INTERFACE
    -ffp-contract=off
    -fno-fast-math
    -msse2
    -mfpmath=sse
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
  )
elseif(MSVC)
  target_compile_options(kv_bitexact INTERFACE /fp:precise /W4)
endif()

# Extra flags for code that goes into the plug-in modules: no C++ runtime
# (no exceptions, no RTTI, no thread-safe statics), everything hidden unless
# it is marked for export.
add_library(kv_module_flags INTERFACE)
target_link_libraries(kv_module_flags INTERFACE kv_bitexact)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(kv_module_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden
    -fno-plt
  )
endif()

# Sanitizer builds: KV_SANITIZE is a comma-separated list for -fsanitize=.
set(KV_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(KV_SANITIZE)
  add_compile_options(-fsanitize=${KV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KV_SANITIZE})
endif()
