// Where the controller finds each parameter (by its index in parameterInfo,
// parameterIndexOfId): for the real parameters the plain-value slot, for the
// MIDI pseudo-parameters the normalized slot in midiValues.
#pragma once

#include <stddef.h>

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "vst3/controller_record.h"

// Table entries below this are the real parameters with data records; the
// rest the pseudo-parameters, stored normalized.
inline constexpr int controllerRealParamCount = static_cast<int>(parameterRealCount);

// Plain-value slot of real parameter entry i: outValues for a read-only
// entry, else inValues, at parameterInfoToDataIndex[i].
static double* controllerPlainSlot(controllerInstance* c, int i) {
  const size_t at = parameterInfoToDataIndex[i];
  return parameterIsOutput(static_cast<size_t>(i)) ? &c->outValues[at] : &c->inValues[at];
}

// Normalized slot of pseudo-parameter entry i, in table order.
static double* controllerMidiSlot(controllerInstance* c, int i) { return &c->midiValues[i - controllerRealParamCount]; }

// What the controller hands a host for normalized value n of table entry i
// (parameterIndexOfId; -1 for an unknown ID) in plain form: paramMapToPlain
// held to the record's range (paramClampPlain: a NaN gives minValue) for a
// real parameter; n itself held to 0 … 1 (paramClampNormalized: a NaN gives
// 0.0) for a pseudo-parameter or an unknown ID. Always finite.
static double controllerPlainOf(int i, double n) {
  if (i < 0 || i >= controllerRealParamCount) return paramClampNormalized(n);
  const parameterData& r = parameterDataOfEntry(static_cast<size_t>(i));
  return paramClampPlain(r, paramMapToPlain(r, n));
}

// What the controller hands a host for plain value p of table entry i
// (parameterIndexOfId; -1 for an unknown ID) in normalized form, held to
// 0 … 1 (paramClampNormalized: a NaN gives 0.0): paramMapToNormalized for a
// real parameter, p itself for a pseudo-parameter or an unknown ID.
static double controllerNormalizedOf(int i, double p) {
  if (i < 0 || i >= controllerRealParamCount) return paramClampNormalized(p);
  return paramClampNormalized(paramMapToNormalized(parameterDataOfEntry(static_cast<size_t>(i)), p));
}
