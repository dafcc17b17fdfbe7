// Instance creation: factoryCreateInstance, slot 6 (createInstance) of the
// factory's table, declared in factory.h. Makes a fresh processor component or
// edit controller by class ID; the factory keeps no pointer to either and does
// not connect them.
#pragma once

#include <stdlib.h>
#include <string.h>

#include "descriptor/descriptor.h"
#include "abi/vst3.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/processor.h"

static bool instanceIdIs(Steinberg_FIDString id, const Steinberg_TUID expected) { return memcmp(id, expected, 16) == 0; }

// A new processor record with one reference, not initialized, or null when
// memory runs out. The record is zeroed first, so a host that calls into it
// before initialize meets null pointers and cleared flags rather than
// uninitialised memory; initialize sets every field that matters. The state
// values already hold the defaults, so a getState before initialize saves a
// valid state rather than a Master tune of 0 Hz.
// [any thread] Allocates.
static pluginInstance* pluginCreate() {
  pluginInstance* p = static_cast<pluginInstance*>(malloc(sizeof(pluginInstance)));
  if (p == nullptr) return nullptr;
  memset(static_cast<void*>(p), 0, sizeof *p);  // plain memory: no constructor runs on the record
  engineInit(&p->engine);  // a working engine for a host that activates before initialize
  for (int i = 0; i < 2; ++i) {
    p->paramValues[i] = static_cast<float>(parameterInData[i].defaultValue);
    p->paramValuesSync[i] = static_cast<float>(parameterInData[i].defaultValue);
  }
  p->synced = true;
  p->vtblIComponent = &pluginVtblIComponent;
  p->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
  p->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
  p->refCount = 1;
  p->hostContext = nullptr;
  return p;
}

// createInstance(cid, iid, obj): a new object of class cid, reached through
// *obj, carrying the one reference the caller owns.
// - processor class ID with FUnknown, IPluginBase or IComponent: *obj is the
//   record's IComponent pointer (its address), kResultOk;
// - controller class ID with FUnknown, IPluginBase or IEditController: *obj is
//   the record's IEditController pointer (its address), kResultOk;
// - a known class ID with any other interface ID: kNoInterface, *obj as it was;
// - out of memory: kOutOfMemory, *obj as it was;
// - any other class ID (the other flavour's included): *obj null, kNoInterface.
// cid, iid and obj must be valid; they are not tested for null.
// [any thread] Allocates; touches no shared state.
static Steinberg_tresult KV_VST3_API factoryCreateInstance(void* self, Steinberg_FIDString cid, Steinberg_FIDString iid,
                                                         void** obj) {
  (void)self;
  const bool baseInterface = instanceIdIs(iid, Steinberg_FUnknown_iid) || instanceIdIs(iid, Steinberg_IPluginBase_iid);
  if (instanceIdIs(cid, dataPluginCID)) {
    if (!baseInterface && !instanceIdIs(iid, Steinberg_Vst_IComponent_iid)) return Steinberg_kNoInterface;
    pluginInstance* p = pluginCreate();
    if (p == nullptr) return Steinberg_kOutOfMemory;
    *obj = &p->vtblIComponent;
    return Steinberg_kResultOk;
  }
  if (instanceIdIs(cid, dataControllerCID)) {
    if (!baseInterface && !instanceIdIs(iid, Steinberg_Vst_IEditController_iid)) return Steinberg_kNoInterface;
    controllerInstance* c = controllerCreate();
    if (c == nullptr) return Steinberg_kOutOfMemory;
    *obj = &c->vtblIEditController;
    return Steinberg_kResultOk;
  }
  *obj = nullptr;
  return Steinberg_kNoInterface;
}
