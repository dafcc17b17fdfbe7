// Buses, parameters and the rules that map parameter values between their
// normalized (0 … 1) and plain forms. Shared by both flavours.
#pragma once

#include <math.h>

#include "abi/vst3.h"

// ---- Buses: one mono audio output, one 16-channel event input ---------------

inline constexpr Steinberg_Vst_BusInfo busInfoAudioOutput = {
    Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 1, u"Output",
    Steinberg_Vst_BusTypes_kMain,    Steinberg_Vst_BusInfo_kDefaultActive,
};
inline constexpr Steinberg_Vst_BusInfo busInfoMidiInput = {
    Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 16, u"MIDI input",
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

inline constexpr size_t parameterCount = 6;
inline constexpr Steinberg_Vst_ParameterInfo parameterInfo[parameterCount] = {
    {paramIdVolume, u"Volume", u"Volume", u"%", 0, 0.5, Steinberg_Vst_kRootUnitId, kAutomate},
    {paramIdMasterTune, u"Master tune", u"Master tune", u"Hz", 0, 0.5, Steinberg_Vst_kRootUnitId, kAutomate},
    {paramIdLevel, u"Level", u"Level", u"dB", 0, 0.0, Steinberg_Vst_kRootUnitId, Steinberg_Vst_ParameterInfo_kIsReadOnly},
    {paramIdChannelPressure, u"MIDI input Channel Pressure", u"MIDI input Chan Pres", u"", 0, 0.0, Steinberg_Vst_kRootUnitId,
     kHiddenAutomate},
    {paramIdPitchBend, u"MIDI input Pitch Bend", u"MIDI input Pitch Bend", u"", 0, 0.5, Steinberg_Vst_kRootUnitId, kHiddenAutomate},
    {paramIdModWheel, u"MIDI input Mod Wheel", u"MIDI input Mod Wheel", u"", 0, 0.0, Steinberg_Vst_kRootUnitId, kHiddenAutomate},
};

// ---- Data records of the three real parameters -----------------------------

// Bits of parameterData::flags.
enum : uint32_t {
  paramFlagBoolean = 1,      // stored value is 1.0 or 0.0
  paramFlagBoolean2 = 2,     // treated exactly like paramFlagBoolean
  paramFlagInteger = 4,      // stored value rounded half away from zero (unless boolean)
  paramFlagLogarithmic = 8,  // plain = min × exp(logSpan × normalized)
};

struct parameterData {
  size_t engineIndex;  // parameter index inside the synth engine
  double minValue;     // plain minimum
  double maxValue;     // plain maximum
  double defaultValue; // plain default
  uint32_t flags;      // paramFlag* bits
  double logSpan;      // ln(maxValue / minValue) when logarithmic, else 0 (stored, not recomputed)
};

// Input parameters: slot 0 Volume (%), slot 1 Master tune (Hz, one semitone
// either side of 440).
inline constexpr size_t parameterInCount = 2;
inline constexpr parameterData parameterInData[parameterInCount] = {
    {0, 0.0, 100.0, 50.0, 0, 0.0},
    {1, 415.304697579945, 466.1637615180899, 440.0, paramFlagLogarithmic, 0.11552453009332472},
};
// Output parameter: Level (dB), reported by the processor.
inline constexpr parameterData parameterOutData[1] = {
    {2, -60.0, 0.0, -60.0, 0, 0.0},
};
// For parameter table entries 0 … 2: position of the data record, in
// parameterOutData for read-only entries, else in parameterInData.
inline constexpr size_t parameterInfoToDataIndex[3] = {0, 1, 0};

// Plain value of normalized n; no rounding, no clamping.
inline double paramMapToPlain(const parameterData& r, double n) {
  if (r.flags & paramFlagLogarithmic) return r.minValue * exp(r.logSpan * n);
  return r.minValue + (r.maxValue - r.minValue) * n;
}

// Normalized value of plain p; no clamping.
inline double paramMapToNormalized(const parameterData& r, double p) {
  if (r.flags & paramFlagLogarithmic) return log(p / r.minValue) / r.logSpan;
  return (p - r.minValue) / (r.maxValue - r.minValue);
}

// The plain value a received normalized value sets: mapped, rounded by the
// record's flags, clamped to minValue … maxValue. A NaN passes the clamp.
inline double paramStoredValue(const parameterData& r, double n) {
  double p = paramMapToPlain(r, n);
  if (r.flags & (paramFlagBoolean | paramFlagBoolean2)) {
    p = p >= 0.5 ? 1.0 : 0.0;
  } else if (r.flags & paramFlagInteger) {
    p = p >= 0 ? p + 0.5 : p - 0.5;
    p = static_cast<double>(static_cast<int32_t>(p));
  }
  if (p < r.minValue) {
    p = r.minValue;
  } else if (p > r.maxValue) {
    p = r.maxValue;
  }
  return p;
}

// The data record of parameter table entry i (0 … 2).
inline const parameterData& parameterDataOfEntry(size_t i) {
  return (parameterInfo[i].flags & Steinberg_Vst_ParameterInfo_kIsReadOnly) ? parameterOutData[parameterInfoToDataIndex[i]]
                                                                              : parameterInData[parameterInfoToDataIndex[i]];
}
