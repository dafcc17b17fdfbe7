// Starting values through the processor's state. The state's layout is
// this project's parameter table's (descriptor/state_blob.h): the saved
// inputs' plain values, each a little-endian float32 at its row's place. A
// state set before activation is heard from the first sample, where a change
// at offset 0 of the first block would glide there from the old value.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/kvhost/parameters.h"

namespace kvhost {

struct ParamValue {
  Steinberg_Vst_ParamID id;
  double normalized;
};

// True for a parameter the state carries (its row has a place in it).
bool inState(const ParameterDescription& p);

// What makes state no state of this layout, in words ("3 bytes, expected 8
// bytes", "its Master tune is not a number"); "" when it is one. A shorter
// state an earlier release wrote is one.
std::string stateFault(const std::vector<uint8_t>& state, const std::vector<ParameterDescription>& params);

// state, as the processor saves it (this release's size), with each value put
// into its parameter's place (converted to plain by the controller). Throws
// HostError when state is not that size.
std::vector<uint8_t> stateWithValues(std::vector<uint8_t> state, Steinberg_Vst_IEditController* controller,
                                     const std::vector<ParamValue>& values);

}  // namespace kvhost
