// The plug-in's whole translation unit, compiled into the fuzz target with an
// allocation shim in front of it: every malloc the plug-in makes goes through
// fuzzPluginMalloc, which refuses blocks above kvFuzzMaxPluginBlock (as an
// allocator refuses a request it cannot meet) and can refuse one chosen call.
// So a sample rate or a lying stream length that asks for gigabytes gets
// null and must be answered with kOutOfMemory or kResultFalse, and no run
// ever allocates more than a few MiB. The targets' own allocations, and
// those of the C library on the plug-in's behalf (realpath, strdup), are not
// affected.
#pragma once

// Every system header the plug-in uses comes first, so that the macro below
// reaches only the plug-in's own code.
#include <dlfcn.h>
#include <emmintrin.h>
#include <math.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xmmintrin.h>

#include <new>

// Largest block the plug-in gets: 8 MiB, a test sample at up to 209715 Hz.
inline constexpr size_t kvFuzzMaxPluginBlock = size_t(8) << 20;

// Allocation calls the plug-in made since the target last reset the count,
// and the one (counting from 1) to refuse; 0 refuses none.
inline unsigned long fuzzPluginMallocCalls = 0;
inline unsigned long fuzzPluginMallocFailAt = 0;

inline void* fuzzPluginMalloc(size_t size) {
  ++fuzzPluginMallocCalls;
  if (size > kvFuzzMaxPluginBlock || fuzzPluginMallocCalls == fuzzPluginMallocFailAt) return nullptr;
  return malloc(size);
}

#define malloc(size) fuzzPluginMalloc(size)
#include "vst3/plugin.cpp"
#undef malloc
