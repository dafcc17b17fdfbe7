// The loops whose compiled instructions render_bounds.py hands to llvm-mca:
// the held render's four-sample step, compiled here exactly as the engine
// compiles it (the same header, flags and flavour), and the meter's bare
// envelope recursion, the serial chain it is measured against. Built as
// assembly only (-S); nothing here runs.
#include "bench/engine/envelope_recursion.h"
#include "engine/synth_engine.h"

// The held render's interior, out of line so that its loop can be read by
// name: the same inline function, header and flags the module compiles into
// engineProcess.
__attribute__((noinline)) size_t kvRenderInteriorHeld(const synthEngine* __restrict e, engine_detail::BlockState* b,
                                                      float* __restrict y, size_t i, size_t n) {
  return engine_detail::renderInteriorHeld(e, b, y, i, n);
}

// One block of the recursion, as processor_bench runs it.
float kvEnvelopeRecursion(const float* x, const float* a1, float p) {
  return envbench::recursionBlock(x, a1, p, envbench::vectorMaskStep);
}
