// Peak programme meter: an envelope follower with instant attack and a
// release that nominally falls 20 dB in 1.7 s, whose state also keeps the
// level of the last sample in dB (-600 for an envelope below 1e-30).
// PpmCoeffs is shared by every channel, PpmState is one per channel.
// No lock: the owner serialises calls.
#pragma once

#include <stddef.h>

#include "env_follower.h"
#include "fast_math.h"

// Level (dB) after a reset and for any envelope below 1e-30.
constexpr float ppmSilentLevel = -600.0f;

// Release time constant 1.7 / ln 10 s (bits 0x3f3d0145): about 20 dB in 1.7 s.
constexpr float ppmReleaseTimeConstant = 0.7383006f;

struct PpmCoeffs {
  EnvFollowerCoeffs envFollowerCoeffs;
};

struct PpmState {
  EnvFollowerState envFollowerState;
  float level;  // level of the last processed sample, dB relative to full scale
};

// Attack cutoff +infinity (instant), release time constant 0.7383006 s
// (cutoff 0.21556887 Hz), snapping off. [setup thread, inactive]
inline void ppmInit(PpmCoeffs* coeffs) {
  envFollowerInit(&coeffs->envFollowerCoeffs);
  onePoleSetCutoffUp(&coeffs->envFollowerCoeffs.onePoleCoeffs, fastFloatOf(0x7f800000u));
  envFollowerSetRelease(&coeffs->envFollowerCoeffs, ppmReleaseTimeConstant);
}

// Sample rate in Hz; takes effect with ppmResetCoeffs. [setup thread, inactive]
inline void ppmSetSampleRate(PpmCoeffs* coeffs, float sampleRate) {
  envFollowerSetSampleRate(&coeffs->envFollowerCoeffs, sampleRate);
}

// Recomputes every coefficient. [setup thread, inactive]
inline void ppmResetCoeffs(PpmCoeffs* coeffs) { envFollowerResetCoeffs(&coeffs->envFollowerCoeffs); }

// Envelope 0, level -600 dB. [setup thread, inactive]
inline void ppmResetState(PpmState* state) {
  envFollowerResetState(&state->envFollowerState, 0.0f);
  state->level = ppmSilentLevel;
}

// Applies pending setting changes; once per block. [audio thread, active]
inline void ppmRefreshCoeffs(PpmCoeffs* coeffs) { envFollowerRefreshCoeffs(&coeffs->envFollowerCoeffs); }

// One sample of the envelope alone: the envelope step on |x|; returns the
// envelope and leaves the level as it was. A block of these steps ends with
// ppmUpdateLevel. [audio thread, active]
inline float ppmStep(const PpmCoeffs* coeffs, PpmState* state, float x) {
  return envFollowerStep(&coeffs->envFollowerCoeffs, &state->envFollowerState, x);
}

// level = fastLinToDb(envelope): after a run of ppmStep, the level that
// ppmProcessSample would have left. [audio thread, active]
inline void ppmUpdateLevel(PpmState* state) { state->level = fastLinToDb(state->envFollowerState.onePoleState.prevOut); }

// One sample: envelope step on |x|, level = fastLinToDb(envelope); stores and
// returns the level in dB. [audio thread, active]
inline float ppmProcessSample(const PpmCoeffs* coeffs, PpmState* state, float x) {
  ppmStep(coeffs, state, x);
  ppmUpdateLevel(state);
  return state->level;
}

namespace ppm_detail {

// One channel's samples with already refreshed coefficients.
// Without a level output only the last sample's level survives the block,
// so the envelope runs alone and the level is converted once, from the
// final envelope: the same bits, without a logarithm per sample.
inline void run(const PpmCoeffs* coeffs, PpmState* state, const float* x, float* y, size_t n) {
  PpmState s = *state;
  if (y) {
    for (size_t i = 0; i < n; ++i) y[i] = ppmProcessSample(coeffs, &s, x[i]);
  } else if (n != 0) {
    for (size_t i = 0; i < n; ++i) ppmStep(coeffs, &s, x[i]);
    ppmUpdateLevel(&s);
  }
  *state = s;
}

}  // namespace ppm_detail

// One channel of n samples: refresh (also for n = 0), then one
// ppmProcessSample per sample; y[i] = level after sample i when y is not
// null. [audio thread, active]
inline void ppmProcess(PpmCoeffs* coeffs, PpmState* state, const float* x, float* y, size_t n) {
  ppmRefreshCoeffs(coeffs);
  ppm_detail::run(coeffs, state, x, y, n);
}

// nChannels channels sharing the coefficients, each with its own state:
// refresh once, then each channel as ppmProcess. y may be null, and so may
// any entry of it: that channel gets no level output. [audio thread, active]
inline void ppmProcessChannels(PpmCoeffs* coeffs, PpmState* const* states, const float* const* x, float* const* y,
                               size_t nChannels, size_t n) {
  ppmRefreshCoeffs(coeffs);
  for (size_t c = 0; c < nChannels; ++c) ppm_detail::run(coeffs, states[c], x[c], y ? y[c] : nullptr, n);
}

// Level of the last processed sample in dB (-600 after a reset). [any thread
// that owns the state; the engine reads it on the audio thread after a block]
inline float ppmGetLevel(const PpmState* state) { return state->level; }
