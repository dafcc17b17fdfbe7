// The loops whose compiled instructions render_bounds.py hands to llvm-mca:
// the held render's four-sample step, compiled here exactly as the engine
// compiles it (the same header, flags and flavour), and the meter's bare
// envelope recursion, the serial chain it is measured against. Built as
// assembly only (-S); nothing here runs.
#include "bench/engine/envelope_recursion.h"
#include "engine/synth_engine.h"
#include "vst3/denormals.h"
#include "vst3/sync_flag.h"

// The held render's interior, out of line so that its loop can be read by
// name: the same inline function, header and flags the module compiles into
// engineProcess.
__attribute__((noinline)) size_t kvRenderInteriorHeld(const synthEngine* __restrict e, engine_detail::BlockState* b,
                                                      float* __restrict y, size_t i, size_t n) {
  return engine_detail::renderInteriorHeld(e, b, y, i, n);
}

// The gliding render's interior, the gain stepping towards a new target.
__attribute__((noinline)) size_t kvRenderInteriorGlide(const synthEngine* __restrict e, engine_detail::BlockState* b,
                                                       float* __restrict y, size_t i, size_t n) {
  bool settled;
  return engine_detail::renderInterior<OnePoleStepKind<onePoleStep>, true>(e, b, y, i, n, &settled);
}

// One block of the recursion, as processor_bench runs it.
float kvEnvelopeRecursion(const float* x, const float* a1, float p) {
  return envbench::recursionBlock(x, a1, p, envbench::vectorMaskStep);
}

// The fixed part of a block, piece by piece, for render_bounds.py to take
// the path through each that a block with a note held and a settled gain
// takes (the shortest: nothing recomputed), except kvBlockFixedLevel's (the
// longest: the envelope is not silent, so the conversion runs).

// The engine's work before its loop: the rate found unchanged, the refresh
// with nothing dirty, the step chosen and the gain found settled.
__attribute__((noinline)) bool kvBlockFixedEngine(synthEngine* __restrict e) {
  engine_detail::updateRate(e);
  engine_detail::refreshGainAndMeter(e);
  bool settled = false;
  onePoleWithStep(engine_detail::gainSmoother(e), [&](auto kind) { settled = engine_detail::gainSettled<decltype(kind)>(e); });
  return settled;
}

// The engine's work after its loop: the meter's envelope to dB.
__attribute__((noinline)) void kvBlockFixedLevel(synthEngine* __restrict e) { engine_detail::meterUpdateLevel(e); }

// The process call's own: the mode switched on for a host that flushes
// already (nothing written), the hand-off flag left alone in a block with
// nothing to hand over (taken and released when a state call is pending),
// the mode left as it was.
__attribute__((noinline)) void kvBlockFixedShell(uint8_t* flag, const bool* synced) {
  const uint32_t saved = denormalsOn();
  if (!syncHintGet(synced) && syncFlagTry(flag)) syncFlagRelease(flag);
  denormalsRestore(saved);
}
