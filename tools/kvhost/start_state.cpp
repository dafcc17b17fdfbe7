#include "tools/kvhost/start_state.h"

#include <math.h>
#include <string.h>

#include "tools/kvhost/host_error.h"

namespace kvhost {

bool inState(const ParameterDescription& p) {
  return !(p.info.flags & (Steinberg_Vst_ParameterInfo_kIsReadOnly | Steinberg_Vst_ParameterInfo_kIsHidden));
}

std::string stateFault(const std::vector<uint8_t>& state, const std::vector<ParameterDescription>& params) {
  std::vector<const ParameterDescription*> slots;
  for (const ParameterDescription& p : params)
    if (inState(p)) slots.push_back(&p);
  const size_t expected = slots.size() * sizeof(float);
  if (state.size() != expected)
    return std::to_string(state.size()) + (state.size() == 1 ? " byte" : " bytes") + ", expected " + std::to_string(expected);
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    uint32_t bits = 0;
    for (size_t b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(state[slot * 4 + b]) << (8 * b);
    float value;
    memcpy(&value, &bits, sizeof value);
    if (isnan(value)) return "its " + slots[slot]->title + " is not a number";
  }
  return "";
}

std::vector<uint8_t> stateWithValues(std::vector<uint8_t> state, Steinberg_Vst_IEditController* controller,
                                     const std::vector<ParameterDescription>& params, const std::vector<ParamValue>& values) {
  std::vector<Steinberg_Vst_ParamID> slots;
  for (const ParameterDescription& p : params)
    if (inState(p)) slots.push_back(p.info.id);
  if (state.size() != slots.size() * sizeof(float))
    throw HostError("the processor's state has " + std::to_string(state.size()) + " bytes, not the " +
                    std::to_string(slots.size() * sizeof(float)) + " kvhost sets starting values in");
  for (const ParamValue& v : values) {
    for (size_t slot = 0; slot < slots.size(); ++slot) {
      if (slots[slot] != v.id) continue;
      const float plain = static_cast<float>(controller->lpVtbl->normalizedParamToPlain(controller, v.id, v.normalized));
      uint32_t bits;
      memcpy(&bits, &plain, sizeof bits);
      for (size_t b = 0; b < 4; ++b) state[slot * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
  }
  return state;
}

}  // namespace kvhost
