// One-pole low-pass smoother y[n] = x[n] + a1 (y[n-1] - x[n]), with separate
// cutoffs for rising and falling input and an optional snap onto the input.
//
// OnePoleCoeffs is shared by every channel the owner serves; OnePoleState is
// one per channel. Setters store the setting and mark the derived coefficient
// dirty; onePoleRefreshCoeffs recomputes the marked ones once per block.
// No lock: the owner serialises calls (setup thread while inactive, audio
// thread while active, never both at once).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fast_math.h"

// How the snap threshold is measured. Any nonzero value counts as relative.
enum OnePoleSnapMode : int32_t {
  onePoleSnapAbsolute = 0,  // snap when |y - x| <= snapThresh
  onePoleSnapRelative = 1,  // snap when |y - x| <= snapThresh * |x|
};

// Bits of OnePoleCoeffs::dirtyBits: derived coefficients awaiting recomputation.
enum : int32_t {
  onePoleDirtyA1Up = 1,          // a1Up from cutoffUp
  onePoleDirtyA1Down = 2,        // a1Down from cutoffDown
  onePoleDirtySnapThreshSq = 4,  // snapThreshSq from snapThresh
  onePoleDirtyAll = -1,          // all 32 bits, as left by onePoleInit
};

// Cutoffs above this (bits 0x4d17c830, about 1.5915494e8 Hz) give a1 = 0:
// the output follows the input at once. +infinity is handled this way.
constexpr float onePoleMaxCutoff = 159154944.0f;

struct OnePoleCoeffs {
  float fsOver2Pi;     // sample rate * 0.15915494 (fs / 2 pi), Hz
  float a1Up;          // feedback while the input is not below the previous output
  float a1Down;        // feedback while the input is below it (asymmetric step only)
  float snapThreshSq;  // snapThresh squared
  float cutoffUp;      // cutoff for rising input, Hz
  float cutoffDown;    // cutoff for falling input, Hz
  float snapThresh;    // snap threshold; 0 switches snapping off
  OnePoleSnapMode snapMode;
  int32_t dirtyBits;  // onePoleDirty* bits
};

struct OnePoleState {
  float prevOut;  // y[n-1]
};

// Feedback coefficient for cutoff fc (Hz): fsOver2Pi / (fsOver2Pi + fc),
// computed with fastRcp; 0 when fc > onePoleMaxCutoff. [any thread]
inline float onePoleCoeffFromCutoff(float fsOver2Pi, float fc) {
  if (fc > onePoleMaxCutoff) return 0.0f;
  const float s = fc + fsOver2Pi;
  return fastMulFlushed(fastRcp(s), fsOver2Pi);
}

// Cutoff (Hz) for time constant tau (s): 0.15915494 / tau via fastRcp.
// tau = 0.05 gives 3.1830971 (0x404bb7dd); tau = 0 gives +infinity. [any thread]
inline float onePoleCutoffFromTimeConstant(float tau) { return fastMulFlushed(0.15915494f, fastRcp(tau)); }

// Snapping off, absolute mode, both cutoffs +infinity (output follows input),
// sample rate unset, every dirty bit set. [setup thread, inactive]
inline void onePoleInit(OnePoleCoeffs* coeffs) {
  coeffs->fsOver2Pi = 0.0f;
  coeffs->a1Up = 0.0f;
  coeffs->a1Down = 0.0f;
  coeffs->snapThreshSq = 0.0f;
  coeffs->cutoffUp = fastFloatOf(0x7f800000u);
  coeffs->cutoffDown = fastFloatOf(0x7f800000u);
  coeffs->snapThresh = 0.0f;
  coeffs->snapMode = onePoleSnapAbsolute;
  coeffs->dirtyBits = onePoleDirtyAll;
}

// fsOver2Pi = 0.15915494 * sampleRate (Hz); marks both feedback coefficients
// dirty. Owners follow it with onePoleResetCoeffs. [setup thread, inactive]
inline void onePoleSetSampleRate(OnePoleCoeffs* coeffs, float sampleRate) {
  coeffs->fsOver2Pi = fastMulFlushed(0.15915494f, sampleRate);
  coeffs->dirtyBits |= onePoleDirtyA1Up | onePoleDirtyA1Down;
}

// Recomputes a1Up, a1Down and snapThreshSq whatever is dirty; clears dirtyBits.
// [setup thread, inactive]
inline void onePoleResetCoeffs(OnePoleCoeffs* coeffs) {
  coeffs->a1Up = onePoleCoeffFromCutoff(coeffs->fsOver2Pi, coeffs->cutoffUp);
  coeffs->a1Down = onePoleCoeffFromCutoff(coeffs->fsOver2Pi, coeffs->cutoffDown);
  coeffs->snapThreshSq = coeffs->snapThresh * coeffs->snapThresh;
  coeffs->dirtyBits = 0;
}

// prevOut = x0. [setup thread, inactive; or audio thread, between blocks]
inline void onePoleResetState(OnePoleState* state, float x0) { state->prevOut = x0; }

// Recomputes only the coefficients marked dirty, then clears every bit.
// Called once at the start of each block. [audio thread, active]
inline void onePoleRefreshCoeffs(OnePoleCoeffs* coeffs) {
  const int32_t dirty = coeffs->dirtyBits;
  if (dirty == 0) return;
  if (dirty & onePoleDirtyA1Up) coeffs->a1Up = onePoleCoeffFromCutoff(coeffs->fsOver2Pi, coeffs->cutoffUp);
  if (dirty & onePoleDirtyA1Down) coeffs->a1Down = onePoleCoeffFromCutoff(coeffs->fsOver2Pi, coeffs->cutoffDown);
  if (dirty & onePoleDirtySnapThreshSq) coeffs->snapThreshSq = coeffs->snapThresh * coeffs->snapThresh;
  coeffs->dirtyBits = 0;
}

// Under flush-to-zero the feedback's product reaches the output even where
// it rounds up to 2^-126, whenever x is below 2^-100 (a gain gliding to a
// tiny target, an envelope decaying), and so does the relative snap
// threshold's last product through the test: both are fastMulFlushed. No
// square of a float rounds up to 2^-126 (the float below 2^-63 squares to
// about 2^-126 (1 - 2^-23)), and were the threshold's first product to, the
// second would be tiny on both.

// One sample, no snapping: y = (p - x) * a1Up + x. [audio thread, active]
inline float onePoleStep(const OnePoleCoeffs* coeffs, OnePoleState* state, float x) {
  const float y = fastMulFlushed(state->prevOut - x, coeffs->a1Up) + x;
  state->prevOut = y;
  return y;
}

// One sample, then y = x when (y - x)^2 <= snapThreshSq (a tie snaps, NaN does
// not). [audio thread, active]
inline float onePoleStepSnapAbs(const OnePoleCoeffs* coeffs, OnePoleState* state, float x) {
  float y = fastMulFlushed(state->prevOut - x, coeffs->a1Up) + x;
  const float e = y - x;
  if (e * e <= coeffs->snapThreshSq) y = x;
  state->prevOut = y;
  return y;
}

// One sample, then y = x when (y - x)^2 <= (snapThreshSq * x) * x; with x = 0
// only an exact 0 snaps. [audio thread, active]
inline float onePoleStepSnapRel(const OnePoleCoeffs* coeffs, OnePoleState* state, float x) {
  float y = fastMulFlushed(state->prevOut - x, coeffs->a1Up) + x;
  const float e = y - x;
  if (e * e <= fastMulFlushed(coeffs->snapThreshSq * x, x)) y = x;
  state->prevOut = y;
  return y;
}

#if KV_FAST_MATH_HAVE_SSE
namespace one_pole_detail {

// onePoleStepAsym with its input x already in every lane of xb.
// Picks from the (a1Up, a1Down) pair by the comparison without a branch, as
// a compare-and-mask in the vector registers: an indexed load or an integer
// bit mask lengthens the recursion's critical path, and a plain ?: compiles
// to a branch that mispredicts on every attack. The operands are broadcast
// rather than widened with _mm_set_ss, whose zeroed upper lanes cost a round
// trip through an integer register on the same path; only lane 0 is used.
// a1Down ^ (mask & (a1Up ^ a1Down)) is the one of the two the mask picks, in
// two operations after the compare and without a copy of the mask.
inline float stepAsymBroadcast(const OnePoleCoeffs* coeffs, OnePoleState* state, __m128 xb) {
  const float p = state->prevOut;
  const float x = _mm_cvtss_f32(xb);
  const __m128 up = _mm_cmple_ps(_mm_set1_ps(p), xb);  // ordered: NaN picks a1Down
  const __m128 down = _mm_set1_ps(coeffs->a1Down);
  const float a = _mm_cvtss_f32(_mm_xor_ps(down, _mm_and_ps(up, _mm_xor_ps(_mm_set1_ps(coeffs->a1Up), down))));
  const float y = fastMulFlushed(p - x, a) + x;
  state->prevOut = y;
  return y;
}

}  // namespace one_pole_detail
#endif

// One sample with a1Up while p <= x, otherwise (NaN included) a1Down; no
// snapping form. [audio thread, active]
inline float onePoleStepAsym(const OnePoleCoeffs* coeffs, OnePoleState* state, float x) {
#if KV_FAST_MATH_HAVE_SSE
  return one_pole_detail::stepAsymBroadcast(coeffs, state, _mm_set1_ps(x));
#else
  const float p = state->prevOut;
  const uint32_t down = 0u - (uint32_t) !(p <= x);
  const float a = fastFloatOf((fastBitsOf(coeffs->a1Up) & ~down) | (fastBitsOf(coeffs->a1Down) & down));
  const float y = fastMulFlushed(p - x, a) + x;
  state->prevOut = y;
  return y;
#endif
}

// Setters: store and mark; the effect begins at the next refresh or reset.
// [setup thread, or audio thread between blocks]

// Both cutoffs (Hz).
inline void onePoleSetCutoff(OnePoleCoeffs* coeffs, float cutoff) {
  coeffs->cutoffUp = cutoff;
  coeffs->cutoffDown = cutoff;
  coeffs->dirtyBits |= onePoleDirtyA1Up | onePoleDirtyA1Down;
}

// Cutoff for rising input (Hz).
inline void onePoleSetCutoffUp(OnePoleCoeffs* coeffs, float cutoff) {
  coeffs->cutoffUp = cutoff;
  coeffs->dirtyBits |= onePoleDirtyA1Up;
}

// Cutoff for falling input (Hz).
inline void onePoleSetCutoffDown(OnePoleCoeffs* coeffs, float cutoff) {
  coeffs->cutoffDown = cutoff;
  coeffs->dirtyBits |= onePoleDirtyA1Down;
}

// Time constant tau (s), the 1/e time of the ideal filter; stored as the
// cutoff 0.15915494 * fastRcp(tau). tau = 0 means an instant follow.
inline void onePoleSetTimeConstant(OnePoleCoeffs* coeffs, float tau) {
  onePoleSetCutoff(coeffs, onePoleCutoffFromTimeConstant(tau));
}
inline void onePoleSetTimeConstantUp(OnePoleCoeffs* coeffs, float tau) {
  onePoleSetCutoffUp(coeffs, onePoleCutoffFromTimeConstant(tau));
}
inline void onePoleSetTimeConstantDown(OnePoleCoeffs* coeffs, float tau) {
  onePoleSetCutoffDown(coeffs, onePoleCutoffFromTimeConstant(tau));
}

// Snap threshold (same unit as the signal in absolute mode, a ratio in
// relative mode); 0 switches snapping off.
inline void onePoleSetSnapThresh(OnePoleCoeffs* coeffs, float thresh) {
  coeffs->snapThresh = thresh;
  coeffs->dirtyBits |= onePoleDirtySnapThreshSq;
}

// Snap mode; marks nothing (owners read it directly when choosing the step).
inline void onePoleSetSnapMode(OnePoleCoeffs* coeffs, OnePoleSnapMode mode) { coeffs->snapMode = mode; }

// The symmetric step the owner uses for a block, chosen after the refresh:
// no snapping while snapThresh is 0, otherwise by snapMode.
typedef float (*OnePoleStepFn)(const OnePoleCoeffs*, OnePoleState*, float);
inline OnePoleStepFn onePoleChooseStep(const OnePoleCoeffs* coeffs) {
  if (coeffs->snapThresh == 0.0f) return onePoleStep;
  return coeffs->snapMode == onePoleSnapAbsolute ? onePoleStepSnapAbs : onePoleStepSnapRel;
}

// A symmetric step as a type, so that a loop templated on it inlines the step
// and keeps the state in a register. [audio thread, active]
template <OnePoleStepFn Step>
struct OnePoleStepKind {
  static float step(const OnePoleCoeffs* coeffs, OnePoleState* state, float x) { return Step(coeffs, state, x); }
};

// The step of a smoother at its fixed point: once a step has returned its
// state bit for bit (input and coefficients held), every further step would
// too, so this one returns the state without the arithmetic. [audio thread, active]
struct OnePoleHold {
  static float step(const OnePoleCoeffs*, OnePoleState* state, float) { return state->prevOut; }
};

// Calls f(OnePoleStepKind<S>()) once, with S the step onePoleChooseStep
// chooses: f is a generic lambda (or functor) that runs a block with it.
template <typename F>
inline void onePoleWithStep(const OnePoleCoeffs* coeffs, const F& f) {
  const OnePoleStepFn chosen = onePoleChooseStep(coeffs);
  if (chosen == onePoleStep)
    f(OnePoleStepKind<onePoleStep>());
  else if (chosen == onePoleStepSnapAbs)
    f(OnePoleStepKind<onePoleStepSnapAbs>());
  else
    f(OnePoleStepKind<onePoleStepSnapRel>());
}
