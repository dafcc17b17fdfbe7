// Buses, parameters and the rules that map parameter values between their
// normalized (0 … 1) and plain forms. Shared by both flavours.
//
// Every fact about a parameter is written once, in its row of
// parameterTable below (and its ID in the ID list). The tables the
// controller and processor read (parameterInfo, parameterInData,
// parameterOutData, parameterInfoToDataIndex), the counts, the slot of an ID
// and the saved state's layout are derived from it, and the checks at the
// end of this file fail the build when the rows disagree.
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

// A random 32-bit number each, never one used before: hosts store automation
// and projects by ID, so a shipped ID never changes.
enum : Steinberg_Vst_ParamID {
  paramIdVolume = 0x06DC463A,
  paramIdMasterTune = 0x7C106F15,
  paramIdLevel = 0x3D68AE84,
  paramIdChannelPressure = 0x03A468FF,
  paramIdPitchBend = 0x67750F56,
  paramIdModWheel = 0x0FAD1EC0,
};

// ---- The parameter table: one row per parameter ---------------------------

// Bits of parameterData::flags, the mapping and rounding of a value.
enum : uint32_t {
  paramFlagBoolean = 1,      // stored value is 1.0 or 0.0
  paramFlagBoolean2 = 2,     // treated exactly like paramFlagBoolean
  paramFlagInteger = 4,      // stored value rounded half away from zero (unless boolean)
  paramFlagLogarithmic = 8,  // plain = min × e^(logSpan × normalized)
};

// What a parameter is: an input the host sets, the output the processor
// reports, or a hidden target of the controller's MIDI mapping.
enum class ParameterRole : uint8_t { input, output, midi };

// Place in the saved state of a row that is not saved.
inline constexpr int kNotSaved = -1;

// One parameter: what the controller reports of it (id … flags), and for an
// input or an output its data record (engineIndex … logSpan) and, for a saved
// input, its place in the state.
struct ParameterRow {
  ParameterRole role;
  Steinberg_Vst_ParamID id;
  const char16_t* title;
  const char16_t* shortTitle;
  const char16_t* units;
  Steinberg_int32 flags;     // kCanAutomate, kIsReadOnly, kIsHidden
  double defaultNormalized;  // the plain default's normalized value
  size_t engineIndex;        // index inside the synth engine
  double minValue;           // plain minimum
  double maxValue;           // plain maximum
  double defaultValue;       // plain default
  uint32_t mapFlags;         // paramFlag* bits
  double logSpan;            // ln(maxValue / minValue) when logarithmic, else 0 (stored, not recomputed)
  int statePlace;            // 0, 1, … in the saved state, or kNotSaved
};

// The row of an input: automatable, saved at `place` in the state (an input
// added later takes the next free place, so older states still load).
constexpr ParameterRow inputParameter(Steinberg_Vst_ParamID id, const char16_t* title, const char16_t* shortTitle,
                                      const char16_t* units, double defaultNormalized, size_t engineIndex, double minValue,
                                      double maxValue, double defaultValue, uint32_t mapFlags, double logSpan, int place) {
  return {ParameterRole::input,
          id,
          title,
          shortTitle,
          units,
          Steinberg_Vst_ParameterInfo_kCanAutomate,
          defaultNormalized,
          engineIndex,
          minValue,
          maxValue,
          defaultValue,
          mapFlags,
          logSpan,
          place};
}
// The row of an output: read-only, reported by the processor, not saved.
constexpr ParameterRow outputParameter(Steinberg_Vst_ParamID id, const char16_t* title, const char16_t* shortTitle,
                                       const char16_t* units, double defaultNormalized, size_t engineIndex, double minValue,
                                       double maxValue, double defaultValue) {
  return {ParameterRole::output,
          id,
          title,
          shortTitle,
          units,
          Steinberg_Vst_ParameterInfo_kIsReadOnly,
          defaultNormalized,
          engineIndex,
          minValue,
          maxValue,
          defaultValue,
          0,
          0.0,
          kNotSaved};
}
// The row of a MIDI pseudo-parameter: hidden, automatable, no data record.
constexpr ParameterRow midiParameter(Steinberg_Vst_ParamID id, const char16_t* title, const char16_t* shortTitle,
                                     double defaultNormalized) {
  return {ParameterRole::midi,
          id,
          title,
          shortTitle,
          u"",
          Steinberg_Vst_ParameterInfo_kCanAutomate | Steinberg_Vst_ParameterInfo_kIsHidden,
          defaultNormalized,
          0,
          0.0,
          0.0,
          0.0,
          0,
          0.0,
          kNotSaved};
}

// The order here is the order the controller reports: inputs and outputs
// first, the MIDI pseudo-parameters last. Master tune spans one semitone
// either side of 440 Hz; its logSpan is ln(max / min).
// clang-format off
inline constexpr ParameterRow parameterTable[] = {
    //             id                   title           short title     units  normalized  engine index           min               max                 default  mapping               logSpan              state
    inputParameter(paramIdVolume,       u"Volume",      u"Volume",      u"%",  0.5,        engineParamVolume,     0.0,              100.0,              50.0,    0,                    0.0,                 0),
    inputParameter(paramIdMasterTune,   u"Master tune", u"Master tune", u"Hz", 0.5,        engineParamMasterTune, 415.304697579945, 466.1637615180899,  440.0,   paramFlagLogarithmic, 0.11552453009332472, 1),
    outputParameter(paramIdLevel,       u"Level",       u"Level",       u"dB", 0.0,        engineParamLevel,      -60.0,            0.0,                -60.0),
    midiParameter(paramIdChannelPressure, u"MIDI input Channel Pressure", u"MIDI input Chan Pres",  0.0),
    midiParameter(paramIdPitchBend,       u"MIDI input Pitch Bend",       u"MIDI input Pitch Bend", 0.5),
    midiParameter(paramIdModWheel,        u"MIDI input Mod Wheel",        u"MIDI input Mod Wheel",  0.0),
};
// clang-format on

// The number of values the first release saved: every state since holds at
// least these, the first `stateOldestCount` places. A shorter one is refused.
inline constexpr size_t stateOldestCount = 2;

// ---- Derived from the table: what the controller, processor and state read -

inline constexpr size_t parameterCount = std::size(parameterTable);

// The number of rows of one role.
constexpr size_t parameterCountOf(ParameterRole role) {
  size_t n = 0;
  for (const ParameterRow& r : parameterTable) n += r.role == role ? 1 : 0;
  return n;
}
inline constexpr size_t parameterInCount = parameterCountOf(ParameterRole::input);
inline constexpr size_t parameterOutCount = parameterCountOf(ParameterRole::output);
// The real parameters (inputs and outputs) are the first rows of the table.
inline constexpr size_t parameterRealCount = parameterInCount + parameterOutCount;

// The data record of a real parameter: its engine index, range and mapping.
struct parameterData {
  size_t engineIndex;   // parameter index inside the synth engine
  double minValue;      // plain minimum
  double maxValue;      // plain maximum
  double defaultValue;  // plain default
  uint32_t flags;       // paramFlag* bits
  double logSpan;       // ln(maxValue / minValue) when logarithmic, else 0 (stored, not recomputed)
};

namespace parameter_tables {

template <typename T, size_t N>
struct Rows {
  T rows[N];
};

constexpr void copyText(Steinberg_Vst_String128& to, const char16_t* from) {
  for (size_t k = 0; from[k] != 0 && k + 1 < std::size(to); ++k) to[k] = from[k];
}

constexpr Rows<Steinberg_Vst_ParameterInfo, parameterCount> infos() {
  Rows<Steinberg_Vst_ParameterInfo, parameterCount> t{};
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRow& r = parameterTable[i];
    Steinberg_Vst_ParameterInfo& info = t.rows[i];
    info.id = r.id;
    copyText(info.title, r.title);
    copyText(info.shortTitle, r.shortTitle);
    copyText(info.units, r.units);
    info.stepCount = 0;
    info.defaultNormalizedValue = r.defaultNormalized;
    info.unitId = Steinberg_Vst_kRootUnitId;
    info.flags = r.flags;
  }
  return t;
}

template <ParameterRole role, size_t N>
constexpr Rows<parameterData, N> records() {
  Rows<parameterData, N> t{};
  size_t n = 0;
  for (const ParameterRow& r : parameterTable) {
    if (r.role == role) t.rows[n++] = {r.engineIndex, r.minValue, r.maxValue, r.defaultValue, r.mapFlags, r.logSpan};
  }
  return t;
}

constexpr Rows<size_t, parameterRealCount> dataIndices() {
  Rows<size_t, parameterRealCount> t{};
  size_t in = 0, out = 0;
  for (size_t i = 0; i < parameterRealCount; ++i) {
    t.rows[i] = parameterTable[i].role == ParameterRole::output ? out++ : in++;
  }
  return t;
}

inline constexpr auto kInfo = infos();
inline constexpr auto kInData = records<ParameterRole::input, parameterInCount>();
inline constexpr auto kOutData = records<ParameterRole::output, parameterOutCount>();
inline constexpr auto kDataIndex = dataIndices();

}  // namespace parameter_tables

// What the controller reports for each row, in the table's order.
inline constexpr const Steinberg_Vst_ParameterInfo (&parameterInfo)[parameterCount] = parameter_tables::kInfo.rows;
// The inputs' data records in table order: the slot of an input is its
// position here, and the processor's and controller's value arrays follow it.
inline constexpr const parameterData (&parameterInData)[parameterInCount] = parameter_tables::kInData.rows;
// The outputs' data records (Level), reported by the processor.
inline constexpr const parameterData (&parameterOutData)[parameterOutCount] = parameter_tables::kOutData.rows;
// For each real row: the position of its data record, in parameterOutData
// for an output, else in parameterInData.
inline constexpr const size_t (&parameterInfoToDataIndex)[parameterRealCount] = parameter_tables::kDataIndex.rows;

// ---- The saved state's layout, from the rows' places ------------------------

// The number of values a state of this release holds: one per saved input.
constexpr size_t stateCountSaved() {
  size_t n = 0;
  for (const ParameterRow& r : parameterTable) n += r.statePlace != kNotSaved ? 1 : 0;
  return n;
}
inline constexpr size_t stateValueCount = stateCountSaved();

namespace parameter_tables {
constexpr Rows<size_t, stateValueCount> stateSlots() {
  Rows<size_t, stateValueCount> t{};
  size_t slot = 0;
  for (const ParameterRow& r : parameterTable) {
    if (r.role != ParameterRole::input) continue;
    if (r.statePlace >= 0 && static_cast<size_t>(r.statePlace) < stateValueCount) t.rows[r.statePlace] = slot;
    ++slot;
  }
  return t;
}
inline constexpr auto kStateSlot = stateSlots();
}  // namespace parameter_tables

// The input slot (parameterInData) of the value at each place of the state.
inline constexpr const size_t (&stateInputSlot)[stateValueCount] = parameter_tables::kStateSlot.rows;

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

// Place in the saved state of parameter `id`, or kNotSaved for a parameter
// the state does not hold and for any other ID. [any thread]
constexpr int statePlaceOfId(Steinberg_Vst_ParamID id) {
  const int i = parameterIndexOfId(id);
  return i < 0 ? kNotSaved : parameterTable[i].statePlace;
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

// Inputs and outputs come first, the MIDI pseudo-parameters after them;
// an output is read-only, an input is not, a pseudo-parameter is hidden.
constexpr bool rolesAreInOrder() {
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRow& r = parameterTable[i];
    if ((i < parameterRealCount) == (r.role == ParameterRole::midi)) return false;
    if (parameterIsOutput(i) != (r.role == ParameterRole::output)) return false;
    if (r.role == ParameterRole::midi && !(r.flags & Steinberg_Vst_ParameterInfo_kIsHidden)) return false;
  }
  return true;
}

// Only inputs are saved, each place 0 … stateValueCount - 1 is taken once,
// and a state of this release holds at least what the first release saved.
constexpr bool statePlacesAreDense() {
  for (size_t place = 0; place < stateValueCount; ++place) {
    size_t n = 0;
    for (const ParameterRow& r : parameterTable) n += r.statePlace == static_cast<int>(place) ? 1 : 0;
    if (n != 1) return false;
  }
  for (const ParameterRow& r : parameterTable) {
    if (r.statePlace != kNotSaved && (r.role != ParameterRole::input || r.statePlace < 0)) return false;
  }
  return stateOldestCount >= 1 && stateOldestCount <= stateValueCount;
}

// Every text fits its 128-unit field with the terminating zero.
constexpr bool textsFit() {
  for (const ParameterRow& r : parameterTable) {
    const char16_t* const texts[] = {r.title, r.shortTitle, r.units};
    for (const char16_t* s : texts) {
      size_t n = 0;
      while (s[n] != 0) ++n;
      if (n >= sizeof(Steinberg_Vst_String128) / sizeof(Steinberg_char16)) return false;
    }
  }
  return true;
}

static_assert(parameterRealCount <= parameterCount, "the real entries come first in parameterInfo");
static_assert(dataIndexIsOneToOne(), "parameterInfoToDataIndex pairs entries and records one to one");
static_assert(idsAndEngineIndicesAreUnique(), "parameter IDs and engine indices are unique");
static_assert(defaultsAgree(), "default normalized and plain values agree");
static_assert(rolesAreInOrder(), "inputs and outputs first, then hidden MIDI pseudo-parameters; outputs read-only");
static_assert(statePlacesAreDense(), "saved inputs take the state's places 0, 1, … once each");
static_assert(textsFit(), "titles and units fit 127 UTF-16 units");

}  // namespace parameter_checks
