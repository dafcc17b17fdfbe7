/*
 * Checks and edits the processor's state as raw bytes, using the place the parameter table gives
 * each ID. A place counts floats, so place 2 starts at byte 8. Checking accepts the shorter states
 * of earlier releases, while setting values needs the full size, so that each saved parameter has
 * its bytes there.
 */
#include "tools/kvhost/start_state.h"

#include <string.h>

#include "descriptor/state_blob.h"
#include "tools/kvhost/host_error.h"

namespace kvhost {

namespace {

// "8 bytes", or "8 or 12 bytes": the sizes of state some release wrote.
std::string loadableSizes() {
  std::string sizes;
  for (size_t n = stateBlobOldestSize; n <= stateBlobSize; n += 4) {
    if (!sizes.empty()) sizes += n == stateBlobSize ? " or " : ", ";
    sizes += std::to_string(n);
  }
  return sizes + " bytes";
}

// Puts the bits together byte by byte, so the result does not depend on the host's byte order. The
// caller makes sure that place * 4 + 4 bytes exist.
float valueAt(const std::vector<uint8_t>& state, size_t place) {
  uint32_t bits = 0;
  for (size_t b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(state[place * 4 + b]) << (8 * b);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool inState(const ParameterDescription& p) { return statePlaceOfId(p.info.id) != kNotSaved; }

std::string stateFault(const std::vector<uint8_t>& state, const std::vector<ParameterDescription>& params) {
  if (!stateBlobLengthLoads(static_cast<int64_t>(state.size())))
    return std::to_string(state.size()) + (state.size() == 1 ? " byte" : " bytes") + ", expected " + loadableSizes();
  for (const ParameterDescription& p : params) {
    const int place = statePlaceOfId(p.info.id);
    // A shorter state ends before the later places, and those parameters have nothing to check.
    if (place == kNotSaved || static_cast<size_t>(place) * 4 >= state.size()) continue;
    const float value = valueAt(state, static_cast<size_t>(place));
    // Only NaN differs from itself.
    if (value != value) return "its " + p.title + " is not a number";
  }
  return "";
}

std::vector<uint8_t> stateWithValues(std::vector<uint8_t> state, Steinberg_Vst_IEditController* controller,
                                     const std::vector<ParamValue>& values) {
  if (state.size() != stateBlobSize)
    throw HostError("the processor's state has " + std::to_string(state.size()) + " bytes, not the " +
                    std::to_string(stateBlobSize) + " kvhost sets starting values in");
  for (const ParamValue& v : values) {
    const int place = statePlaceOfId(v.id);
    // A value for a parameter the state does not carry is passed over without an error.
    if (place == kNotSaved) continue;
    const float plain = static_cast<float>(controller->lpVtbl->normalizedParamToPlain(controller, v.id, v.normalized));
    uint32_t bits;
    memcpy(&bits, &plain, sizeof bits);
    // The lowest byte goes first, the order valueAt() reads.
    for (size_t b = 0; b < 4; ++b) state[static_cast<size_t>(place) * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return state;
}

}  // namespace kvhost
