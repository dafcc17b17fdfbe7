// Which glibc the Linux modules need: the oldest version of each C library
// function they call, so that they load on every glibc since the first one
// of their CPU (2.2.5 on x86-64, 2.17 on aarch64), not only on one as new
// as the build machine's.
//
// A program links to the newest version of a function unless told
// otherwise; a directive below names the older one where a newer exists.
// glibc 2.34 moved dladdr from libdl into libc under the new version
// GLIBC_2.34, keeping the old version in libc too; older systems have that
// old version only in libdl.so.2, which the modules therefore list among
// their needed libraries (vst3/CMakeLists.txt). Its behaviour is the same.
// On x86-64 glibc 2.14 gave memcpy a new version that may not copy
// overlapping blocks; the old one, kept beside it, copies them as memmove
// does. The module never copies overlapping blocks, but a compiler may call
// memcpy for any block copy (clang does for the parameter records), so it
// is bound too. realpath@GLIBC_2.3 is already the oldest one that allocates
// its result.
//
// tests/shell/check_symbol_versions.cmake fails a module that needs a
// version above its CPU's limit.
#pragma once

#if defined(__linux__)
#include <dlfcn.h>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__) && defined(__x86_64__)
__asm__(".symver dladdr, dladdr@GLIBC_2.2.5");
__asm__(".symver memcpy, memcpy@GLIBC_2.2.5");
#elif defined(__GLIBC__) && defined(__aarch64__)
__asm__(".symver dladdr, dladdr@GLIBC_2.17");
#endif
#endif
