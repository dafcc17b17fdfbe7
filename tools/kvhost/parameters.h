// What the edit controller says about its parameters, and the conversions
// between a parameter's own units and its normalized value, all done by the
// controller itself.
#pragma once

#include <string>
#include <vector>

#include "abi/vst3.h"

namespace kvhost {

struct ParameterDescription {
  Steinberg_Vst_ParameterInfo info;
  std::string title, shortTitle, units;  // UTF-8
};

// getParameterCount, then getParameterInfo for each index. Throws HostError
// on a refusal.
std::vector<ParameterDescription> describeParameters(Steinberg_Vst_IEditController* controller);

// The parameter whose title or short title is name (ignoring case, and taking
// '-' and '_' for spaces) or whose ID is name in hex ("0x06DC463A"); null if
// none.
const ParameterDescription* findParameter(const std::vector<ParameterDescription>& params, const std::string& name);

// getParamStringByValue of id at a normalized value. Throws HostError on a
// refusal.
std::string valueText(Steinberg_Vst_IEditController* controller, Steinberg_Vst_ParamID id, double normalized);

// getParamValueByString of id for a plain value typed in the parameter's
// units; NaN when the controller reads no usable value in the text
// (kResultFalse: no number, or none with a finite normalized value, such as
// a Master tune of 0). Throws HostError on any other failure.
double normalizedFromText(Steinberg_Vst_IEditController* controller, Steinberg_Vst_ParamID id, const std::string& text);

// "0x06DC463A"
std::string paramIdText(Steinberg_Vst_ParamID id);

// The names of the ParameterInfo flags that are set, e.g. "automate, hidden".
std::string paramFlagsText(Steinberg_int32 flags);

}  // namespace kvhost
