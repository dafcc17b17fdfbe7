// Envelope follower: rectifies its input and smooths it with the asymmetric
// one-pole step, rising with the attack time constant and falling with the
// release time constant. EnvFollowerCoeffs is shared by every channel,
// EnvFollowerState is one per channel. No lock: the owner serialises calls.
#pragma once

#include "fast_math.h"
#include "one_pole.h"

struct EnvFollowerCoeffs {
  OnePoleCoeffs onePoleCoeffs;  // cutoffUp: attack, cutoffDown: release
};

struct EnvFollowerState {
  OnePoleState onePoleState;  // prevOut is the envelope, a linear magnitude (1 = full scale)
};

// [setup thread, inactive]
inline void envFollowerInit(EnvFollowerCoeffs* coeffs) { onePoleInit(&coeffs->onePoleCoeffs); }

// Attack time constant (s): the 1/e rise time of the ideal filter; 0 = instant.
// Takes effect at the next refresh. [setup thread, or audio thread between blocks]
inline void envFollowerSetAttack(EnvFollowerCoeffs* coeffs, float tau) { onePoleSetTimeConstantUp(&coeffs->onePoleCoeffs, tau); }

// Release time constant (s): the 1/e fall time of the ideal filter.
// Takes effect at the next refresh. [setup thread, or audio thread between blocks]
inline void envFollowerSetRelease(EnvFollowerCoeffs* coeffs, float tau) {
  onePoleSetTimeConstantDown(&coeffs->onePoleCoeffs, tau);
}

// Sample rate in Hz; takes effect with envFollowerResetCoeffs. [setup thread, inactive]
inline void envFollowerSetSampleRate(EnvFollowerCoeffs* coeffs, float sampleRate) {
  onePoleSetSampleRate(&coeffs->onePoleCoeffs, sampleRate);
}

// Recomputes every coefficient. [setup thread, inactive]
inline void envFollowerResetCoeffs(EnvFollowerCoeffs* coeffs) { onePoleResetCoeffs(&coeffs->onePoleCoeffs); }

// Envelope = e0. [setup thread, inactive; or audio thread between blocks]
inline void envFollowerResetState(EnvFollowerState* state, float e0) { onePoleResetState(&state->onePoleState, e0); }

// Applies pending setting changes; once per block. [audio thread, active]
inline void envFollowerRefreshCoeffs(EnvFollowerCoeffs* coeffs) { onePoleRefreshCoeffs(&coeffs->onePoleCoeffs); }

// One sample: the asymmetric step applied to |x|; returns the envelope.
// [audio thread, active]
inline float envFollowerStep(const EnvFollowerCoeffs* coeffs, EnvFollowerState* state, float x) {
#if KV_FAST_MATH_HAVE_SSE
  // |x| made broadcast, as the step compares it: one shuffle, not two.
  return one_pole_detail::stepAsymBroadcast(&coeffs->onePoleCoeffs, &state->onePoleState, fastAbsBroadcast(x));
#else
  return onePoleStepAsym(&coeffs->onePoleCoeffs, &state->onePoleState, fastAbs(x));
#endif
}
