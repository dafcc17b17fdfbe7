// Failures of the host program: what went wrong, in words a user can act on.
#pragma once

#include <stdexcept>
#include <string>

#include "abi/vst3.h"

namespace kvhost {

// The bundle, the module or a plug-in call failed; exit status 1.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command line is wrong; exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The VST 3 name of a result code with its value, e.g. "kResultFalse (1)".
std::string resultName(Steinberg_tresult r);

// Throws HostError("<call> returned <result name>") unless r is kResultOk.
void check(Steinberg_tresult r, const char* call);

}  // namespace kvhost
