// The component state blob: the saved inputs' plain values as little-endian
// float32, each at its row's place in the parameter table (Volume %, then
// Master tune Hz: 8 bytes today). The processor's state calls, the
// controller's setComponentState and kvhost's state files use this one
// encoder and decoder.
//
// The state grows only at its end: an input added to the table takes the
// next place. A state written by an earlier release is the same blob cut
// short; it loads, and the inputs it does not hold take their defaults.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "descriptor/parameters.h"

// The size of the state this release writes.
inline constexpr size_t stateBlobSize = 4 * stateValueCount;
// The smallest state that loads: what the first release wrote.
inline constexpr size_t stateBlobOldestSize = 4 * stateOldestCount;

// Every target stores float32 little-endian, the blob's order: the values are
// copied as they lie in memory.
static_assert(sizeof(float) == 4, "float32 values");

// True for the length of a state some release wrote: a whole number of
// values, from the first release's count up to this release's. [any thread]
constexpr bool stateBlobLengthLoads(int64_t length) {
  return length % 4 == 0 && length >= static_cast<int64_t>(stateBlobOldestSize) && length <= static_cast<int64_t>(stateBlobSize);
}

// Writes the saved inputs (values in parameterInData slots) as one blob.
// [any thread]
inline void stateBlobEncode(const float (&values)[parameterInCount], uint8_t (&blob)[stateBlobSize]) {
  for (size_t place = 0; place < stateValueCount; ++place) memcpy(blob + 4 * place, &values[stateInputSlot[place]], 4);
}

// Reads a blob of `length` bytes into the saved inputs' plain values, in
// state places (values[place] belongs to slot stateInputSlot[place]), each
// clamped to its record's range in float64; a place past a shorter, older
// blob gets its input's default. False, with `values` untouched, for a length
// no release wrote (stateBlobLengthLoads) or a NaN value. [any thread]
inline bool stateBlobDecode(const uint8_t* blob, int64_t length, double (&values)[stateValueCount]) {
  if (!stateBlobLengthLoads(length)) return false;
  const size_t held = static_cast<size_t>(length) / 4;
  float stored[stateValueCount];
  memcpy(stored, blob, 4 * held);
  for (size_t place = 0; place < held; ++place) {
    if (strictIsNan(static_cast<double>(stored[place]))) return false;
  }
  for (size_t place = 0; place < stateValueCount; ++place) {
    const parameterData& r = parameterInData[stateInputSlot[place]];
    values[place] = place < held ? paramClampPlain(r, static_cast<double>(stored[place])) : r.defaultValue;
  }
  return true;
}
