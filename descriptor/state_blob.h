// The component state blob: the input parameters' plain values as
// little-endian float32, in parameterInData slot order (Volume %, then
// Master tune Hz: 8 bytes). The processor's state calls and the controller's
// setComponentState use this one encoder and decoder.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "descriptor/parameters.h"

inline constexpr size_t stateBlobSize = 4 * parameterInCount;
static_assert(stateBlobSize == 8, "the saved state keeps its published size");

// Every x86-64 target stores float32 little-endian, the blob's order: the
// values are copied as they lie in memory.
static_assert(sizeof(float) == 4, "float32 values");

// Writes the input values (parameterInData slots) as one blob. [any thread]
inline void stateBlobEncode(const float (&values)[parameterInCount], uint8_t (&blob)[stateBlobSize]) {
  memcpy(blob, values, stateBlobSize);
}

// Reads a blob of `length` bytes into plain values, each clamped to its
// record's range in float64. False, with `values` untouched, for a length
// other than stateBlobSize or a NaN value. [any thread]
inline bool stateBlobDecode(const uint8_t* blob, int64_t length, double (&values)[parameterInCount]) {
  if (length != static_cast<int64_t>(stateBlobSize)) return false;
  float stored[parameterInCount];
  memcpy(stored, blob, stateBlobSize);
  for (float v : stored) {
    if (strictIsNan(static_cast<double>(v))) return false;
  }
  for (size_t i = 0; i < parameterInCount; ++i) {
    double v = static_cast<double>(stored[i]);
    if (v < parameterInData[i].minValue) {
      v = parameterInData[i].minValue;
    } else if (v > parameterInData[i].maxValue) {
      v = parameterInData[i].maxValue;
    }
    values[i] = v;
  }
  return true;
}
