// Names and class IDs of the function flavour. Included by identity.h,
// or by a test inside a namespace of its own (after abi/types.h and
// descriptor/wide_name.h, so that the includes below add nothing there).
#pragma once

#include <stdint.h>

#include "abi/types.h"
#include "descriptor/wide_name.h"

inline constexpr char dataModuleName[] = "kv_example_synth_sampler";
inline constexpr char dataProductName[] = "Korvane sampler synth example";
inline constexpr WideName dataProductNameW = u"Korvane sampler synth example";
inline constexpr char dataVST3ControllerName[] = "Korvane sampler synth example Controller";
inline constexpr WideName dataVST3ControllerNameW = u"Korvane sampler synth example Controller";

// Class IDs as four words (the form texts such as moduleinfo.json use); the
// TUID bytes are laid out in the platform's order.
#define KV_PLUGIN_CID_WORDS 0x7F898224, 0x1131453C, 0xBB649F1E, 0x09E17AD3
#define KV_CONTROLLER_CID_WORDS 0x5DD7BEF0, 0x661A4F75, 0x83B42605, 0x86A5D400
inline constexpr uint32_t dataPluginCIDWords[4] = {KV_PLUGIN_CID_WORDS};
inline constexpr uint32_t dataControllerCIDWords[4] = {KV_CONTROLLER_CID_WORDS};
inline constexpr Steinberg_TUID dataPluginCID = KV_UID_OF(KV_PLUGIN_CID_WORDS);
inline constexpr Steinberg_TUID dataControllerCID = KV_UID_OF(KV_CONTROLLER_CID_WORDS);
