// The controller's IMidiMapping interface: mod wheel, channel pressure and
// pitch bend drive the three hidden pseudo-parameters, on every channel of
// the one event input bus.
#pragma once

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "vst3/controller_record.h"
#include "vst3/record.h"

struct midiAssignment {
  Steinberg_Vst_CtrlNumber controller;
  Steinberg_Vst_ParamID id;
};

inline constexpr midiAssignment midiAssignments[] = {
    {Steinberg_Vst_ControllerNumbers_kCtrlModWheel, paramIdModWheel},
    {Steinberg_Vst_ControllerNumbers_kAfterTouch, paramIdChannelPressure},  // channel pressure
    {Steinberg_Vst_ControllerNumbers_kPitchBend, paramIdPitchBend},
};

// Every assignment drives one of the hidden pseudo-parameters.
constexpr bool midiAssignmentsDrivePseudoParameters() {
  for (const midiAssignment& a : midiAssignments) {
    if (parameterIndexOfId(a.id) < static_cast<int>(parameterRealCount)) return false;
  }
  return true;
}
static_assert(midiAssignmentsDrivePseudoParameters(), "MIDI controllers drive only the pseudo-parameters");

static controllerInstance* controllerOfIMidiMapping(void* self) {
  return KV_RECORD_OF(controllerInstance, vtblIMidiMapping, self);
}

// Same answers as the IEditController queryInterface: FUnknown, IPluginBase,
// IEditController → IEditController pointer; IMidiMapping → this pointer.
// [controller thread]
static Steinberg_tresult KV_VST3_API controllerIMidiMappingQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return controllerQueryInterface(controllerOfIMidiMapping(self), iid, obj);
}

// One more reference on the shared count; returns it. [controller thread]
static Steinberg_uint32 KV_VST3_API controllerIMidiMappingAddRef(void* self) {
  return controllerAddRefRecord(controllerOfIMidiMapping(self));
}

// One reference less on the shared count; at 0 the whole object is freed.
// [controller thread]
static Steinberg_uint32 KV_VST3_API controllerIMidiMappingRelease(void* self) {
  return controllerReleaseRecord(controllerOfIMidiMapping(self));
}

// The parameter that MIDI controller `number` drives on event bus `busIndex`,
// any channel: kResultOk with *id set; kResultFalse, *id untouched, for a
// controller not assigned; kInvalidArgument for a bus other than 0 (or a null
// id for an assigned controller). [controller thread]
static Steinberg_tresult KV_VST3_API controllerGetMidiControllerAssignment(void* self, Steinberg_int32 busIndex,
                                                                           Steinberg_int16 channel,
                                                                           Steinberg_Vst_CtrlNumber number,
                                                                           Steinberg_Vst_ParamID* id) {
  (void)self;
  (void)channel;  // all 16 channels share the assignment
  if (busIndex != 0) return Steinberg_kInvalidArgument;
  for (const midiAssignment& a : midiAssignments) {
    if (a.controller == number) {
      if (id == nullptr) return Steinberg_kInvalidArgument;
      *id = a.id;
      return Steinberg_kResultOk;
    }
  }
  return Steinberg_kResultFalse;
}

static const Steinberg_Vst_IMidiMappingVtbl controllerVtblIMidiMapping = {
    controllerIMidiMappingQueryInterface,
    controllerIMidiMappingAddRef,
    controllerIMidiMappingRelease,
    controllerGetMidiControllerAssignment,
};
