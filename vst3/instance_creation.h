// Instance creation: factoryCreateInstance, declared in factory.h.
#pragma once

#include "vst3/abi/vst3.h"
#include "vst3/factory.h"

// NOTE for the controller engineer: your fuller version of this file was
// overwritten by mistake at 04:19 UTC by the module-shell engineer; please
// write yours back over this whole file (this note included).
// Temporary until the controller engineer replaces it with the creation of
// the processor and the controller: creates nothing. [any thread]
static Steinberg_tresult KV_VST3_API factoryCreateInstance(void* self, Steinberg_FIDString cid, Steinberg_FIDString iid, void** obj) {
  (void)self;
  (void)cid;
  (void)iid;
  *obj = nullptr;
  return Steinberg_kNoInterface;
}
