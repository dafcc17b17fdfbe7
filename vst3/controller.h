// The edit controller: the IEditController interface of controllerInstance.
//
// It keeps its own copy of the six parameter values for the host, reports the
// parameter table, converts values between normalized, plain and text forms,
// follows the processor's state when the host hands it over, and holds (but
// never calls) the host's component handler. It has no editor and no state of
// its own. IMidiMapping is in midi_mapping.h.
//
// The IEditController pointer is the record's address; every operation gets
// it as `self`. All run on the [controller thread] (see controller_record.h).
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"
#include "vst3/controller_params.h"
#include "vst3/controller_record.h"
#include "vst3/midi_mapping.h"
#include "vst3/record.h"
#include "vst3/state_stream.h"
#include "vst3/value_text.h"

static controllerInstance* controllerOf(void* self) { return KV_RECORD_OF(controllerInstance, vtblIEditController, self); }

// FUnknown, IPluginBase, IEditController → this pointer; IMidiMapping → the
// IMidiMapping pointer; one more reference and kResultOk. Any other ID: null
// stored, kNoInterface. [controller thread]
static Steinberg_tresult KV_VST3_API controllerIEditControllerQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return controllerQueryInterface(controllerOf(self), iid, obj);
}

// One more reference on the shared count; returns it. [controller thread]
static Steinberg_uint32 KV_VST3_API controllerIEditControllerAddRef(void* self) {
  return controllerAddRefRecord(controllerOf(self));
}

// One reference less on the shared count; at 0 the handler still held is
// released and the object freed. Returns the new count. [controller thread]
static Steinberg_uint32 KV_VST3_API controllerIEditControllerRelease(void* self) {
  return controllerReleaseRecord(controllerOf(self));
}

// Stores the context (no call, no reference) and puts every value at its
// default; kResultFalse, nothing changed, when already initialized.
// [controller thread, not initialized]
static Steinberg_tresult KV_VST3_API controllerInitialize(void* self, Steinberg_FUnknown* context) {
  controllerInstance* c = controllerOf(self);
  if (c->hostContext != nullptr) return Steinberg_kResultFalse;
  c->hostContext = context;
  controllerResetValues(c);
  return Steinberg_kResultOk;
}

// Ends the initialized state; values and component handler stay. Always
// kResultOk. [controller thread]
static Steinberg_tresult KV_VST3_API controllerTerminate(void* self) {
  controllerOf(self)->hostContext = nullptr;
  return Steinberg_kResultOk;
}

// Takes the processor's state blob (descriptor/state_blob.h), clamped to the
// ranges, as the plain input values; an older, shorter blob leaves the inputs
// it does not hold at their defaults. kResultFalse, nothing changed, for a
// null stream, a failed read, a length no release wrote or a NaN. Reads at
// most one byte past the blob. Level and the pseudo-parameters stay; the
// host is not notified. [controller thread]
static Steinberg_tresult KV_VST3_API controllerSetComponentState(void* self, Steinberg_IBStream* state) {
  controllerInstance* c = controllerOf(self);
  if (state == nullptr) return Steinberg_kResultFalse;
  uint8_t buffer[stateBlobSize + 1];
  int64_t length = 0;
  if (stateRead(state, buffer, sizeof buffer, &length) != 0) return Steinberg_kResultFalse;
  double values[stateValueCount];
  if (!stateBlobDecode(buffer, length, values)) return Steinberg_kResultFalse;
  for (size_t place = 0; place < stateValueCount; ++place) c->inValues[stateInputSlot[place]] = values[place];
  return Steinberg_kResultOk;
}

// The controller has no state of its own: kNotImplemented, stream untouched.
// [controller thread]
static Steinberg_tresult KV_VST3_API controllerSetState(void* self, Steinberg_IBStream* state) {
  (void)self;
  (void)state;
  return Steinberg_kNotImplemented;
}

// As controllerSetState. [controller thread]
static Steinberg_tresult KV_VST3_API controllerGetState(void* self, Steinberg_IBStream* state) {
  (void)self;
  (void)state;
  return Steinberg_kNotImplemented;
}

// Always parameterCount, the rows of the parameter table. [controller thread]
static Steinberg_int32 KV_VST3_API controllerGetParameterCount(void* self) {
  (void)self;
  return static_cast<Steinberg_int32>(parameterCount);
}

// Copies parameterInfo[index] into *info, kResultOk. The index is taken as
// unsigned: parameterCount or above (negative ones included) kResultFalse, *info untouched;
// a null info gives kInvalidArgument. [controller thread]
static Steinberg_tresult KV_VST3_API controllerGetParameterInfo(void* self, Steinberg_int32 paramIndex,
                                                                Steinberg_Vst_ParameterInfo* info) {
  (void)self;
  const uint32_t index = static_cast<uint32_t>(paramIndex);
  if (index >= parameterCount) return Steinberg_kResultFalse;
  if (info == nullptr) return Steinberg_kInvalidArgument;
  memcpy(info, &parameterInfo[index], sizeof *info);
  return Steinberg_kResultOk;
}

// Text of normalized `value` into the host's 128-unit buffer: the plain value
// (paramMapToPlain, no rounding) for Volume, Master tune and Level, the value
// itself for the pseudo-parameters, either held to its range as
// controllerPlainOf says; format in value_text.h. Other IDs: kResultFalse,
// buffer untouched; null buffer: kInvalidArgument. [controller thread]
static Steinberg_tresult KV_VST3_API controllerGetParamStringByValue(void* self, Steinberg_Vst_ParamID id,
                                                                     Steinberg_Vst_ParamValue value,
                                                                     Steinberg_Vst_TChar* string) {
  (void)self;
  const int i = parameterIndexOfId(id);
  if (i < 0) return Steinberg_kResultFalse;
  if (string == nullptr) return Steinberg_kInvalidArgument;
  valueTextFormat(controllerPlainOf(i, value), string);
  return Steinberg_kResultOk;
}

// Reads text with TCharToD and stores its normalized value, held to 0 … 1:
// paramMapToNormalized for Volume, Master tune and Level, the number itself
// for the pseudo-parameters; kResultOk. Text that holds no number, a value
// whose normalized form is not finite (Master tune 0 or below, a number too
// long for a double) and other IDs: kResultFalse, output untouched. Null text
// or output: kInvalidArgument. [controller thread]
static Steinberg_tresult KV_VST3_API controllerGetParamValueByString(void* self, Steinberg_Vst_ParamID id,
                                                                     Steinberg_Vst_TChar* string,
                                                                     Steinberg_Vst_ParamValue* valueNormalized) {
  (void)self;
  const int i = parameterIndexOfId(id);
  if (i < 0) return Steinberg_kResultFalse;
  if (string == nullptr || valueNormalized == nullptr) return Steinberg_kInvalidArgument;
  if (!valueTextHasNumber(string)) return Steinberg_kResultFalse;
  double number = 0.0;
  TCharToD(string, &number);
  const double normalized =
      i < controllerRealParamCount ? paramMapToNormalized(parameterDataOfEntry(static_cast<size_t>(i)), number) : number;
  if (!strictIsFinite(normalized)) return Steinberg_kResultFalse;
  *valueNormalized = paramClampNormalized(normalized);
  return Steinberg_kResultOk;
}

// Plain value of a normalized one (paramMapToPlain, no rounding) for Volume,
// Master tune and Level; any other ID gets the value back; either held to its
// range as controllerPlainOf says. [controller thread]
static Steinberg_Vst_ParamValue KV_VST3_API controllerNormalizedParamToPlain(void* self, Steinberg_Vst_ParamID id,
                                                                             Steinberg_Vst_ParamValue valueNormalized) {
  (void)self;
  return controllerPlainOf(parameterIndexOfId(id), valueNormalized);
}

// Normalized value of a plain one (paramMapToNormalized) for Volume, Master
// tune and Level; any other ID gets the value back; either held to 0 … 1
// (paramClampNormalized: a NaN gives 0.0). [controller thread]
static Steinberg_Vst_ParamValue KV_VST3_API controllerPlainParamToNormalized(void* self, Steinberg_Vst_ParamID id,
                                                                             Steinberg_Vst_ParamValue plainValue) {
  (void)self;
  return controllerNormalizedOf(parameterIndexOfId(id), plainValue);
}

// The held value as normalized, held to 0 … 1 (paramClampNormalized): mapped
// from the stored plain value for Volume, Master tune and Level, the stored
// value for a pseudo-parameter (which setParamNormalized keeps unclamped);
// 0.0 for an ID that is none of the six. [controller thread]
static Steinberg_Vst_ParamValue KV_VST3_API controllerGetParamNormalized(void* self, Steinberg_Vst_ParamID id) {
  controllerInstance* c = controllerOf(self);
  const int i = parameterIndexOfId(id);
  if (i < 0) return 0.0;
  return controllerNormalizedOf(i, i >= controllerRealParamCount ? *controllerMidiSlot(c, i) : *controllerPlainSlot(c, i));
}

// Sets a held value from a normalized one, kResultOk: Volume, Master tune and
// Level (read-only for the user, accepted all the same) store paramStoredValue
// (mapped, rounded by flags, clamped); a pseudo-parameter stores the value
// unchanged. Other IDs: kResultFalse, nothing changed. A NaN, which the clamp
// would let through and the host would read back, is refused with
// kInvalidArgument for every ID, nothing changed (the processor ignores NaN
// points likewise). [controller thread]
static Steinberg_tresult KV_VST3_API controllerSetParamNormalized(void* self, Steinberg_Vst_ParamID id,
                                                                  Steinberg_Vst_ParamValue value) {
  controllerInstance* c = controllerOf(self);
  const int i = parameterIndexOfId(id);
  if (i < 0) return Steinberg_kResultFalse;
  if (strictIsNan(value)) return Steinberg_kInvalidArgument;
  if (i >= controllerRealParamCount) {
    *controllerMidiSlot(c, i) = value;
  } else {
    *controllerPlainSlot(c, i) = paramStoredValue(parameterDataOfEntry(static_cast<size_t>(i)), value);
  }
  return Steinberg_kResultOk;
}

// Holds `handler` with one reference: the same handler again changes nothing;
// otherwise the held one (if any) is released, the new one stored and, when
// non-null, given addRef. Always kResultOk. [controller thread]
static Steinberg_tresult KV_VST3_API controllerSetComponentHandler(void* self, Steinberg_Vst_IComponentHandler* handler) {
  controllerInstance* c = controllerOf(self);
  if (handler == c->componentHandler) return Steinberg_kResultOk;
  if (c->componentHandler != nullptr) c->componentHandler->lpVtbl->release(c->componentHandler);
  c->componentHandler = handler;
  if (handler != nullptr) handler->lpVtbl->addRef(handler);
  return Steinberg_kResultOk;
}

// No editor: null whatever the name. [controller thread]
static Steinberg_IPlugView* KV_VST3_API controllerCreateView(void* self, Steinberg_FIDString name) {
  (void)self;
  (void)name;
  return nullptr;
}

static const Steinberg_Vst_IEditControllerVtbl controllerVtblIEditController = {
    controllerIEditControllerQueryInterface,
    controllerIEditControllerAddRef,
    controllerIEditControllerRelease,
    controllerInitialize,
    controllerTerminate,
    controllerSetComponentState,
    controllerSetState,
    controllerGetState,
    controllerGetParameterCount,
    controllerGetParameterInfo,
    controllerGetParamStringByValue,
    controllerGetParamValueByString,
    controllerNormalizedParamToPlain,
    controllerPlainParamToNormalized,
    controllerGetParamNormalized,
    controllerSetParamNormalized,
    controllerSetComponentHandler,
    controllerCreateView,
};

// A new controller with one reference, not initialized, or null when memory
// runs out. Its values already hold the defaults, so a host that reads them
// before initialize gets the defaults instead of uninitialised memory.
// [any thread] Allocates.
static controllerInstance* controllerCreate() {
  controllerInstance* c = static_cast<controllerInstance*>(malloc(sizeof(controllerInstance)));
  if (c == nullptr) return nullptr;
  c->vtblIEditController = &controllerVtblIEditController;
  c->vtblIMidiMapping = &controllerVtblIMidiMapping;
  c->refCount = 1;
  c->hostContext = nullptr;
  c->componentHandler = nullptr;
  controllerResetValues(c);
  return c;
}
