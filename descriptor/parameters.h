// Buses, parameters and the rules that map parameter values between their
// normalized (0 … 1) and plain forms. Shared by both flavours.
//
// Every fact about a parameter is written once, in the four tables below
// (parameterInfo, parameterInData, parameterOutData, parameterInfoToDataIndex);
// counts, the slot of an ID and every default elsewhere are derived from them
// and checked at compile time at the end of this file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <iterator>  // std::size only

#include "abi/vst3.h"
#include "descriptor/strict_math.h"
#include "engine/engine_params.h"

// ---- Buses: one mono audio output, one 16-channel event input ---------------

inline constexpr Steinberg_Vst_BusInfo busInfoAudioOutput = {
    Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput,  1, u"Output",
    Steinberg_Vst_BusTypes_kMain,    Steinberg_Vst_BusInfo_kDefaultActive,
};
inline constexpr Steinberg_Vst_BusInfo busInfoMidiInput = {
    Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput,   16, u"MIDI input",
    Steinberg_Vst_BusTypes_kMain,    Steinberg_Vst_BusInfo_kDefaultActive,
};
inline constexpr Steinberg_Vst_SpeakerArrangement dataOutputArrangement = Steinberg_Vst_SpeakerArr_kMono;

// ---- Parameter IDs --------------------------------------------------------

enum : Steinberg_Vst_ParamID {
  paramIdVolume = 0x06DC463A,
  paramIdMasterTune = 0x7C106F15,
  paramIdLevel = 0x3D68AE84,
  paramIdChannelPressure = 0x03A468FF,
  paramIdPitchBend = 0x67750F56,
  paramIdModWheel = 0x0FAD1EC0,
};

// ---- Parameter table: the index here is the index the controller reports ---

inline constexpr Steinberg_int32 kAutomate = Steinberg_Vst_ParameterInfo_kCanAutomate;
inline constexpr Steinberg_int32 kHiddenAutomate =
    Steinberg_Vst_ParameterInfo_kCanAutomate | Steinberg_Vst_ParameterInfo_kIsHidden;

inline constexpr Steinberg_Vst_ParameterInfo parameterInfo[] = {
    {paramIdVolume, u"Volume", u"Volume", u"%", 0, 0.5, Steinberg_Vst_kRootUnitId, kAutomate},
    {paramIdMasterTune, u"Master tune", u"Master tune", u"Hz", 0, 0.5, Steinberg_Vst_kRootUnitId, kAutomate},
    {paramIdLevel, u"Level", u"Level", u"dB", 0, 0.0, Steinberg_Vst_kRootUnitId, Steinberg_Vst_ParameterInfo_kIsReadOnly},
    {paramIdChannelPressure, u"MIDI input Channel Pressure", u"MIDI input Chan Pres", u"", 0, 0.0, Steinberg_Vst_kRootUnitId,
     kHiddenAutomate},
    {paramIdPitchBend, u"MIDI input Pitch Bend", u"MIDI input Pitch Bend", u"", 0, 0.5, Steinberg_Vst_kRootUnitId,
     kHiddenAutomate},
    {paramIdModWheel, u"MIDI input Mod Wheel", u"MIDI input Mod Wheel", u"", 0, 0.0, Steinberg_Vst_kRootUnitId, kHiddenAutomate},
};
inline constexpr size_t parameterCount = std::size(parameterInfo);

// ---- Data records of the real parameters -----------------------------------

// Bits of parameterData::flags.
enum : uint32_t {
  paramFlagBoolean = 1,      // stored value is 1.0 or 0.0
  paramFlagBoolean2 = 2,     // treated exactly like paramFlagBoolean
  paramFlagInteger = 4,      // stored value rounded half away from zero (unless boolean)
  paramFlagLogarithmic = 8,  // plain = min × e^(logSpan × normalized)
};

struct parameterData {
  size_t engineIndex;   // parameter index inside the synth engine
  double minValue;      // plain minimum
  double maxValue;      // plain maximum
  double defaultValue;  // plain default
  uint32_t flags;       // paramFlag* bits
  double logSpan;       // ln(maxValue / minValue) when logarithmic, else 0 (stored, not recomputed)
};

// Input parameters: slot 0 Volume (%), slot 1 Master tune (Hz, one semitone
// either side of 440). The slot is also the value's place in the state blob.
inline constexpr parameterData parameterInData[] = {
    {engineParamVolume, 0.0, 100.0, 50.0, 0, 0.0},
    {engineParamMasterTune, 415.304697579945, 466.1637615180899, 440.0, paramFlagLogarithmic, 0.11552453009332472},
};
inline constexpr size_t parameterInCount = std::size(parameterInData);
// Output parameter: Level (dB), reported by the processor.
inline constexpr parameterData parameterOutData[] = {
    {engineParamLevel, -60.0, 0.0, -60.0, 0, 0.0},
};
inline constexpr size_t parameterOutCount = std::size(parameterOutData);
// For the real parameters, the first entries of parameterInfo: position of
// the data record, in parameterOutData for read-only entries, else in
// parameterInData. The entries after them (the MIDI pseudo-parameters) have
// no data record.
inline constexpr size_t parameterInfoToDataIndex[] = {0, 1, 0};
inline constexpr size_t parameterRealCount = std::size(parameterInfoToDataIndex);

// Plain value of normalized n; no rounding, no clamping. The logarithmic
// mapping uses the module's own exponential (strict_math.h), so every
// platform maps to the same bits.
inline double paramMapToPlain(const parameterData& r, double n) {
  if (r.flags & paramFlagLogarithmic) return r.minValue * strictExp(r.logSpan * n);
  return r.minValue + (r.maxValue - r.minValue) * n;
}

// Normalized value of plain p; no clamping (the module's own logarithm).
inline double paramMapToNormalized(const parameterData& r, double p) {
  if (r.flags & paramFlagLogarithmic) return strictLog(p / r.minValue) / r.logSpan;
  return (p - r.minValue) / (r.maxValue - r.minValue);
}

// Plain value p held to r's range: below minValue gives minValue, above
// maxValue gives maxValue, and a NaN gives minValue, the range's low end.
// Values in the range come back unchanged. Decided by the bits
// (strictClamp), so a caller's flush-to-zero mode changes no answer.
// [any thread]
inline double paramClampPlain(const parameterData& r, double p) { return strictClamp(p, r.minValue, r.maxValue); }

// Normalized value n held to 0 … 1: below 0 gives 0.0, above 1 gives 1.0,
// and a NaN gives 0.0, the range's low end (as paramClampPlain). Values in
// the range, -0.0 included, come back unchanged. [any thread]
inline double paramClampNormalized(double n) { return strictClamp(n, 0.0, 1.0); }

// The plain value a received normalized value sets: mapped, rounded by the
// record's flags, clamped to minValue … maxValue (paramClampPlain: a NaN
// gives minValue). An integer record is clamped before it is rounded too, so
// the conversion to int32 always sees a value in its range.
inline double paramStoredValue(const parameterData& r, double n) {
  double p = paramMapToPlain(r, n);
  if (r.flags & (paramFlagBoolean | paramFlagBoolean2)) {
    p = p >= 0.5 ? 1.0 : 0.0;
  } else if (r.flags & paramFlagInteger) {
    p = paramClampPlain(r, p);
    p = p >= 0 ? p + 0.5 : p - 0.5;
    p = static_cast<double>(static_cast<int32_t>(p));
  }
  return paramClampPlain(r, p);
}

// ---- Lookups derived from the tables ---------------------------------------

// True for a read-only entry (an output parameter) of parameterInfo.
constexpr bool parameterIsOutput(size_t entry) {
  return (parameterInfo[entry].flags & Steinberg_Vst_ParameterInfo_kIsReadOnly) != 0;
}

// The data record of real parameter entry i (below parameterRealCount).
constexpr const parameterData& parameterDataOfEntry(size_t i) {
  return parameterIsOutput(i) ? parameterOutData[parameterInfoToDataIndex[i]] : parameterInData[parameterInfoToDataIndex[i]];
}

// Index of parameter `id` in parameterInfo, or -1 for any other ID. [any thread]
constexpr int parameterIndexOfId(Steinberg_Vst_ParamID id) {
  for (size_t i = 0; i < parameterCount; ++i) {
    if (parameterInfo[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Slot in parameterInData of an input parameter ID, or -1 for every other ID
// (output parameters, pseudo-parameters, unknown IDs). [any thread]
constexpr int parameterSlotOfId(Steinberg_Vst_ParamID id) {
  const int i = parameterIndexOfId(id);
  if (i < 0 || static_cast<size_t>(i) >= parameterRealCount || parameterIsOutput(static_cast<size_t>(i))) return -1;
  return static_cast<int>(parameterInfoToDataIndex[i]);
}

// ---- What the tables promise each other, checked when compiling ------------

namespace parameter_checks {

// Every real entry points at a record of its kind, and every record is
// pointed at by exactly one entry.
constexpr bool dataIndexIsOneToOne() {
  size_t in = 0, out = 0;
  for (size_t i = 0; i < parameterRealCount; ++i) {
    const size_t at = parameterInfoToDataIndex[i];
    if (at >= (parameterIsOutput(i) ? parameterOutCount : parameterInCount)) return false;
    for (size_t j = 0; j < i; ++j) {
      if (parameterIsOutput(j) == parameterIsOutput(i) && parameterInfoToDataIndex[j] == at) return false;
    }
    (parameterIsOutput(i) ? out : in) += 1;
  }
  return in == parameterInCount && out == parameterOutCount;
}

// No two entries share an ID, and no two records an engine index.
constexpr bool idsAndEngineIndicesAreUnique() {
  for (size_t i = 0; i < parameterCount; ++i) {
    if (parameterIndexOfId(parameterInfo[i].id) != static_cast<int>(i)) return false;
  }
  for (size_t i = 0; i < parameterRealCount; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (parameterDataOfEntry(i).engineIndex == parameterDataOfEntry(j).engineIndex) return false;
    }
  }
  return true;
}

// Linear records: the table's default normalized value maps to the record's
// plain default exactly (a logarithmic one needs strictExp, so descriptor
// tests check those); plain defaults lie within their ranges.
constexpr bool defaultsAgree() {
  for (size_t i = 0; i < parameterRealCount; ++i) {
    const parameterData& r = parameterDataOfEntry(i);
    if (!(r.minValue <= r.defaultValue && r.defaultValue <= r.maxValue)) return false;
    if (r.flags & paramFlagLogarithmic) continue;
    if (r.minValue + (r.maxValue - r.minValue) * parameterInfo[i].defaultNormalizedValue != r.defaultValue) return false;
  }
  return true;
}

// The entries past the real ones are hidden pseudo-parameters, never outputs.
constexpr bool pseudoParametersAreHidden() {
  for (size_t i = parameterRealCount; i < parameterCount; ++i) {
    if (parameterIsOutput(i) || !(parameterInfo[i].flags & Steinberg_Vst_ParameterInfo_kIsHidden)) return false;
  }
  return true;
}

static_assert(parameterRealCount == parameterInCount + parameterOutCount, "one real entry per data record");
static_assert(parameterRealCount <= parameterCount, "the real entries come first in parameterInfo");
static_assert(dataIndexIsOneToOne(), "parameterInfoToDataIndex pairs entries and records one to one");
static_assert(idsAndEngineIndicesAreUnique(), "parameter IDs and engine indices are unique");
static_assert(defaultsAgree(), "default normalized and plain values agree");
static_assert(pseudoParametersAreHidden(), "entries without a data record are hidden pseudo-parameters");

}  // namespace parameter_checks
