// The synth engine: a monophonic sampler that plays a 440 Hz test tone it
// builds at every activation. It owns the sampler, the gain stage and the
// peak programme meter, keeps the held note, turns 3-byte MIDI note messages
// into pitch, renders one channel per block and exposes the meter reading.
// Header-only; knows nothing of the plug-in format and allocates nothing.
// It implements the operations of engine/engine_ops.h, whose calling order
// the processor component follows.
//
// Both build flavours come from this file. KV_FLAVOUR_CLASS = 1 holds the DSP
// modules as Korvane:: class templates, 0 (the default) as plain records;
// nothing else differs and both give the same bits.
#pragma once

#include <new>  // placement new only
#include <stddef.h>
#include <stdint.h>

#include "dsp/fast_math.h"
#include "dsp/gain.h"
#include "dsp/ppm.h"
#include "dsp/sampler.h"
#include "engine/engine_ops.h"
#include "engine/engine_params.h"
#include "engine/test_tone.h"

#if KV_FLAVOUR_CLASS
#include "dsp/korvane.h"
#endif

// Value of `note` while no note is held.
constexpr int32_t engineNoNote = -1;

// Keeps a function out of its callers: a loop whose states want every
// register stays in a function of its own instead of sharing the registers
// of the process call it would otherwise be inlined into.
#if defined(_MSC_VER)
#define KV_ENGINE_NOINLINE __declspec(noinline)
#else
#define KV_ENGINE_NOINLINE __attribute__((noinline))
#endif

inline namespace KV_ENGINE_FLAVOUR_NS {

struct synthEngine {
#if KV_FLAVOUR_CLASS
  Korvane::Sampler<1> sampler;  // the playback voice
  Korvane::Gain<1> gain;        // smoothed output volume
  Korvane::PPM<1> ppm;          // output level meter
#else
  SamplerCoeffs samplerCoeffs;  // the playback voice
  SamplerState samplerState;
  GainCoeffs gainCoeffs;  // smoothed output volume
  PpmCoeffs ppmCoeffs;    // output level meter
  PpmState ppmState;
#endif
  float currentSampleRate;  // Hz, from the last engineSetSampleRate
  float* sampleData;        // the test sample, in the block of engineMemSet; not owned
  uint64_t sampleLength;    // samples in the test sample
  float masterTune;         // Hz, pitch of MIDI note 69
  int32_t note;             // held note 0 ... 255, or engineNoNote
  // The note and the bits of masterTune the sampler's rate was last worked
  // out for (rateNote engineNoNote: not yet), so that a block works it out
  // again only when one of them changed.
  int32_t rateNote;
  uint32_t rateTuneBits;
};

namespace engine_detail {

// What a block changes, copied into locals for the block's loop so that the
// sampler's position, the smoothed gain and the meter's envelope stay in
// registers from sample to sample.
struct BlockState {
  SamplerState sampler;
  OnePoleState gain;  // the gain stage's smoother
  PpmState meter;
};

// ---- The few places where the flavours differ: one helper per module use.

#if KV_FLAVOUR_CLASS

inline void constructModules(synthEngine* e) {
  // The templates point into themselves: build them where they live.
  new (&e->sampler) Korvane::Sampler<1>();
  new (&e->gain) Korvane::Gain<1>();
  new (&e->ppm) Korvane::PPM<1>();
}
inline void destroyModules(synthEngine* e) {
  e->ppm.~PPM();
  e->gain.~Gain();
  e->sampler.~Sampler();
}
inline void setSampleRate(synthEngine* e, float fs) {
  e->gain.setSampleRate(fs);
  e->ppm.setSampleRate(fs);
}
inline void resetSampler(synthEngine* e) { e->sampler.reset(); }
inline void resetMeterState(synthEngine* e) { ppmResetState(e->ppm.statePtrs[0]); }
inline void resetModules(synthEngine* e) {
  e->sampler.reset();
  e->gain.reset();
  e->ppm.reset();
}
inline void setGainTarget(synthEngine* e, float g) { e->gain.setTarget(g); }
inline void setRate(synthEngine* e, float rate) { e->sampler.setRate(rate); }
inline void refreshGainAndMeter(synthEngine* e) {
  e->gain.refresh();
  e->ppm.refresh();
}
inline const OnePoleCoeffs* gainSmoother(const synthEngine* e) { return &e->gain.coeffs.smootherCoeffs; }
inline BlockState loadBlockState(const synthEngine* e) {
  return BlockState{e->sampler.states[0], e->gain.coeffs.smootherState, e->ppm.states[0]};
}
inline void storeBlockState(synthEngine* e, const BlockState& b) {
  e->sampler.states[0] = b.sampler;
  e->gain.coeffs.smootherState = b.gain;
  e->ppm.states[0] = b.meter;
}
inline float samplerStep(const synthEngine* e, SamplerState* s) {
  return e->sampler.step(s, e->sampleData, (size_t)e->sampleLength);
}
inline bool samplerStepFour(const synthEngine* e, SamplerState* s, float* y) {
  return e->sampler.stepFour(s, e->sampleData, (size_t)e->sampleLength, y);
}
template <typename GainStepKind>
inline float gainStep(const synthEngine* e, OnePoleState* smoother, float x) {
  float y;
  e->gain.template step<GainStepKind>(smoother, &x, &y);
  return y;
}
template <typename GainStepKind>
inline float gainGlide(const synthEngine* e, OnePoleState* smoother) {
  return e->gain.template glide<GainStepKind>(smoother);
}
inline float gainApply(float g, float x) {
  float y;
  Korvane::Gain<1>::apply(g, &x, &y);
  return y;
}
inline void meterStep(const synthEngine* e, PpmState* s, float x) { e->ppm.step(s, x); }
inline OnePoleState gainSmootherState(const synthEngine* e) { return e->gain.coeffs.smootherState; }
inline void meterUpdateLevel(synthEngine* e) { Korvane::PPM<1>::updateLevel(e->ppm.statePtrs[0]); }
inline float level(const synthEngine* e) { return e->ppm.getLevel(0); }

#else

inline void constructModules(synthEngine* e) {
  samplerInit(&e->samplerCoeffs);
  gainInit(&e->gainCoeffs);
  ppmInit(&e->ppmCoeffs);
}
inline void destroyModules(synthEngine*) {}
inline void setSampleRate(synthEngine* e, float fs) {
  gainSetSampleRate(&e->gainCoeffs, fs);
  ppmSetSampleRate(&e->ppmCoeffs, fs);
}
inline void resetSampler(synthEngine* e) { samplerResetState(&e->samplerState); }
inline void resetMeterState(synthEngine* e) { ppmResetState(&e->ppmState); }
inline void resetModules(synthEngine* e) {
  samplerResetState(&e->samplerState);
  gainResetCoeffs(&e->gainCoeffs);
  ppmResetCoeffs(&e->ppmCoeffs);
  ppmResetState(&e->ppmState);
}
inline void setGainTarget(synthEngine* e, float g) { gainSetTarget(&e->gainCoeffs, g); }
inline void setRate(synthEngine* e, float rate) { samplerSetRate(&e->samplerCoeffs, rate); }
inline void refreshGainAndMeter(synthEngine* e) {
  gainRefreshCoeffs(&e->gainCoeffs);
  ppmRefreshCoeffs(&e->ppmCoeffs);
}
inline const OnePoleCoeffs* gainSmoother(const synthEngine* e) { return &e->gainCoeffs.smootherCoeffs; }
inline BlockState loadBlockState(const synthEngine* e) {
  return BlockState{e->samplerState, e->gainCoeffs.smootherState, e->ppmState};
}
inline void storeBlockState(synthEngine* e, const BlockState& b) {
  e->samplerState = b.sampler;
  e->gainCoeffs.smootherState = b.gain;
  e->ppmState = b.meter;
}
inline float samplerStep(const synthEngine* e, SamplerState* s) {
  return ::samplerStep(&e->samplerCoeffs, s, e->sampleData, (size_t)e->sampleLength);
}
inline bool samplerStepFour(const synthEngine* e, SamplerState* s, float* y) {
  return ::samplerStepFour(&e->samplerCoeffs, s, e->sampleData, (size_t)e->sampleLength, y);
}
template <typename GainStepKind>
inline float gainStep(const synthEngine* e, OnePoleState* smoother, float x) {
  return ::gainStep<GainStepKind>(&e->gainCoeffs, smoother, x);
}
template <typename GainStepKind>
inline float gainGlide(const synthEngine* e, OnePoleState* smoother) {
  return ::gainGlide<GainStepKind>(&e->gainCoeffs, smoother);
}
inline float gainApply(float g, float x) { return ::gainApply(g, x); }
inline void meterStep(const synthEngine* e, PpmState* s, float x) { ppmStep(&e->ppmCoeffs, s, x); }
inline OnePoleState gainSmootherState(const synthEngine* e) { return e->gainCoeffs.smootherState; }
inline void meterUpdateLevel(synthEngine* e) { ppmUpdateLevel(&e->ppmState); }
inline float level(const synthEngine* e) { return ppmGetLevel(&e->ppmState); }

#endif

// ---- The block loop (the same source for both flavours): sampler, gain and
// meter sample by sample, so that their three serial chains (position,
// smoothed gain, envelope) run side by side instead of one after another.

// The gain and the meter on one sample the voice made; returns the output.
// *settled tells whether the gain's step returned its input bit for bit.
template <typename GainStepKind>
inline float gainAndMeterStep(const synthEngine* e, BlockState* b, float voice, bool* settled) {
  const uint32_t before = fastBitsOf(b->gain.prevOut);
  const float out = gainStep<GainStepKind>(e, &b->gain, voice);
  *settled = fastBitsOf(b->gain.prevOut) == before;
  meterStep(e, &b->meter, out);
  return out;
}

// Whether the gain is settled for the whole block: a step returns the
// smoothed gain bit for bit. Within a block the step depends on the smoothed
// gain alone (target and coefficients hold still), so then every step of the
// block would, and OnePoleHold gives the same bits from the first sample on.
template <typename GainStepKind>
inline bool gainSettled(const synthEngine* e) {
  OnePoleState probe = gainSmootherState(e);
  const uint32_t before = fastBitsOf(probe.prevOut);
  gainStep<GainStepKind>(e, &probe, 0.0f);
  return fastBitsOf(probe.prevOut) == before;
}

// Four smoothing steps into g[0 .. 3]; returns whether the last returned
// its input bit for bit (the gain settled there at the latest).
template <typename GainStepKind>
inline bool glideFour(const synthEngine* e, OnePoleState* smoother, float* g) {
  for (size_t j = 0; j < 3; ++j) g[j] = gainGlide<GainStepKind>(e, smoother);
  const uint32_t before = fastBitsOf(smoother->prevOut);
  g[3] = gainGlide<GainStepKind>(e, smoother);
  return fastBitsOf(g[3]) == before;
}

// The interior of a note, y[i ...) in steps of four while the sampler's
// vector path applies; returns where it stopped (i when it cannot start).
// With StopWhenSettled it also stops after a step whose last sample found
// the gain settled (*settled). Software-pipelined: each step takes the four
// voice samples and the four gains the step before made through the
// product and the meter, then makes the next four of each, so that the
// sampler's work and the gain's recursion run beside the meter's recursion
// instead of ahead of it (the meter waits for no gain); the meter comes
// first in the step, so that where they wait for the same unit the older
// work goes first. The same bits as one step at a time.
template <typename GainStepKind, bool StopWhenSettled>
inline size_t renderInterior(const synthEngine* __restrict e, BlockState* state, float* __restrict y, size_t i, size_t n,
                             bool* settled) {
  BlockState b = *state;
  if (n - i < 4 || !samplerStepFour(e, &b.sampler, y + i)) return i;
  float g[4];
  bool last = glideFour<GainStepKind>(e, &b.gain, g);
  bool more;
  do {
    for (size_t j = 0; j < 4; ++j) {
      const float out = gainApply(g[j], y[i + j]);
      y[i + j] = out;
      meterStep(e, &b.meter, out);
    }
    i += 4;
    *settled = last;
    if (StopWhenSettled && last) break;
    more = n - i >= 4 && samplerStepFour(e, &b.sampler, y + i);
    if (more) last = glideFour<GainStepKind>(e, &b.gain, g);
  } while (more);
  *state = b;
  return i;
}

// The interior at a settled gain (the analysis reads it by this name).
inline size_t renderInteriorHeld(const synthEngine* __restrict e, BlockState* state, float* __restrict y, size_t i, size_t n) {
  bool settled;
  return renderInterior<OnePoleHold, false>(e, state, y, i, n, &settled);
}

// y[i .. n): the voice (the sampler while `playing`, otherwise silence)
// through the gain and the meter, the gain stepping with GainStepKind.
// Returns n; with StopWhenSettled, it may stop early, after a sample at
// which the gain settled (from there OnePoleHold gives the same bits, without
// the gain's serial recursion, as in gainProcess). The states live in locals
// for the loop, and y never overlaps the engine record (__restrict), so
// neither states nor coefficients go through memory from sample to sample;
// out of line, so that they keep the registers to themselves.
template <typename GainStepKind, bool StopWhenSettled>
KV_ENGINE_NOINLINE inline size_t renderRun(synthEngine* __restrict e, bool playing, float* __restrict y, size_t i, size_t n) {
  BlockState b = loadBlockState(e);
  bool settled = false;
  while (i < n) {
    // Most of a note is interior, where the sampler makes four at a time.
    if (playing) {
      const size_t at = renderInterior<GainStepKind, StopWhenSettled>(e, &b, y, i, n, &settled);
      if (at != i) {
        i = at;
        if (StopWhenSettled && settled) break;
        continue;
      }
    }
    const float voice = playing ? samplerStep(e, &b.sampler) : 0.0f;
    y[i] = gainAndMeterStep<GainStepKind>(e, &b, voice, &settled);
    ++i;
    if (StopWhenSettled && settled) break;
  }
  storeBlockState(e, b);
  return i;
}

// n samples into y, then the meter's level; coefficients already refreshed.
template <typename GainStepKind>
inline void render(synthEngine* e, bool playing, float* y, size_t n) {
  const size_t settledAt = gainSettled<GainStepKind>(e) ? 0 : renderRun<GainStepKind, true>(e, playing, y, 0, n);
  if (settledAt < n) renderRun<OnePoleHold, false>(e, playing, y, settledAt, n);
  if (n != 0) meterUpdateLevel(e);
}

// The sampler's rate for the held note: (masterTune / 440) *
// 2^((note - 69) / 12), worked out only when the note or the tune differs
// from the last time. [audio thread, active]
inline void updateRate(synthEngine* e) {
  const uint32_t tuneBits = fastBitsOf(e->masterTune);
  if (e->note == e->rateNote && tuneBits == e->rateTuneBits) return;
  const float k = (float)(e->note - 69);
  setRate(e, (e->masterTune * 0.0022727272f) * fastPow2(k * 0.083333336f));  // 1/440, 1/12
  e->rateNote = e->note;
  e->rateTuneBits = tuneBits;
}

}  // namespace engine_detail

// ---- Operations (the same source for both flavours).

// Initialises the modules (class flavour: constructs them in place). The
// input parameters get no product default here (the caller sets each one):
// until then the gain stage keeps its own start, unity gain, and masterTune
// is 440 Hz, the pitch at which note 69 plays the sample at its recorded
// speed; the sampler rate is 1. Also leaves the activation fields defined
// until the first activation: no note, no sample, rate 0 Hz, meter level
// -600 dB. The record must not be copied or moved afterwards.
// [setup thread, inactive]
inline void engineInit(synthEngine* e) {
  engine_detail::constructModules(e);
  e->masterTune = 440.0f;
  e->currentSampleRate = 0.0f;
  e->sampleData = nullptr;
  e->sampleLength = 0;
  e->note = engineNoNote;
  e->rateNote = engineNoNote;
  e->rateTuneBits = 0;
  engine_detail::resetSampler(e);
  engine_detail::resetMeterState(e);
}

// Pairs with engineInit; releases nothing (the engine owns no memory).
// [setup thread, inactive]
inline void engineFini(synthEngine* e) { engine_detail::destroyModules(e); }

// Passes fs (Hz) to the gain stage and the meter, stores it and fixes
// sampleLength (engineTestToneLength: 480000 at 48 kHz, 0 at 0 Hz and for a
// negative or NaN rate). Takes effect with engineReset. [setup thread, inactive]
inline void engineSetSampleRate(synthEngine* e, float fs) {
  engine_detail::setSampleRate(e, fs);
  e->currentSampleRate = fs;
  e->sampleLength = engineTestToneLength(fs);
}

// Bytes the test sample needs: sampleLength * 4. UINT64_MAX (which no
// allocator satisfies) when that product would not fit in 64 bits.
// [setup thread, inactive]
inline uint64_t engineMemReq(const synthEngine* e) {
  if (e->sampleLength > UINT64_MAX / sizeof(float)) return UINT64_MAX;
  return e->sampleLength * sizeof(float);
}

// Hands over the caller-owned block of at least engineMemReq bytes, aligned
// for float; it must stay valid until the next activation. [setup thread, inactive]
inline void engineMemSet(synthEngine* e, void* block) { e->sampleData = static_cast<float*>(block); }

// Builds the test sample into the block, resets the sampler (position 0),
// the gain stage (smoothed gain = target, no fade-in) and the meter (level
// -600 dB), and forgets the held note. [setup thread, inactive]
inline void engineReset(synthEngine* e) {
  engineBuildTestTone(e->sampleData, e->sampleLength, e->currentSampleRate);
  engine_detail::resetModules(e);
  e->note = engineNoNote;
}

// Applies an input parameter, plain value v (already mapped and clamped by
// the caller): Volume sets the gain target (v * 0.01)^3, glided to over
// 0.05 s; Master tune takes effect at the next engineProcess. Other indices
// do nothing. [audio thread between blocks, or setup thread]
inline void engineSetParameter(synthEngine* e, uint64_t index, float v) {
  if (index == engineParamVolume) {
    // Plain products: no Volume's cube rounds up to 2^-126 under flush-to-zero
    // (the only ones near it, about 2.273e-11 %, miss by more than 2^-151), so
    // the target is the same on every processor.
    const float c = v * 0.01f;  // 0x3c23d70a
    engine_detail::setGainTarget(e, (c * c) * c);
  } else if (index == engineParamMasterTune) {
    e->masterTune = v;
  }
}

// Reads an output parameter: for engineParamLevel the meter's level in dB,
// unclamped (-600 after engineInit or a reset, otherwise the level after
// the last metered sample). Any other index reads 0.0. [audio thread]
inline float engineGetParameter(const synthEngine* e, uint64_t index) {
  if (index == engineParamLevel) return engine_detail::level(e);
  return 0.0f;
}

// Applies one 3-byte MIDI channel message (status, note, velocity) from any
// channel: a note on with nonzero velocity makes data[1] the held note; a
// note off, or a note on with velocity 0, for the held note releases it;
// anything else changes nothing. [audio thread, or setup thread]
inline void engineMidiMessage(synthEngine* e, const uint8_t* data) {
  const uint8_t status = data[0] & 0xF0u;
  if (status == 0x90u && data[2] != 0) {
    e->note = data[1];
  } else if (status == 0x90u || status == 0x80u) {
    if (e->note == (int32_t)data[1]) e->note = engineNoNote;
  }
}

// Renders n samples into outputs[0]: with a note held, the sampler plays the
// test sample at (masterTune / 440) * 2^((note - 69) / 12) (taken at the
// block's start, worked out again only when the note or the tune changed;
// never rewinding); with none, it is rewound and the voice is silent.
// Each sample goes through the gain stage into the output and the meter.
// Real-time safe: no allocation, lock or system call. [audio thread, active]
inline void engineProcess(synthEngine* e, float* const* outputs, uint64_t n) {
  float* const y = outputs[0];
  const size_t count = (size_t)n;
  const bool playing = e->note >= 0;
  if (playing) {
    engine_detail::updateRate(e);
  } else {
    engine_detail::resetSampler(e);
  }
  engine_detail::refreshGainAndMeter(e);
  onePoleWithStep(engine_detail::gainSmoother(e),
                  [&](auto kind) { engine_detail::render<decltype(kind)>(e, playing, y, count); });
}

}  // inline namespace KV_ENGINE_FLAVOUR_NS
