// A stand-in for the synth engine, for testing the processor component on
// its own: it implements the operations of engine/engine_ops.h, records every
// call in order, asks for the memory a test sets, writes a marker value when
// it renders and reports the level a test sets.
//
// The processor unit tests build the shell with
// KV_ENGINE_IMPLEMENTATION="engine_double.h" (vst3/processor_record.h).
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/engine_ops.h"
#include "vst3/denormals.h"

struct engineCall {
  enum Kind : uint8_t { init, fini, setSampleRate, memReq, memSet, reset, setParameter, midi, process } kind;
  uint64_t index;    // setParameter: parameter index; process: sample count
  float value;       // setParameter: value; setSampleRate: rate
  uint8_t bytes[3];  // midi
  float* out0;       // process: outputs[0]
  void* mem;         // memSet: block
};

#define KV_ENGINE_DOUBLE_LOG 512
#define KV_ENGINE_DOUBLE_MARK 0.25f  // what engineProcess writes into every sample

inline namespace KV_ENGINE_FLAVOUR_NS {

struct synthEngine {
  engineCall log[KV_ENGINE_DOUBLE_LOG];
  uint32_t calls;   // number of calls made (the log keeps the first KV_ENGINE_DOUBLE_LOG)
  float params[2];  // last value given per input parameter (0 until given)
  float sampleRate;
  uint64_t memBytes;   // what engineMemReq answers; engineSetSampleRate sets rate × 40
  bool memBytesFixed;  // when set, engineSetSampleRate leaves memBytes alone
  void* mem;
  float level;  // what engineGetParameter(2) answers
  uint64_t samplesRendered;
  uint32_t controlAtProcess;  // floating-point control register seen by the last engineProcess
  uint8_t* clearAtProcess;    // when set, engineProcess clears this byte (a flag another thread lets go of)
};

inline void engineRecord(synthEngine* e, const engineCall& c) {
  if (e->calls < KV_ENGINE_DOUBLE_LOG) e->log[e->calls] = c;
  ++e->calls;
}

inline void engineInit(synthEngine* e) {
  memset(e, 0, sizeof *e);
  e->level = -600.0f;
  engineRecord(e, {engineCall::init, 0, 0.0f, {0, 0, 0}, nullptr, nullptr});
}
inline void engineFini(synthEngine* e) { engineRecord(e, {engineCall::fini, 0, 0.0f, {0, 0, 0}, nullptr, nullptr}); }
inline void engineSetSampleRate(synthEngine* e, float fs) {
  e->sampleRate = fs;
  if (!e->memBytesFixed) e->memBytes = static_cast<uint64_t>(fs) * 40u;
  engineRecord(e, {engineCall::setSampleRate, 0, fs, {0, 0, 0}, nullptr, nullptr});
}
inline uint64_t engineMemReq(const synthEngine* e) { return e->memBytes; }
inline void engineMemSet(synthEngine* e, void* mem) {
  e->mem = mem;
  engineRecord(e, {engineCall::memSet, 0, 0.0f, {0, 0, 0}, nullptr, mem});
}
inline void engineReset(synthEngine* e) {
  if (e->mem && e->memBytes) memset(e->mem, 0x5a, static_cast<size_t>(e->memBytes));  // touches the whole block
  e->level = -600.0f;
  engineRecord(e, {engineCall::reset, 0, 0.0f, {0, 0, 0}, nullptr, nullptr});
}
inline void engineSetParameter(synthEngine* e, uint64_t index, float v) {
  if (index < 2) e->params[index] = v;
  engineRecord(e, {engineCall::setParameter, index, v, {0, 0, 0}, nullptr, nullptr});
}
inline float engineGetParameter(const synthEngine* e, uint64_t index) { return index == 2 ? e->level : 0.0f; }
inline void engineMidiMessage(synthEngine* e, const uint8_t* data) {
  engineRecord(e, {engineCall::midi, 0, 0.0f, {data[0], data[1], data[2]}, nullptr, nullptr});
}
inline void engineProcess(synthEngine* e, float* const* outputs, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) outputs[0][i] = KV_ENGINE_DOUBLE_MARK;
  e->samplesRendered += n;
  e->controlAtProcess = fpControlGet();
  if (e->clearAtProcess) *e->clearAtProcess = 0;
  engineRecord(e, {engineCall::process, n, 0.0f, {0, 0, 0}, outputs[0], nullptr});
}

}  // inline namespace KV_ENGINE_FLAVOUR_NS
