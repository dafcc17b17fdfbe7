/*
 * Turns VST 3 result codes into readable text and refused calls into exceptions: check lets
 * kResultOk through and throws on every other code, putting the text from resultName into the
 * message.
 */
#include "tools/kvhost/host_error.h"

#include <stdio.h>

namespace kvhost {

std::string resultName(Steinberg_tresult r) {
  // Stays for codes outside the list; the number printed after it still identifies them.
  const char* name = "unknown result";
  switch (r) {
    case Steinberg_kResultOk: name = "kResultOk"; break;
    case Steinberg_kResultFalse: name = "kResultFalse"; break;
    case Steinberg_kNoInterface: name = "kNoInterface"; break;
    case Steinberg_kInvalidArgument: name = "kInvalidArgument"; break;
    case Steinberg_kNotImplemented: name = "kNotImplemented"; break;
    case Steinberg_kInternalError: name = "kInternalError"; break;
    case Steinberg_kNotInitialized: name = "kNotInitialized"; break;
    case Steinberg_kOutOfMemory: name = "kOutOfMemory"; break;
    default: break;
  }
  char text[64];
  snprintf(text, sizeof text, "%s (%d)", name, static_cast<int>(r));
  return text;
}

void check(Steinberg_tresult r, const char* call) {
  if (r != Steinberg_kResultOk) throw HostError(std::string(call) + " returned " + resultName(r));
}

}  // namespace kvhost
