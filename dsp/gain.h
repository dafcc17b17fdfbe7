// Gain stage: multiplies one or more channels by a linear gain that glides
// towards its target through a one-pole smoother (time constant 0.05 s), so
// that changes do not click. One smoother serves every channel, so there is
// no per-channel state. No lock: the owner serialises calls.
#pragma once

#include <stddef.h>

#include "one_pole.h"

struct GainCoeffs {
  OnePoleCoeffs smootherCoeffs;
  OnePoleState smootherState;  // prevOut is the current smoothed gain
  float target;                // target linear gain (1 = unity), unclamped
};

// Smoother time constant 0.05 s (both cutoffs 3.1830971 Hz), snapping off,
// target and smoothed gain 1. [setup thread, inactive]
inline void gainInit(GainCoeffs* coeffs) {
  onePoleInit(&coeffs->smootherCoeffs);
  onePoleSetTimeConstant(&coeffs->smootherCoeffs, 0.05f);
  coeffs->target = 1.0f;
  onePoleResetState(&coeffs->smootherState, coeffs->target);
}

// Sample rate in Hz; takes effect with gainResetCoeffs. [setup thread, inactive]
inline void gainSetSampleRate(GainCoeffs* coeffs, float sampleRate) { onePoleSetSampleRate(&coeffs->smootherCoeffs, sampleRate); }

// Recomputes every coefficient and puts the smoothed gain at the target
// without a glide. [setup thread, inactive]
inline void gainResetCoeffs(GainCoeffs* coeffs) {
  onePoleResetCoeffs(&coeffs->smootherCoeffs);
  onePoleResetState(&coeffs->smootherState, coeffs->target);
}

// Applies pending setting changes of the smoother. [audio thread, active]
inline void gainRefreshCoeffs(GainCoeffs* coeffs) { onePoleRefreshCoeffs(&coeffs->smootherCoeffs); }

// Target linear gain; glides there from the next sample processed. Marks no
// dirty bit and does not reset the smoother. [audio thread, between blocks]
inline void gainSetTarget(GainCoeffs* coeffs, float target) { coeffs->target = target; }

// One smoothing step towards the target; returns the new smoothed gain.
// [audio thread, active]
inline float gainSmoothStep(GainCoeffs* coeffs) {
  return onePoleChooseStep(&coeffs->smootherCoeffs)(&coeffs->smootherCoeffs, &coeffs->smootherState, coeffs->target);
}

// x times the current smoothed gain; no step. [audio thread, active]
inline float gainProcessSample(const GainCoeffs* coeffs, float x) { return fastMulFlushed(x, coeffs->smootherState.prevOut); }

// The steps of a block. `smoother` is the caller's copy of
// coeffs->smootherState, held in a local over the block (so in a register,
// not in the record, which stores to the output could alias) and stored back
// after it; StepKind is the step onePoleWithStep hands over.

// One smoothing step towards the target; returns the new gain g.
// [audio thread, active]
template <typename StepKind>
inline float gainGlide(const GainCoeffs* coeffs, OnePoleState* smoother) {
  return StepKind::step(&coeffs->smootherCoeffs, smoother, coeffs->target);
}

// One sample of one channel at the gain g a smoothing step returned: g * x.
// [audio thread, active]
inline float gainApply(float g, float x) { return fastMulFlushed(g, x); }

// One sample of one channel: a smoothing step g, then g * x.
// [audio thread, active]
template <typename StepKind>
inline float gainStep(const GainCoeffs* coeffs, OnePoleState* smoother, float x) {
  return gainApply(gainGlide<StepKind>(coeffs, smoother), x);
}

namespace gain_detail {

// Within a block a step depends on the smoothed gain alone (target and
// coefficients hold still), so once a step returns its input bit for bit
// the gain stays there for the rest of the block, and the remaining samples
// are a multiplication by that constant: the same bits without the serial
// recursion. The smoother settles so within about a second of a change.
template <typename StepKind>
inline void run(GainCoeffs* coeffs, const float* x, float* y, size_t n) {
  OnePoleState smoother = coeffs->smootherState;
  size_t i = 0;
  while (i < n) {
    const uint32_t before = fastBitsOf(smoother.prevOut);
    y[i] = gainStep<StepKind>(coeffs, &smoother, x[i]);
    ++i;
    if (fastBitsOf(smoother.prevOut) == before) {
      for (; i < n; ++i) y[i] = gainStep<OnePoleHold>(coeffs, &smoother, x[i]);
    }
  }
  coeffs->smootherState = smoother;
}

template <typename StepKind>
inline void runChannels(GainCoeffs* coeffs, const float* const* x, float* const* y, size_t nChannels, size_t n) {
  OnePoleState smoother = coeffs->smootherState;
  size_t i = 0;
  while (i < n) {
    const uint32_t before = fastBitsOf(smoother.prevOut);
    const float g = gainGlide<StepKind>(coeffs, &smoother);
    for (size_t c = 0; c < nChannels; ++c) y[c][i] = gainApply(g, x[c][i]);
    ++i;
    if (fastBitsOf(g) == before) {
      for (size_t c = 0; c < nChannels; ++c) {
        const float* xc = x[c];
        float* yc = y[c];
        for (size_t j = i; j < n; ++j) yc[j] = gainApply(g, xc[j]);
      }
      i = n;
    }
  }
  coeffs->smootherState = smoother;
}

}  // namespace gain_detail

// One channel of n samples: refresh (also for n = 0), then per sample one
// smoothing step g and y[i] = g * x[i]. y may equal x. [audio thread, active]
inline void gainProcess(GainCoeffs* coeffs, const float* x, float* y, size_t n) {
  gainRefreshCoeffs(coeffs);
  onePoleWithStep(&coeffs->smootherCoeffs, [&](auto kind) { gain_detail::run<decltype(kind)>(coeffs, x, y, n); });
}

// nChannels channels of n samples sharing the smoother: per sample one step g,
// then y[c][i] = g * x[c][i] for every channel. y[c] may equal x[c].
// [audio thread, active]
inline void gainProcessChannels(GainCoeffs* coeffs, const float* const* x, float* const* y, size_t nChannels, size_t n) {
  gainRefreshCoeffs(coeffs);
  onePoleWithStep(&coeffs->smootherCoeffs,
                  [&](auto kind) { gain_detail::runChannels<decltype(kind)>(coeffs, x, y, nChannels, n); });
}
