// The edit controller's record and what its two interfaces share: identity,
// interface lookup and the one reference count.
//
// Everything on the controller is [controller thread] (the thread tags are
// defined in abi/interfaces.h): one host thread at a time, so nothing here is
// locked or atomic.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "vst3/record.h"

// Pseudo-parameters: the parameterInfo entries after the real ones, held
// normalized in table order.
inline constexpr size_t controllerPseudoParamCount = parameterCount - parameterRealCount;

struct controllerInstance {
  const Steinberg_Vst_IEditControllerVtbl* vtblIEditController;  // IEditController pointer; its address is the identity
  const Steinberg_Vst_IMidiMappingVtbl* vtblIMidiMapping;        // IMidiMapping pointer
  Steinberg_uint32 refCount;                                     // shared by both interfaces; 1 at creation
  Steinberg_FUnknown* hostContext;                               // from initialize, no reference held; non-null: initialized
  double inValues[parameterInCount];                             // plain, parameterInData slots: Volume (%), Master tune (Hz)
  double outValues[parameterOutCount];                           // plain, parameterOutData slots: Level (dB)
  double midiValues[controllerPseudoParamCount];                 // normalized: Channel Pressure, Pitch Bend, Mod Wheel
  Steinberg_Vst_IComponentHandler* componentHandler;             // one reference held; null when none
};

// The interface pointers are the addresses of the table-pointer fields, and
// the IEditController one is the record itself.
static_assert(offsetof(controllerInstance, vtblIEditController) == 0, "IEditController pointer must be the record address");
static_assert(offsetof(controllerInstance, vtblIMidiMapping) == sizeof(void*), "IMidiMapping table pointer follows");

// Puts every parameter value at its default: the plain defaultValue of each
// data record and the table's defaultNormalizedValue of each
// pseudo-parameter. [controller thread]
static void controllerResetValues(controllerInstance* c) {
  for (size_t i = 0; i < parameterInCount; ++i) c->inValues[i] = parameterInData[i].defaultValue;
  for (size_t i = 0; i < parameterOutCount; ++i) c->outValues[i] = parameterOutData[i].defaultValue;
  for (size_t i = 0; i < controllerPseudoParamCount; ++i) {
    c->midiValues[i] = parameterInfo[parameterRealCount + i].defaultNormalizedValue;
  }
}

// queryInterface for both interfaces: FUnknown, IPluginBase and
// IEditController give the IEditController pointer, IMidiMapping the
// IMidiMapping pointer, each with one more reference and kResultOk; any other
// ID stores null and gives kNoInterface. A null out-pointer gives
// kInvalidArgument, a null iid kInvalidArgument with null stored.
static Steinberg_tresult controllerQueryInterface(controllerInstance* c, const Steinberg_TUID iid, void** obj) {
  if (const Steinberg_tresult r = interfaceRequestCheck(iid != nullptr, obj); r != Steinberg_kResultOk) return r;
  if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_IPluginBase_iid) ||
      uidEquals(iid, Steinberg_Vst_IEditController_iid)) {
    *obj = &c->vtblIEditController;
  } else if (uidEquals(iid, Steinberg_Vst_IMidiMapping_iid)) {
    *obj = &c->vtblIMidiMapping;
  } else {
    *obj = nullptr;
    return Steinberg_kNoInterface;
  }
  ++c->refCount;
  return Steinberg_kResultOk;
}

// One more reference; returns the new count.
static Steinberg_uint32 controllerAddRefRecord(controllerInstance* c) { return ++c->refCount; }

// One reference less; returns the new count. At 0 the component handler still
// held (if any) is released and the record freed.
static Steinberg_uint32 controllerReleaseRecord(controllerInstance* c) {
  const Steinberg_uint32 count = --c->refCount;
  if (count == 0) {
    Steinberg_Vst_IComponentHandler* handler = c->componentHandler;
    c->componentHandler = nullptr;
    if (handler != nullptr) handler->lpVtbl->release(handler);
    free(c);
  }
  return count;
}
