// Test helpers for the synth engine: float bits, a heap-held engine record
// driven through the processor's calling order, and probes into the module
// fields that differ between the flavours (KV_FLAVOUR_CLASS of this TU).
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "engine/synth_engine.h"
#include "support/engine_defaults.h"

#include "support/bits.h"

// Fields of the DSP modules, reached the way each flavour holds them.
inline float probeSamplerRate(const synthEngine* e) {
#if KV_FLAVOUR_CLASS
  return e->sampler.coeffs.rate;
#else
  return e->samplerCoeffs.rate;
#endif
}
inline const SamplerState* probeSamplerState(const synthEngine* e) {
#if KV_FLAVOUR_CLASS
  return &e->sampler.states[0];
#else
  return &e->samplerState;
#endif
}
inline const GainCoeffs* probeGain(const synthEngine* e) {
#if KV_FLAVOUR_CLASS
  return &e->gain.coeffs;
#else
  return &e->gainCoeffs;
#endif
}
inline const PpmState* probeMeter(const synthEngine* e) {
#if KV_FLAVOUR_CLASS
  return &e->ppm.states[0];
#else
  return &e->ppmState;
#endif
}

// One engine embedded in a malloc'ed block, as the processor holds it and
// started as the processor starts it (the product defaults), with the
// test-sample block it owns. Copying is not allowed (the class flavour
// points into itself).
class EngineHolder {
 public:
  EngineHolder() {
    e_ = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
    engineInit(e_);
    engineSetProductDefaults(e_);
  }
  ~EngineHolder() {
    engineFini(e_);
    free(block_);
    free(e_);
  }
  EngineHolder(const EngineHolder&) = delete;
  EngineHolder& operator=(const EngineHolder&) = delete;

  synthEngine* get() { return e_; }
  synthEngine* operator->() { return e_; }

  // The activation sequence; false (and no reset) if the block is refused.
  bool activate(float fs) {
    engineSetSampleRate(e_, fs);
    const uint64_t bytes = engineMemReq(e_);
    free(block_);
    block_ = nullptr;
    if (bytes != 0) {
      if (bytes > (uint64_t)1 << 32) return false;  // never hand a test allocator absurd sizes
      block_ = malloc((size_t)bytes);
      if (!block_) return false;
      engineMemSet(e_, block_);
    }
    engineReset(e_);
    return true;
  }

  void midi(uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t msg[3] = {status, data1, data2};
    engineMidiMessage(e_, msg);
  }
  void noteOn(uint8_t note, uint8_t velocity = 100) { midi(0x90, note, velocity); }
  void noteOff(uint8_t note) { midi(0x80, note, 64); }

  // Renders n samples into a fresh buffer (prefilled with a marker so that
  // unwritten samples show).
  std::vector<float> render(size_t n) {
    std::vector<float> out(n + 1, floatOfBits(0x7fc0dead));
    float* channels[1] = {out.data()};
    engineProcess(e_, channels, n);
    if (bitsOf(out[n]) != 0x7fc0deadu) ADD_FAILURE() << "engineProcess wrote past sample " << n;
    out.pop_back();
    return out;
  }

  float level() const { return engineGetParameter(e_, engineParamLevel); }

 private:
  synthEngine* e_ = nullptr;
  void* block_ = nullptr;
};
