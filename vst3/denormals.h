// Flush-to-zero and denormals-are-zero around a processing call, touching
// only those two bits of the SSE control register (MXCSR).
#pragma once

#include <stdint.h>
#include <xmmintrin.h>

#define KV_MXCSR_FTZ 0x8000u  // bit 15: results that would be denormal become zero
#define KV_MXCSR_DAZ 0x0040u  // bit 6: denormal inputs are read as zero

// Turns both modes on (flush-to-zero first, then denormals-are-zero, two
// separate read-modify-write steps) and returns the two bits as they were.
// [audio thread]
static inline uint32_t denormalsOn() {
  const uint32_t saved = _mm_getcsr() & (KV_MXCSR_FTZ | KV_MXCSR_DAZ);
  _mm_setcsr(_mm_getcsr() | KV_MXCSR_FTZ);
  _mm_setcsr(_mm_getcsr() | KV_MXCSR_DAZ);
  return saved;
}

// Puts each bit back as denormalsOn found it (flush-to-zero, then
// denormals-are-zero); every other bit, exception flags included, keeps the
// value it has now. [audio thread]
static inline void denormalsRestore(uint32_t saved) {
  _mm_setcsr((_mm_getcsr() & ~KV_MXCSR_FTZ) | (saved & KV_MXCSR_FTZ));
  _mm_setcsr((_mm_getcsr() & ~KV_MXCSR_DAZ) | (saved & KV_MXCSR_DAZ));
}
