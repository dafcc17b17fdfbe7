// The processor component's record: three interface-table pointers, the
// shared reference count, the embedded synth engine and the fields the
// host's calls maintain around it; and the defaults that creation and
// initialize both give it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "vst3/sync_flag.h"

// The engine behind the processor: the operations of engine/engine_ops.h as
// the instrument implements them, or as the header named by
// KV_ENGINE_IMPLEMENTATION implements them (the processor's unit tests name
// their recording double there).
#if defined(KV_ENGINE_IMPLEMENTATION)
#include KV_ENGINE_IMPLEMENTATION
#else
#include "engine/synth_engine.h"
#endif

// Number of output channel pointers the processor hands to the engine: the
// total channel count of the declared output buses (one mono bus).
#define KV_PROCESSOR_OUTPUT_CHANNELS 1

struct pluginInstance {
  // Interface pointers are the addresses of these three fields; the first is
  // also the object's identity.
  const Steinberg_Vst_IComponentVtbl* vtblIComponent;
  const Steinberg_Vst_IAudioProcessorVtbl* vtblIAudioProcessor;
  const Steinberg_Vst_IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
  Steinberg_uint32 refCount;        // shared by the three interfaces; plain, not atomic
  Steinberg_FUnknown* hostContext;  // non-null: initialized; stored only, never called, no reference held
  synthEngine engine;
  float sampleRate;  // Hz, from the last setupProcessing; reaches the engine at setActive(true)
  // Parameter hand-off (param_handoff.h), plain values in parameterInData slots.
  float paramValues[parameterInCount];      // latest values from the host; processing thread only
  float paramValuesSync[parameterInCount];  // values agreed with the state calls; guarded by syncLock
  uint8_t syncLock;  // spin flag, 0 clear, 1 held; taken by an atomic exchange, released by a release store
  bool synced;       // the engine holds paramValuesSync; written under syncLock, through syncHintGet/Set only
  bool stateLoaded;  // setState brought values the engine has not taken; guarded by syncLock
  float levelSent;   // last Level the host took (its addPoint succeeded), dB
  float* outputs[KV_PROCESSOR_OUTPUT_CHANNELS];  // channel pointers of the current block, for the engine
  bool active;                                   // the last setActive(true) succeeded with both buses active: process renders
  Steinberg_TBool outputBusActive;               // last activateBus state of the audio output bus (any nonzero is true)
  Steinberg_TBool midiBusActive;                 // last activateBus state of the event input bus
  void* sampleMem;                               // the engine's test-sample block, owned; null when absent
  Steinberg_IBStream* stateStream;               // stream of the getState in progress; not owned
};

static_assert(offsetof(pluginInstance, vtblIComponent) == 0, "the IComponent pointer is the record's address");
static_assert(offsetof(pluginInstance, vtblIAudioProcessor) == sizeof(void*), "interface pointers follow each other");
static_assert(offsetof(pluginInstance, vtblIProcessContextRequirements) == 2 * sizeof(void*),
              "interface pointers follow each other");

// Puts everything but the identity, the count, the context and the sample
// block at its default: a fresh engine given every input parameter's
// default, the hand-off values at those defaults and agreed, the flag clear,
// Level at its default, no sample rate, both buses and activity off. Creation
// and initialize both run it. [setup thread, inactive]
static inline void pluginSetDefaults(pluginInstance* p) {
  engineInit(&p->engine);
  for (size_t slot = 0; slot < parameterInCount; ++slot) {
    const float value = static_cast<float>(parameterInData[slot].defaultValue);
    p->paramValues[slot] = value;
    p->paramValuesSync[slot] = value;
    engineSetParameter(&p->engine, parameterInData[slot].engineIndex, value);
  }
  syncFlagRelease(&p->syncLock);
  syncHintSet(&p->synced, true);
  p->stateLoaded = false;
  p->levelSent = static_cast<float>(parameterOutData[0].defaultValue);
  p->sampleRate = 0.0f;
  p->active = false;
  p->outputBusActive = 0;
  p->midiBusActive = 0;
}
