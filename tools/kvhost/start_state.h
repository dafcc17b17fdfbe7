// Starting values through the processor's state. This project's processor
// keeps as its state the plain values of the parameters a user sets (those
// neither read-only nor hidden), each a little-endian float32, in the order
// the controller lists them: Volume (%), Master tune (Hz). A state set before
// activation is heard from the first sample, where a change at offset 0 of
// the first block would glide there from the old value.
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

// True for a parameter the state carries.
bool inState(const ParameterDescription& p);

// What makes state no state of this layout, in words ("3 bytes, expected
// 8", "its Master tune is not a number"); "" when it is one.
std::string stateFault(const std::vector<uint8_t>& state, const std::vector<ParameterDescription>& params);

// state with each value put into its parameter's place (converted to plain
// by the controller). Throws HostError when state is not the layout above.
std::vector<uint8_t> stateWithValues(std::vector<uint8_t> state, Steinberg_Vst_IEditController* controller,
                                     const std::vector<ParameterDescription>& params, const std::vector<ParamValue>& values);

}  // namespace kvhost
