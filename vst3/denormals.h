// Flush-to-zero and denormals-are-zero around a processing call, touching
// only those bits of the floating-point control register: FTZ and DAZ of
// MXCSR on x86, FZ of FPCR on AArch64 (one bit that does both), on Linux,
// macOS and Windows alike.
//
// The two processors judge a tiny result differently: x86 after rounding,
// AArch64 before. A product (or a conversion from double) whose exact value
// lies less than half a unit in the last place below the smallest normal
// (2^-126) comes out as 2^-126 on x86 and as zero on AArch64; every other
// result is the same on both. Each such operation whose result can reach an
// output sample, a stored or a reported value gives x86's result on both:
// fastMulFlushed and fastRoundToFloat in dsp/fast_math.h.
#pragma once

#include <stdint.h>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>

#define KV_MXCSR_FTZ 0x8000u  // bit 15: results that would be denormal become zero
#define KV_MXCSR_DAZ 0x0040u  // bit 6: denormal inputs are read as zero
#define KV_FP_FLUSH_BITS (KV_MXCSR_FTZ | KV_MXCSR_DAZ)

// The control register as a whole. [any thread]
static inline uint32_t fpControlGet() { return _mm_getcsr(); }
static inline void fpControlSet(uint32_t control) { _mm_setcsr(control); }

#elif defined(_M_ARM64) || defined(__aarch64__)

#define KV_FPCR_FZ (1u << 24)  // denormal inputs and results become zero
#define KV_FP_FLUSH_BITS KV_FPCR_FZ

// The control register as a whole; its upper 32 bits are reserved (zero).
// The exception flags live in FPSR, which neither touches. [any thread]
#if defined(_MSC_VER)
// MSVC's compilers (cl.exe, clang-cl) have no GCC inline assembly on ARM64:
// the system-register intrinsics instead. A register is named by its
// encoding as Windows' ARM64_SYSREG packs it, FPCR's being op0 3, op1 3,
// CRn 4, CRm 4, op2 0 (winnt.h's ARM64_FPCR, which not every SDK declares).
#include <intrin.h>

#define KV_ARM64_SYSREG_FPCR 0x5A20
static inline uint32_t fpControlGet() { return static_cast<uint32_t>(_ReadStatusReg(KV_ARM64_SYSREG_FPCR)); }
static inline void fpControlSet(uint32_t control) { _WriteStatusReg(KV_ARM64_SYSREG_FPCR, static_cast<__int64>(control)); }
#else
static inline uint32_t fpControlGet() {
  uint64_t control;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(control) : : "memory");
  return (uint32_t)control;
}
static inline void fpControlSet(uint32_t control) { __asm__ __volatile__("msr fpcr, %0" : : "r"((uint64_t)control) : "memory"); }
#endif

#else
#error "flush-to-zero is set up for x86 and AArch64 only"
#endif

// Turns the flush bits on and returns them as they were. Writing the control
// register stalls the pipeline, so it is written once, and only when a bit
// changes: no floating-point operation runs between setting x86's two bits,
// so setting both at once is the same as setting flush-to-zero, then
// denormals-are-zero. [audio thread]
static inline uint32_t denormalsOn() {
  const uint32_t control = fpControlGet();
  const uint32_t wanted = control | KV_FP_FLUSH_BITS;
  if (wanted != control) fpControlSet(wanted);
  return control & KV_FP_FLUSH_BITS;
}

// Puts each flush bit back as denormalsOn found it; every other bit (and on
// x86 the exception flags raised during the block) keeps the value it has
// now. Written once, and only when a bit changes. When denormalsOn found
// every flush bit on (a host that flushes itself), it wrote nothing and
// nothing is put back: the register is not even read, which costs about as
// much as a block's hand-off. [audio thread]
static inline void denormalsRestore(uint32_t saved) {
  if (saved == KV_FP_FLUSH_BITS) return;
  const uint32_t control = fpControlGet();
  const uint32_t restored = (control & ~KV_FP_FLUSH_BITS) | saved;
  if (restored != control) fpControlSet(restored);
}
