// The parameter IDs the fuzz targets send: a row of the parameter table,
// chosen by one byte of the input, or now and then any 32-bit ID.
#pragma once

#include <stdint.h>

#include "descriptor/parameters.h"
#include "tests/fuzz/fuzz_support.h"

// Of the 256 values of the choosing byte, how many pick a row of the table
// (the rest an ID read from the input), per target.
inline constexpr unsigned kFuzzHostSimTableChoices = 192;
inline constexpr unsigned kFuzzValueTextTableChoices = 240;

// The row picked by a choosing byte below tableChoices, else an ID read next.
inline Steinberg_Vst_ParamID fuzzParameterId(FuzzInput& in, unsigned tableChoices) {
  const uint8_t k = in.byte();
  if (k < tableChoices) return parameterInfo[k % parameterCount].id;
  return in.u32();
}
