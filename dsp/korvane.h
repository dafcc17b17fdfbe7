// Multichannel class templates: one coefficient record and N channel states
// per object, every method forwarding to the module's free operations, so the
// output is bit for bit that of the plain records. No virtuals, no bases, no
// allocation. PPM and Sampler hold pointers into themselves (statePtrs), so
// they cannot be copied or moved once constructed: construct them in place.
#pragma once

#include <stddef.h>

#include "gain.h"
#include "ppm.h"
#include "sampler.h"

namespace Korvane {

// Gain for N channels sharing one smoother (no per-channel state).
template <size_t N>
class Gain {
 public:
  GainCoeffs coeffs;

  Gain() { gainInit(&coeffs); }

  // Hz; takes effect with reset(). [setup thread, inactive]
  void setSampleRate(float sampleRate) { gainSetSampleRate(&coeffs, sampleRate); }
  // Recomputes coefficients; the smoothed gain jumps to the target. [setup thread, inactive]
  void reset() { gainResetCoeffs(&coeffs); }
  // Linear target gain, glided to from the next sample. [audio thread, between blocks]
  void setTarget(float target) { gainSetTarget(&coeffs, target); }
  // N input and N output channels of nSamples each; y[c] may equal x[c].
  // [audio thread, active]
  void process(const float* const* x, float* const* y, size_t nSamples) { gainProcessChannels(&coeffs, x, y, N, nSamples); }

  // The steps of a block: refresh() first, then step() per sample with the
  // caller's copy of coeffs.smootherState (stored back after the block).
  // [audio thread, active]
  void refresh() { gainRefreshCoeffs(&coeffs); }
  // One sample of every channel, x[0 .. N-1] into y[0 .. N-1]: one smoothing
  // step g, then y[c] = g * x[c] (as gainStep). StepKind as onePoleWithStep
  // hands it over.
  template <typename StepKind>
  void step(OnePoleState* smoother, const float* x, float* y) const {
    apply(glide<StepKind>(smoother), x, y);
  }
  // The step in its two halves: the smoothing step alone, returning g (as
  // gainGlide), and every channel at a gain g, y[c] = g * x[c] (as gainApply).
  template <typename StepKind>
  float glide(OnePoleState* smoother) const {
    return gainGlide<StepKind>(&coeffs, smoother);
  }
  static void apply(float g, const float* x, float* y) {
    for (size_t c = 0; c < N; ++c) y[c] = gainApply(g, x[c]);
  }
};

// Peak programme meter for N channels.
template <size_t N>
class PPM {
 public:
  PpmCoeffs coeffs;
  PpmState states[N];
  PpmState* statePtrs[N];  // statePtrs[c] == &states[c], set once by the constructor

  PPM() {
    ppmInit(&coeffs);
    for (size_t c = 0; c < N; ++c) statePtrs[c] = &states[c];
  }
  PPM(const PPM&) = delete;
  PPM& operator=(const PPM&) = delete;

  // Hz; takes effect with reset(). [setup thread, inactive]
  void setSampleRate(float sampleRate) { ppmSetSampleRate(&coeffs, sampleRate); }
  // Recomputes coefficients; every channel's envelope 0 and level -600 dB.
  // [setup thread, inactive]
  void reset() {
    ppmResetCoeffs(&coeffs);
    for (size_t c = 0; c < N; ++c) ppmResetState(statePtrs[c]);
  }
  // N input channels; y null (no level output) or N entries, each null or a
  // buffer that receives the level in dB after each sample. [audio thread, active]
  void process(const float* const* x, float* const* y, size_t nSamples) {
    ppmProcessChannels(&coeffs, statePtrs, x, y, N, nSamples);
  }

  // The steps of a block: refresh() first, then step() per sample with the
  // caller's copy of a channel's state, and updateLevel() on it after the
  // last sample (not after an empty block). [audio thread, active]
  void refresh() { ppmRefreshCoeffs(&coeffs); }
  // One sample of one channel's envelope; returns the envelope.
  float step(PpmState* state, float x) const { return ppmStep(&coeffs, state, x); }
  static void updateLevel(PpmState* state) { ppmUpdateLevel(state); }
  // Level of channel's last processed sample, dB. channel < N. [audio thread]
  float getLevel(size_t channel) const { return ppmGetLevel(&states[channel]); }
};

// Sampler for N channels sharing one rate.
template <size_t N>
class Sampler {
 public:
  SamplerCoeffs coeffs;
  SamplerState states[N];
  SamplerState* statePtrs[N];  // statePtrs[c] == &states[c], set once by the constructor

  Sampler() {
    samplerInit(&coeffs);
    for (size_t c = 0; c < N; ++c) statePtrs[c] = &states[c];
  }
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // Buffer samples per output sample. [audio thread, between blocks]
  void setRate(float rate) { samplerSetRate(&coeffs, rate); }
  // Every channel back to position 0, not started. [setup or audio thread, between blocks]
  void reset() {
    for (size_t c = 0; c < N; ++c) samplerResetState(statePtrs[c]);
  }
  // Channel c plays buffer x[c] of xLength[c] samples (may be 0) into y[c],
  // nSamples each. [audio thread, active]
  void process(const float* const* x, const size_t* xLength, float* const* y, size_t nSamples) {
    samplerProcessChannels(&coeffs, statePtrs, x, xLength, y, N, nSamples);
  }

  // One sample of one channel from buffer x of xLength samples, advancing
  // `state` (the caller's copy of that channel's state over a block).
  // [audio thread, active]
  float step(SamplerState* state, const float* x, size_t xLength) const { return samplerStep(&coeffs, state, x, xLength); }
  // Four samples of one channel into y[0 .. 3], or false and nothing, as
  // samplerStepFour. [audio thread, active]
  bool stepFour(SamplerState* state, const float* x, size_t xLength, float* y) const {
    return samplerStepFour(&coeffs, state, x, xLength, y);
  }
};

}  // namespace Korvane
