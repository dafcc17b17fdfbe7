// The loops whose compiled instructions render_bounds.py hands to llvm-mca:
// the held render's four-sample step, compiled here exactly as the engine
// compiles it (the same header, flags and flavour), and the meter's bare
// envelope recursion, the serial chain it is measured against. Built as
// assembly only (-S); nothing here runs.
#include "bench/engine/envelope_recursion.h"
#include "engine/synth_engine.h"

// Emitted out of line so that its loop can be read by name; the module's own
// copy is the same function with the same flags.
decltype(&engine_detail::renderInteriorHeld) kvRenderInteriorHeld = &engine_detail::renderInteriorHeld;

// One block of the recursion, as processor_bench runs it.
float kvEnvelopeRecursion(const float* x, const float* a1, float p) {
  return envbench::recursionBlock(x, a1, p, envbench::vectorMaskStep);
}
