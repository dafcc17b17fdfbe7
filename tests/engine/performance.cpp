// The scripted performance, for the flavour this file is compiled with
// (KV_FLAVOUR_CLASS); KV_PERFORMANCE_DRIVER names its driver function.
//
// Blocks are rendered the way the processor renders them: flush-to-zero and
// denormals-are-zero on during engineProcess, off while activating.
#include <stdlib.h>

#include "engine/synth_engine.h"
#include "performance.h"
#include "support/engine_defaults.h"
#include "vst3/denormals.h"

#if !defined(KV_PERFORMANCE_DRIVER)
#error "KV_PERFORMANCE_DRIVER must name the driver function"
#endif

namespace {

// Small deterministic generator (xorshift64*), the same in every build.
struct Script {
  uint64_t s;
  uint32_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return (uint32_t)((s * 2685821657736338717ull) >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
  float unit() { return (float)(next() >> 8) * (1.0f / 16777216.0f); }
};

size_t blockSize(Script* r) {
  const uint32_t kind = r->below(20);
  if (kind == 0) return 0;
  if (kind < 9) return 1 + r->below(64);
  if (kind < 17) return (size_t)32 << r->below(6);  // 32 ... 1024
  return 1 + r->below(4096);
}

void between(synthEngine* e, Script* r, int32_t* lastOn) {
  const uint32_t what = r->below(100);
  uint8_t msg[3] = {0, 0, 0};
  if (what < 18) {  // note on
    msg[0] = (uint8_t)(0x90 | r->below(16));
    msg[1] = (uint8_t)r->below(128);
    msg[2] = (uint8_t)(1 + r->below(127));
    *lastOn = msg[1];
    engineMidiMessage(e, msg);
  } else if (what < 30) {  // release, mostly of the last note pressed
    msg[0] = (uint8_t)((r->below(2) ? 0x80 : 0x90) | r->below(16));
    msg[1] = (uint8_t)(r->below(4) ? *lastOn : (int32_t)r->below(128));
    msg[2] = (uint8_t)(msg[0] >= 0x90 ? 0 : r->below(128));
    engineMidiMessage(e, msg);
  } else if (what < 34) {  // anything else a host might pass on
    msg[0] = (uint8_t)r->below(256);
    msg[1] = (uint8_t)r->below(256);
    msg[2] = (uint8_t)r->below(256);
    engineMidiMessage(e, msg);
  } else if (what < 42) {
    engineSetParameter(e, engineParamVolume, r->below(8) ? r->unit() * 100.0f : (float)(r->below(2) * 100));
  } else if (what < 46) {
    engineSetParameter(e, engineParamMasterTune, 415.304697579945f + r->unit() * 50.85906393814492f);
  }
}

}  // namespace

void KV_PERFORMANCE_DRIVER(PerformanceRender* out) {
  synthEngine* e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
  engineInit(e);
  engineSetProductDefaults(e);
  Script r{0x9e3779b97f4a7c15ull};
  int32_t lastOn = 60;
  void* block = nullptr;
  std::vector<float> y;
  // Rate, seconds to render; some activations run the sample out with a
  // note held, and 0 Hz renders with no sample at all.
  const struct {
    float fs;
    float seconds;
  } acts[] = {{48000.0f, 14.0f}, {44100.0f, 8.0f}, {96000.0f, 4.0f}, {22050.5f, 6.0f},
              {0.0f, 0.2f},      {8000.0f, 12.0f}, {192000.0f, 1.0f}};
  for (const auto& act : acts) {
    engineSetSampleRate(e, act.fs);
    const uint64_t bytes = engineMemReq(e);
    free(block);
    block = nullptr;
    if (bytes != 0 && bytes < ((uint64_t)1 << 32)) {
      block = malloc((size_t)bytes);
      engineMemSet(e, block);
    }
    engineReset(e);
    const double total = (double)act.seconds * (act.fs > 0.0f ? (double)act.fs : 48000.0);
    double done = 0.0;
    while (done < total) {
      const uint32_t events = r.below(3);
      for (uint32_t k = 0; k < events; ++k) between(e, &r, &lastOn);
      const size_t n = blockSize(&r);
      y.assign(n + 1, 0.0f);
      float* channels[1] = {y.data()};
      const uint32_t saved = denormalsOn();
      engineProcess(e, channels, n);
      denormalsRestore(saved);
      out->audio.insert(out->audio.end(), y.begin(), y.begin() + (ptrdiff_t)n);
      out->levels.push_back(engineGetParameter(e, engineParamLevel));
      ++out->blocks;
      done += (double)n;
      if (r.below(4) == 0) between(e, &r, &lastOn);  // after-pass changes
    }
  }
  engineFini(e);
  free(block);
  free(e);
}
