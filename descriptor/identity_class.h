// Names and class IDs of the class flavour. Included by identity.h,
// or by a test inside a namespace of its own (after abi/types.h and
// descriptor/wide_name.h, so that the includes below add nothing there).
#pragma once

#include <stdint.h>

#include "abi/types.h"
#include "descriptor/wide_name.h"

inline constexpr char dataModuleName[] = "kv_example_synthpp_sampler";
inline constexpr char dataProductName[] = "Korvane sampler synth example (C++)";
inline constexpr WideName dataProductNameW = u"Korvane sampler synth example (C++)";
inline constexpr char dataVST3ControllerName[] = "Korvane sampler synth example (C++) Controller";
inline constexpr WideName dataVST3ControllerNameW = u"Korvane sampler synth example (C++) Controller";

// Class IDs as four words (the form texts such as moduleinfo.json use); the
// TUID bytes are laid out in the platform's order.
#define KV_PLUGIN_CID_WORDS 0x00DE68A0, 0x424C4B3B, 0x9A260CD6, 0xE2D01F5C
#define KV_CONTROLLER_CID_WORDS 0x659DBFA4, 0xFEDB43FB, 0x8FCB1B52, 0x168DD0B2
inline constexpr uint32_t dataPluginCIDWords[4] = {KV_PLUGIN_CID_WORDS};
inline constexpr uint32_t dataControllerCIDWords[4] = {KV_CONTROLLER_CID_WORDS};
inline constexpr Steinberg_TUID dataPluginCID = KV_UID_OF(KV_PLUGIN_CID_WORDS);
inline constexpr Steinberg_TUID dataControllerCID = KV_UID_OF(KV_CONTROLLER_CID_WORDS);
