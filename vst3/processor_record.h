// The processor component's record: three interface-table pointers, the
// shared reference count, the embedded synth engine and the fields the
// host's calls maintain around it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/synth_engine.h"
#include "abi/vst3.h"

// Number of output channel pointers the processor hands to the engine: the
// total channel count of the declared output buses (one mono bus).
#define KV_PROCESSOR_OUTPUT_CHANNELS 1

struct pluginInstance {
  // Interface pointers are the addresses of these three fields; the first is
  // also the object's identity.
  const Steinberg_Vst_IComponentVtbl* vtblIComponent;
  const Steinberg_Vst_IAudioProcessorVtbl* vtblIAudioProcessor;
  const Steinberg_Vst_IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
  Steinberg_uint32 refCount;          // shared by the three interfaces; plain, not atomic
  Steinberg_FUnknown* hostContext;    // non-null: initialized; stored only, never called, no reference held
  synthEngine engine;
  float sampleRate;                   // Hz, from the last setupProcessing; reaches the engine at setActive(true)
  // Parameter hand-off (param_handoff.h); slot 0 Volume (%), slot 1 Master tune (Hz).
  float paramValues[2];               // latest values from the host; processing thread only
  float paramValuesSync[2];           // values agreed with the state calls; guarded by syncLock
  uint8_t syncLock;                   // spin flag, 0 clear, 1 held; touched only by atomic exchanges
  bool synced;                        // the engine holds paramValuesSync; guarded by syncLock
  bool stateLoaded;                   // setState brought values the engine has not taken; guarded by syncLock
  float levelSent;                    // last Level reported to the host, dB
  float* outputs[KV_PROCESSOR_OUTPUT_CHANNELS];  // channel pointers of the current block, for the engine
  bool active;                        // the last setActive(true) succeeded with both buses active: process renders
  Steinberg_TBool outputBusActive;    // last activateBus state of the audio output bus (any nonzero is true)
  Steinberg_TBool midiBusActive;      // last activateBus state of the event input bus
  void* sampleMem;                    // the engine's test-sample block, owned; null when absent (also from
                                      // creation: the factory zeroes the record, initialize and release free it)
  Steinberg_IBStream* stateStream;    // stream of the getState in progress; not owned
};

static_assert(offsetof(pluginInstance, vtblIComponent) == 0, "the IComponent pointer is the record's address");
static_assert(offsetof(pluginInstance, vtblIAudioProcessor) == sizeof(void*), "interface pointers follow each other");
static_assert(offsetof(pluginInstance, vtblIProcessContextRequirements) == 2 * sizeof(void*),
              "interface pointers follow each other");
