// The parameter facts a test needs, looked up in the descriptor instead of
// written again: a test of the mechanics (hand-off, state, value mapping,
// MIDI) takes its defaults and ranges from here, so that only the table of
// promised values (tests/descriptor/promised_values_test.cpp) and the golden
// values notice when a fact changes.
#pragma once

#include <stdint.h>

#include <vector>

#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"
#include "tests/support/state_cases.h"

// The data record of the real parameter `id` (an input or Level).
inline const parameterData& parameterRecordOf(Steinberg_Vst_ParamID id) {
  return parameterDataOfEntry(static_cast<size_t>(parameterIndexOfId(id)));
}

// The normalized default the table reports for any parameter `id`.
inline double parameterDefaultNormalizedOf(Steinberg_Vst_ParamID id) {
  return parameterInfo[parameterIndexOfId(id)].defaultNormalizedValue;
}

// The plain default of the real parameter `id`: as the controller holds it
// (double) and as the processor and the state hold it (float32).
inline double parameterDefaultOf(Steinberg_Vst_ParamID id) { return parameterRecordOf(id).defaultValue; }
inline float parameterDefaultFloatOf(Steinberg_Vst_ParamID id) { return static_cast<float>(parameterDefaultOf(id)); }

// The state a fresh processor saves: every input at its default.
inline std::vector<uint8_t> defaultStateBlob() {
  float defaults[parameterInCount];
  for (size_t i = 0; i < parameterInCount; ++i) defaults[i] = static_cast<float>(parameterInData[i].defaultValue);
  uint8_t blob[stateBlobSize];
  stateBlobEncode(defaults, blob);
  return std::vector<uint8_t>(blob, blob + stateBlobSize);
}

// "It sounds": half the peak a full-scale note reaches at the default Volume
// (the cubic law), so that a test of something else keeps hearing its note
// whatever the default is.
inline float soundingPeak() {
  const double v = parameterDefaultOf(paramIdVolume) / 100.0;
  return static_cast<float>(0.5 * v * v * v);
}
