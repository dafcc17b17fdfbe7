// Instance creation: factoryCreateInstance, slot 6 (createInstance) of the
// factory's table (factory.h). Makes a fresh processor component
// (pluginCreate) or edit controller (controllerCreate) by class ID; the
// factory keeps no pointer to either and does not connect them.
#pragma once

#include "abi/vst3.h"
#include "descriptor/identity.h"
#include "vst3/record.h"
#include "vst3/controller.h"
#include "vst3/processor.h"

// createInstance(cid, iid, obj): a new object of class cid, reached through
// *obj, carrying the one reference the caller owns.
// - processor class ID with FUnknown, IPluginBase or IComponent: *obj is the
//   record's IComponent pointer (its address), kResultOk;
// - controller class ID with FUnknown, IPluginBase or IEditController: *obj is
//   the record's IEditController pointer (its address), kResultOk;
// - a known class ID with any other interface ID: *obj null, kNoInterface;
// - out of memory: *obj null, kOutOfMemory;
// - any other class ID (the other flavour's included): *obj null, kNoInterface;
// - a null obj: kInvalidArgument; a null cid or iid: *obj null, kInvalidArgument.
// Every failure with an out-pointer stores null in it, so a host that reads
// *obj without looking at the result finds no object rather than its own
// garbage. [any thread] Allocates; touches no shared state.
static Steinberg_tresult KV_VST3_API factoryCreateInstance(void* self, Steinberg_FIDString cid, Steinberg_FIDString iid,
                                                           void** obj) {
  (void)self;
  if (const Steinberg_tresult r = interfaceRequestCheck(cid != nullptr && iid != nullptr, obj); r != Steinberg_kResultOk)
    return r;
  *obj = nullptr;
  const bool baseInterface = uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_IPluginBase_iid);
  if (uidEquals(cid, dataPluginCID)) {
    if (!baseInterface && !uidEquals(iid, Steinberg_Vst_IComponent_iid)) return Steinberg_kNoInterface;
    pluginInstance* p = pluginCreate();
    if (p == nullptr) return Steinberg_kOutOfMemory;
    *obj = &p->vtblIComponent;
    return Steinberg_kResultOk;
  }
  if (uidEquals(cid, dataControllerCID)) {
    if (!baseInterface && !uidEquals(iid, Steinberg_Vst_IEditController_iid)) return Steinberg_kNoInterface;
    controllerInstance* c = controllerCreate();
    if (c == nullptr) return Steinberg_kOutOfMemory;
    *obj = &c->vtblIEditController;
    return Steinberg_kResultOk;
  }
  return Steinberg_kNoInterface;
}
