// Product identity: names, vendor, versions, categories and class IDs.
// Everything here is constant; the factory copies it into the host's records.
#pragma once

#include "abi/vst3.h"
#include "descriptor/flavour.h"
#include "descriptor/wide_name.h"

// Narrow texts are zero-terminated; wide texts are WideName arrays.

// ---- The same in both flavours ---------------------------------------------

inline constexpr char dataVendor[] = "Morvessa";
inline constexpr char dataVendorUrl[] = "https://morvessa.example";
inline constexpr char dataVendorEmail[] = "info@morvessa.example";
// The macOS bundle identifiers are this, a dot, and the module name with "-"
// for "_" (letters, digits, "-" and "." only).
inline constexpr char dataBundleIdPrefix[] = "example.morvessa";
inline constexpr char dataProductVersion[] = "1.4.0.1";
inline constexpr WideName dataProductVersionW = u"1.4.0.1";
// The narrow SDK text is the one hosts have always seen in the 8-bit class
// info; the wide one is the plain SDK version.
inline constexpr char dataVST3SDKVersion[] = "VST VST 3.7.13 | Zelko";
inline constexpr WideName dataVST3SDKVersionW = u"VST 3.7.13";
inline constexpr char dataProcessorCategory[] = "Audio Module Class";
inline constexpr char dataControllerCategory[] = "Component Controller Class";
inline constexpr char dataProcessorSubCategories[] = "Instrument|Synth";

inline constexpr Steinberg_int32 dataFactoryFlags = Steinberg_PFactoryInfo_kUnicode;
inline constexpr Steinberg_int32 dataClassCardinality = Steinberg_PClassInfo_kManyInstances;
inline constexpr Steinberg_uint32 dataProcessorClassFlags = Steinberg_Vst_ComponentFlags_kDistributable;
inline constexpr Steinberg_uint32 dataControllerClassFlags = 0;

// ---- Per flavour: names and class IDs -------------------------------------

#if KV_FLAVOUR_CLASS
#include "descriptor/identity_class.h"
#else
#include "descriptor/identity_function.h"
#endif
