// Flush-to-zero and denormals-are-zero around a processing call, touching
// only those two bits of the SSE control register (MXCSR).
#pragma once

#include <stdint.h>
#include <xmmintrin.h>

#define KV_MXCSR_FTZ 0x8000u  // bit 15: results that would be denormal become zero
#define KV_MXCSR_DAZ 0x0040u  // bit 6: denormal inputs are read as zero

// Turns both modes on and returns the two bits as they were. Writing MXCSR
// stalls the pipeline, so it is written once, and only when a bit changes:
// no floating-point operation runs between setting the two bits, so setting
// both at once is the same as setting flush-to-zero, then denormals-are-zero.
// [audio thread]
static inline uint32_t denormalsOn() {
  const uint32_t csr = _mm_getcsr();
  const uint32_t wanted = csr | KV_MXCSR_FTZ | KV_MXCSR_DAZ;
  if (wanted != csr) _mm_setcsr(wanted);
  return csr & (KV_MXCSR_FTZ | KV_MXCSR_DAZ);
}

// Puts each of the two bits back as denormalsOn found it; every other bit,
// exception flags raised during the block included, keeps the value it has
// now. Written once, and only when a bit changes. [audio thread]
static inline void denormalsRestore(uint32_t saved) {
  const uint32_t csr = _mm_getcsr();
  const uint32_t restored = (csr & ~(KV_MXCSR_FTZ | KV_MXCSR_DAZ)) | saved;
  if (restored != csr) _mm_setcsr(restored);
}
