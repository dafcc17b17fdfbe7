// Lint of an MSVC-mode build with clang-cl: forced in front of every source
// of the modules, it includes the system headers they use and then poisons
// the GCC-only identifiers, so that any of them left unguarded in the
// project's own code stops the build, as cl.exe would. The system headers
// may use them (they are included first); so may macros defined before this
// point. cl.exe itself knows no GCC pragma: only clang-cl gets this header.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#if defined(_M_X64) || defined(_M_IX86)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#include <intrin.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#ifdef __cplusplus
#include <iterator>
#include <new>
#endif

// Attributes, inline assembly and the other GCC keywords.
#pragma GCC poison __attribute__ __asm__ __volatile__ __typeof__ __extension__ __inline__ __restrict__ __label__
#pragma GCC poison __int128
// Builtins cl.exe lacks.
#pragma GCC poison __builtin_expect __builtin_unreachable __builtin_trap __builtin_assume_aligned __builtin_prefetch
#pragma GCC poison __builtin_constant_p __builtin_frame_address __builtin_return_address
#pragma GCC poison __builtin_clz __builtin_clzll __builtin_ctz __builtin_ctzll __builtin_popcount __builtin_popcountll
#pragma GCC poison __builtin_bswap16 __builtin_bswap32 __builtin_bswap64
#pragma GCC poison __builtin_add_overflow __builtin_sub_overflow __builtin_mul_overflow
#pragma GCC poison __builtin_memcpy __builtin_memset __builtin_isnan __builtin_isinf __builtin_fabsf __builtin_sqrtf
// GCC's atomics.
#pragma GCC poison __atomic_load_n __atomic_store_n __atomic_exchange_n __atomic_compare_exchange_n
#pragma GCC poison __atomic_fetch_add __atomic_fetch_sub __atomic_fetch_or __atomic_fetch_and
#pragma GCC poison __atomic_thread_fence __atomic_signal_fence
#pragma GCC poison __sync_synchronize __sync_lock_test_and_set __sync_lock_release __sync_fetch_and_add
#pragma GCC poison __sync_bool_compare_and_swap __sync_val_compare_and_swap
