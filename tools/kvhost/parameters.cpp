/*
 * Turns what an edit controller says about its parameters into records, finds one of them by a
 * typed name, and lets the controller convert between text and normalized values. A caller fetches
 * the list with describeParameters, searches it with findParameter, and passes the ID found to the
 * two conversions. Nothing is kept between calls. Refusals go through check together with the
 * call's name and its index or ID.
 */
#include "tools/kvhost/parameters.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// Only ASCII letters change case; the bytes of other UTF-8 characters pass through and must match
// exactly. "Master-Tune" and "master_tune" both become "master tune".
std::string folded(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == '_') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

}  // namespace

std::vector<ParameterDescription> describeParameters(Steinberg_Vst_IEditController* controller) {
  std::vector<ParameterDescription> params;
  const Steinberg_int32 count = controller->lpVtbl->getParameterCount(controller);
  for (Steinberg_int32 i = 0; i < count; ++i) {
    ParameterDescription p;
    memset(&p.info, 0, sizeof p.info);
    const std::string call = "IEditController::getParameterInfo(" + std::to_string(i) + ")";
    check(controller->lpVtbl->getParameterInfo(controller, i, &p.info), call.c_str());
    p.title = utf8(p.info.title, 128);
    p.shortTitle = utf8(p.info.shortTitle, 128);
    p.units = utf8(p.info.units, 128);
    params.push_back(p);
  }
  return params;
}

const ParameterDescription* findParameter(const std::vector<ParameterDescription>& params, const std::string& name) {
  // Titles are tried over the whole list before the ID, and the first match in the controller's
  // order wins. The result points into params, so it lasts only while that vector is unchanged.
  const std::string key = folded(name);
  for (const ParameterDescription& p : params)
    if (folded(p.title) == key || folded(p.shortTitle) == key) return &p;
  // Folding has already turned "0X" into "0x".
  if (key.size() > 2 && key[0] == '0' && key[1] == 'x') {
    char* end = nullptr;
    const unsigned long long id = strtoull(key.c_str() + 2, &end, 16);
    // The whole rest must be hex: "0x12g" stops at the g and matches nothing. Numbers wider than
    // 32 bits are turned away, not cut down to another parameter's ID.
    if (end != nullptr && *end == 0 && id <= 0xFFFFFFFFull)
      for (const ParameterDescription& p : params)
        if (p.info.id == id) return &p;
  }
  return nullptr;
}

std::string valueText(Steinberg_Vst_IEditController* controller, Steinberg_Vst_ParamID id, double normalized) {
  Steinberg_Vst_String128 text;
  memset(text, 0, sizeof text);
  check(controller->lpVtbl->getParamStringByValue(controller, id, normalized, text),
        ("IEditController::getParamStringByValue(" + paramIdText(id) + ")").c_str());
  text[127] = 0;  // a controller that filled the whole buffer still gives a text
  return utf8(text, 128);
}

double normalizedFromText(Steinberg_Vst_IEditController* controller, Steinberg_Vst_ParamID id, const std::string& text) {
  std::u16string wide = utf16(text);
  std::vector<Steinberg_Vst_TChar> buffer(wide.begin(), wide.end());
  buffer.push_back(0);
  double normalized = 0;
  const Steinberg_tresult r = controller->lpVtbl->getParamValueByString(controller, id, buffer.data(), &normalized);
  // Tested before check, so unusable text comes back as NaN instead of an exception;
  // resolveChange's range test fails for NaN and takes it from there.
  if (r == Steinberg_kResultFalse) return NAN;
  check(r, ("IEditController::getParamValueByString(" + paramIdText(id) + ")").c_str());
  return normalized;
}

std::string paramIdText(Steinberg_Vst_ParamID id) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

std::string paramFlagsText(Steinberg_int32 flags) {
  static const struct {
    Steinberg_int32 bit;
    const char* name;
  } names[] = {
      {Steinberg_Vst_ParameterInfo_kCanAutomate, "automate"}, {Steinberg_Vst_ParameterInfo_kIsReadOnly, "read-only"},
      {Steinberg_Vst_ParameterInfo_kIsWrapAround, "wrap"},    {Steinberg_Vst_ParameterInfo_kIsList, "list"},
      {Steinberg_Vst_ParameterInfo_kIsHidden, "hidden"},      {Steinberg_Vst_ParameterInfo_kIsProgramChange, "program change"},
      {Steinberg_Vst_ParameterInfo_kIsBypass, "bypass"},
  };
  std::string out;
  // Bits without an entry in the table are left out, so flags holding only such bits also give
  // "none".
  for (const auto& n : names)
    if (flags & n.bit) out += (out.empty() ? "" : ", ") + std::string(n.name);
  return out.empty() ? "none" : out;
}

}  // namespace kvhost
