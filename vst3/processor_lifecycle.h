// The processor component's identity, reference counting, initialization,
// buses, arrangements and activation.
#pragma once

#include <stdlib.h>
#include <string.h>

#include "abi/vst3.h"
#include "descriptor/identity.h"
#include "descriptor/parameters.h"
#include "dsp/fast_math.h"
#include "vst3/param_handoff.h"
#include "vst3/processor_record.h"
#include "vst3/record.h"

// ---- Identity and reference counting ---------------------------------------

// Shared queryInterface: the requested interface pointer and one more
// reference, or null and kNoInterface. A null out-pointer gives
// kInvalidArgument, a null iid kInvalidArgument with null stored. [any thread]
static Steinberg_tresult pluginQueryInterface(pluginInstance* p, const Steinberg_TUID iid, void** obj) {
  if (const Steinberg_tresult r = interfaceRequestCheck(iid != nullptr, obj); r != Steinberg_kResultOk) return r;
  if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_IPluginBase_iid) ||
      uidEquals(iid, Steinberg_Vst_IComponent_iid)) {
    *obj = &p->vtblIComponent;
  } else if (uidEquals(iid, Steinberg_Vst_IAudioProcessor_iid)) {
    *obj = &p->vtblIAudioProcessor;
  } else if (uidEquals(iid, Steinberg_Vst_IProcessContextRequirements_iid)) {
    *obj = &p->vtblIProcessContextRequirements;
  } else {
    *obj = nullptr;
    return Steinberg_kNoInterface;
  }
  ++p->refCount;
  return Steinberg_kResultOk;
}

// Adds a reference; returns the new count. [any thread, not concurrently]
static Steinberg_uint32 pluginAddRef(pluginInstance* p) { return ++p->refCount; }

// Drops a reference; at 0 frees the record (and a sample block the host left
// allocated by never deactivating or terminating). [any thread, not concurrently]
static Steinberg_uint32 pluginRelease(pluginInstance* p) {
  const Steinberg_uint32 count = --p->refCount;
  if (count == 0) {
    free(p->sampleMem);
    free(p);
  }
  return count;
}

// queryInterface, addRef and release through each of the three interfaces:
// the shared routines above on the record recovered from the pointer.
// [any thread]
static Steinberg_tresult KV_VST3_API pluginIComponentQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return pluginQueryInterface(KV_RECORD_OF(pluginInstance, vtblIComponent, self), iid, obj);
}
static Steinberg_uint32 KV_VST3_API pluginIComponentAddRef(void* self) {
  return pluginAddRef(KV_RECORD_OF(pluginInstance, vtblIComponent, self));
}
static Steinberg_uint32 KV_VST3_API pluginIComponentRelease(void* self) {
  return pluginRelease(KV_RECORD_OF(pluginInstance, vtblIComponent, self));
}

static Steinberg_tresult KV_VST3_API pluginIAudioProcessorQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return pluginQueryInterface(KV_RECORD_OF(pluginInstance, vtblIAudioProcessor, self), iid, obj);
}
static Steinberg_uint32 KV_VST3_API pluginIAudioProcessorAddRef(void* self) {
  return pluginAddRef(KV_RECORD_OF(pluginInstance, vtblIAudioProcessor, self));
}
static Steinberg_uint32 KV_VST3_API pluginIAudioProcessorRelease(void* self) {
  return pluginRelease(KV_RECORD_OF(pluginInstance, vtblIAudioProcessor, self));
}

static Steinberg_tresult KV_VST3_API pluginIProcessContextRequirementsQueryInterface(void* self, const Steinberg_TUID iid,
                                                                                     void** obj) {
  return pluginQueryInterface(KV_RECORD_OF(pluginInstance, vtblIProcessContextRequirements, self), iid, obj);
}
static Steinberg_uint32 KV_VST3_API pluginIProcessContextRequirementsAddRef(void* self) {
  return pluginAddRef(KV_RECORD_OF(pluginInstance, vtblIProcessContextRequirements, self));
}
static Steinberg_uint32 KV_VST3_API pluginIProcessContextRequirementsRelease(void* self) {
  return pluginRelease(KV_RECORD_OF(pluginInstance, vtblIProcessContextRequirements, self));
}

static inline pluginInstance* pluginOfComponent(void* self) { return KV_RECORD_OF(pluginInstance, vtblIComponent, self); }
static inline pluginInstance* pluginOfProcessor(void* self) { return KV_RECORD_OF(pluginInstance, vtblIAudioProcessor, self); }

// ---- IPluginBase -----------------------------------------------------------

// Stores the context and sets every field to its default (pluginSetDefaults);
// kResultFalse and no change when already initialized (non-null context). A
// null context is stored too, so the record still counts as not initialized.
// A sample block still held from an activation since an earlier initialize is
// freed first. [setup thread, inactive]
static Steinberg_tresult KV_VST3_API pluginInitialize(void* self, Steinberg_FUnknown* context) {
  pluginInstance* p = pluginOfComponent(self);
  if (p->hostContext) return Steinberg_kResultFalse;
  free(p->sampleMem);
  p->sampleMem = nullptr;
  p->hostContext = context;
  pluginSetDefaults(p);
  return Steinberg_kResultOk;
}

// Forgets the context, frees the sample block, ends activity. kResultOk.
// [setup thread, inactive]
static Steinberg_tresult KV_VST3_API pluginTerminate(void* self) {
  pluginInstance* p = pluginOfComponent(self);
  p->hostContext = nullptr;
  free(p->sampleMem);
  p->sampleMem = nullptr;
  p->active = false;
  engineFini(&p->engine);
  return Steinberg_kResultOk;
}

// ---- IComponent ------------------------------------------------------------

// Copies the edit controller's class ID; kResultFalse for a null destination.
// [any thread]
static Steinberg_tresult KV_VST3_API pluginGetControllerClassId(void* /*self*/, Steinberg_TUID classId) {
  if (!classId) return Steinberg_kResultFalse;
  memcpy(classId, dataControllerCID, sizeof(Steinberg_TUID));
  return Steinberg_kResultOk;
}

// Not supported: kNotImplemented, nothing stored. [setup thread]
static Steinberg_tresult KV_VST3_API pluginSetIoMode(void* /*self*/, Steinberg_Vst_IoMode /*mode*/) {
  return Steinberg_kNotImplemented;
}

static inline bool pluginIsAudioOutput(Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir) {
  return type == Steinberg_Vst_MediaTypes_kAudio && dir == Steinberg_Vst_BusDirections_kOutput;
}
static inline bool pluginIsEventInput(Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir) {
  return type == Steinberg_Vst_MediaTypes_kEvent && dir == Steinberg_Vst_BusDirections_kInput;
}

// 1 for the audio output and the event input, 0 for every other pair. [any thread]
static Steinberg_int32 KV_VST3_API pluginGetBusCount(void* /*self*/, Steinberg_Vst_MediaType type,
                                                     Steinberg_Vst_BusDirection dir) {
  return pluginIsAudioOutput(type, dir) || pluginIsEventInput(type, dir) ? 1 : 0;
}

// Copies the descriptor's record of bus 0 of the audio output or the event
// input; kInvalidArgument (destination untouched) for anything else and for
// a null destination. [any thread]
static Steinberg_tresult KV_VST3_API pluginGetBusInfo(void* /*self*/, Steinberg_Vst_MediaType type,
                                                      Steinberg_Vst_BusDirection dir, Steinberg_int32 index,
                                                      Steinberg_Vst_BusInfo* bus) {
  if (index < 0 || bus == nullptr) return Steinberg_kInvalidArgument;
  if (index == 0 && pluginIsEventInput(type, dir)) {
    memcpy(bus, &busInfoMidiInput, sizeof *bus);
    return Steinberg_kResultOk;
  }
  if (index == 0 && pluginIsAudioOutput(type, dir)) {
    memcpy(bus, &busInfoAudioOutput, sizeof *bus);
    return Steinberg_kResultOk;
  }
  return Steinberg_kInvalidArgument;
}

// Not supported: kNotImplemented, nothing written. [any thread]
static Steinberg_tresult KV_VST3_API pluginGetRoutingInfo(void* /*self*/, Steinberg_Vst_RoutingInfo* /*inInfo*/,
                                                          Steinberg_Vst_RoutingInfo* /*outInfo*/) {
  return Steinberg_kNotImplemented;
}

// Records the state byte of bus 0 of the audio output or the event input; it
// counts at the next setActive(true). kInvalidArgument for anything else.
// [setup thread, inactive]
static Steinberg_tresult KV_VST3_API pluginActivateBus(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir,
                                                       Steinberg_int32 index, Steinberg_TBool state) {
  pluginInstance* p = pluginOfComponent(self);
  if (index != 0) return Steinberg_kInvalidArgument;  // negative indices included
  if (pluginIsAudioOutput(type, dir)) {
    p->outputBusActive = state;
    return Steinberg_kResultOk;
  }
  if (pluginIsEventInput(type, dir)) {
    p->midiBusActive = state;
    return Steinberg_kResultOk;
  }
  return Steinberg_kInvalidArgument;
}

// Frees any held sample block; for true, gives the engine the sample rate and
// a new block of the size it asks for, brings it the parameter values held
// (the sync step, taking the flag as the state calls do), resets it, and
// renders from then on if both buses are active. kResultOk, or kOutOfMemory (then inactive, no block).
// [setup thread, not processing]
static Steinberg_tresult KV_VST3_API pluginSetActive(void* self, Steinberg_TBool state) {
  pluginInstance* p = pluginOfComponent(self);
  free(p->sampleMem);
  p->sampleMem = nullptr;
  if (!state) {
    p->active = false;
    return Steinberg_kResultOk;
  }
  engineSetSampleRate(&p->engine, p->sampleRate);
  const uint64_t bytes = engineMemReq(&p->engine);
  if (bytes != 0) {
    void* block = bytes <= SIZE_MAX ? malloc(static_cast<size_t>(bytes)) : nullptr;
    if (!block) {
      p->active = false;
      return Steinberg_kOutOfMemory;
    }
    p->sampleMem = block;
    engineMemSet(&p->engine, block);
  }
  // A state restored or a parameter changed before activation reaches the
  // engine first, so that the reset starts the smoothed gain at its value
  // instead of gliding there from the old one.
  syncFlagTake(&p->syncLock);
  paramSync(p);
  syncFlagRelease(&p->syncLock);
  engineReset(&p->engine);
  p->active = p->outputBusActive && p->midiBusActive;
  return Steinberg_kResultOk;
}

// ---- IAudioProcessor -------------------------------------------------------

// Accepts only no inputs and one mono output; stores nothing. Negative counts
// kInvalidArgument, other layouts kResultFalse; one output in a null array
// kInvalidArgument. [setup thread, inactive]
static Steinberg_tresult KV_VST3_API pluginSetBusArrangements(void* /*self*/, Steinberg_Vst_SpeakerArrangement* /*inputs*/,
                                                              Steinberg_int32 numIns, Steinberg_Vst_SpeakerArrangement* outputs,
                                                              Steinberg_int32 numOuts) {
  if (numIns < 0 || numOuts < 0) return Steinberg_kInvalidArgument;
  if (numIns != 0) return Steinberg_kResultFalse;
  if (numOuts != 1) return Steinberg_kResultFalse;
  if (outputs == nullptr) return Steinberg_kInvalidArgument;
  if (outputs[0] != dataOutputArrangement) return Steinberg_kResultFalse;
  return Steinberg_kResultOk;
}

// Mono for output bus 0; kInvalidArgument (destination untouched) otherwise,
// and for a null destination. [any thread]
static Steinberg_tresult KV_VST3_API pluginGetBusArrangement(void* /*self*/, Steinberg_Vst_BusDirection dir,
                                                             Steinberg_int32 index, Steinberg_Vst_SpeakerArrangement* arr) {
  if (dir != Steinberg_Vst_BusDirections_kOutput || index != 0 || arr == nullptr) return Steinberg_kInvalidArgument;
  *arr = dataOutputArrangement;
  return Steinberg_kResultOk;
}

// 32-bit samples only: kResultOk for kSample32, kNotImplemented otherwise. [any thread]
static Steinberg_tresult KV_VST3_API pluginCanProcessSampleSize(void* /*self*/, Steinberg_int32 symbolicSampleSize) {
  return symbolicSampleSize == Steinberg_Vst_SymbolicSampleSizes_kSample32 ? Steinberg_kResultOk : Steinberg_kNotImplemented;
}

// No latency: 0 samples. [any thread]
static Steinberg_uint32 KV_VST3_API pluginGetLatencySamples(void* /*self*/) { return 0; }

// Stores the sample rate as float32 for the next setActive(true); the mode
// and the block size are ignored. kResultOk. A setup for any sample size but
// 32-bit is refused with kResultFalse and the stored rate kept: the processor
// renders float32 only. A rate that is NaN, negative or beyond float32
// (infinity included) is refused with kInvalidArgument and the stored rate
// kept: the smoothing and meter coefficients made from it would turn the
// output into NaN (at once, or a few seconds after a change for a negative
// rate). So is a positive rate so small (below about 1.3e-36 Hz) that the
// test tone's phase step 440 / rate overflows: its sample would be NaN.
// 0 is accepted: an empty test sample and silence. A null setup:
// kInvalidArgument, rate kept. [setup thread, inactive]
static Steinberg_tresult KV_VST3_API pluginSetupProcessing(void* self, Steinberg_Vst_ProcessSetup* setup) {
  if (setup == nullptr) return Steinberg_kInvalidArgument;
  if (setup->symbolicSampleSize != Steinberg_Vst_SymbolicSampleSizes_kSample32) return Steinberg_kResultFalse;
  const double rate = setup->sampleRate;
  if (!(rate >= 0.0) || rate > 3.4028234663852886e38) return Steinberg_kInvalidArgument;
  const float fs = fastRoundToFloat(rate);  // the same on every processor, also under a host's flush-to-zero
  if (fs > 0.0f && 440.0f / fs > 3.40282347e38f) return Steinberg_kInvalidArgument;
  pluginOfProcessor(self)->sampleRate = fs;
  return Steinberg_kResultOk;
}

// Not used: kNotImplemented, nothing stored. [setup or audio thread, active]
static Steinberg_tresult KV_VST3_API pluginSetProcessing(void* /*self*/, Steinberg_TBool /*state*/) {
  return Steinberg_kNotImplemented;
}

// No tail: 0 samples. [any thread]
static Steinberg_uint32 KV_VST3_API pluginGetTailSamples(void* /*self*/) { return Steinberg_Vst_kNoTail; }

// ---- IProcessContextRequirements -----------------------------------------

// No process context fields are needed: 0. [any thread]
static Steinberg_uint32 KV_VST3_API pluginGetProcessContextRequirements(void* /*self*/) { return 0; }
