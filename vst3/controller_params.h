// Where the controller finds each parameter: its table index, and for the
// three real parameters the data record and the plain-value slot; for the
// three MIDI pseudo-parameters the normalized slot in midiValues.
#pragma once

#include <stddef.h>

#include "descriptor/descriptor.h"
#include "vst3/controller_record.h"

// Index of parameter id in parameterInfo (0 … 5), or -1 for any other ID.
static int controllerParamIndex(Steinberg_Vst_ParamID id) {
  for (size_t i = 0; i < parameterCount; ++i) {
    if (parameterInfo[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Table entries 0 … 2 are the real parameters with data records; 3 … 5 the
// pseudo-parameters, stored normalized.
inline constexpr int controllerRealParamCount = 3;

// Plain-value slot of real parameter entry i (0 … 2): outValues for a
// read-only entry, else inValues, at parameterInfoToDataIndex[i].
static double* controllerPlainSlot(controllerInstance* c, int i) {
  const size_t at = parameterInfoToDataIndex[i];
  return (parameterInfo[i].flags & Steinberg_Vst_ParameterInfo_kIsReadOnly) ? &c->outValues[at] : &c->inValues[at];
}

// Normalized slot of pseudo-parameter entry i (3 … 5), in table order.
static double* controllerMidiSlot(controllerInstance* c, int i) { return &c->midiValues[i - controllerRealParamCount]; }
