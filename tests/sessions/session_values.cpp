/*
 * Turns a seeded stream of random numbers into the inputs of a host session. Most functions first
 * draw a weighted kind of value, then a value of that kind, so rare edges turn up often. The
 * caller's SessionRandom is the state they share: every draw moves it on, so adding, dropping or
 * reordering one changes all that follows for that seed, and with it the digests. Where two draws
 * make one value, each has a statement of its own, because C++ leaves the order of operands and
 * arguments open. IDs and states follow the parameter table and change with it.
 */
#include "tests/sessions/session_values.h"

#include <float.h>
#include <string.h>

#include <limits>

#include "tests/support/parameter_facts.h"

namespace kvsessions {

namespace {

// A double from an integer below 2^53 in magnitude: exact.
double exactly(int64_t k) { return static_cast<double>(k); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// Taken from the table, so the edges plainValue sends move with the range of Master tune.
const double kTuneMin = parameterRecordOf(paramIdMasterTune).minValue;
const double kTuneMax = parameterRecordOf(paramIdMasterTune).maxValue;

// How often parameterId draws each row of the table, by its role, and, last,
// an ID that is none of them.
struct IdWeights {
  // One slot more than the table has rows; the last stands for an unknown ID.
  uint32_t weights[parameterCount + 1];
};
constexpr IdWeights idWeights() {
  IdWeights t{};
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRole role = parameterTable[i].role;
    // Weights count per row: an input comes up ten times as often as a row that is neither input
    // nor output (40 to 4), and twenty times as often as an unknown ID (40 to 2).
    t.weights[i] = role == ParameterRole::input ? 40 : role == ParameterRole::output ? 6 : 4;
  }
  t.weights[parameterCount] = 2;
  return t;
}
constexpr IdWeights kIdWeights = idWeights();

// The record of a real parameter (an input or an output), or null.
const parameterData* recordOf(Steinberg_Vst_ParamID id) {
  const int i = parameterIndexOfId(id);
  // Rows from parameterRealCount on have no record and give null, as unknown IDs do.
  return i >= 0 && static_cast<size_t>(i) < parameterRealCount ? &parameterDataOfEntry(static_cast<size_t>(i)) : nullptr;
}

bool isLogarithmic(Steinberg_Vst_ParamID id) {
  const parameterData* d = recordOf(id);
  return d != nullptr && (d->flags & paramFlagLogarithmic) != 0;
}

// A plain value of a real parameter the draws below do not name: its range
// edges, just beyond them, inside, around; for a logarithmic one, unless
// non-finite answers are wanted, above 0.
double plainValueOfRecord(SessionRandom& r, const parameterData& d, bool edge, const SessionOptions& o) {
  const double span = d.maxValue - d.minValue;
  const bool positive = (d.flags & paramFlagLogarithmic) != 0 && !o.nonFinite;
  // For a linear range 0 … 10 low is -1, and the last draw below runs from -1 to 15. For a
  // logarithmic range that starts at 400 low is 200: halving keeps it above 0, where subtracting a
  // tenth of a wide span might not.
  const double low = positive ? d.minValue * 0.5 : d.minValue - 0.1 * span;
  const double edges[] = {
      d.minValue, d.maxValue, d.defaultValue, d.minValue - 1e-9 * span, d.maxValue + 1e-9 * span, low, d.maxValue + 0.5 * span};
  if (edge) return r.pick(edges);
  // Steps of a ten-thousandth of the range, so the ends themselves can come up.
  if (r.oneIn(2)) return d.minValue + span * (exactly(r.between(0, 10000)) / 10000.0);
  return low + (d.maxValue + 0.5 * span - low) * r.unit();
}

// A state of this release: Volume and Master tune as given, every other
// saved input a value in or around its range; now and then, while the table
// saves inputs the first release did not, cut to an earlier release's length.
std::vector<uint8_t> stateOf(SessionRandom& r, float volume, float tune) {
  float values[parameterInCount];
  // Defaults first, so an input that the state does not save still has a value when the blob is
  // encoded.
  for (size_t i = 0; i < parameterInCount; ++i) values[i] = static_cast<float>(parameterInData[i].defaultValue);
  values[parameterSlotOfId(paramIdVolume)] = volume;
  values[parameterSlotOfId(paramIdMasterTune)] = tune;
  for (size_t place = 0; place < stateValueCount; ++place) {
    const Steinberg_Vst_ParamID id = stateParameterId(place);
    // Skipped without a draw: the caller chose these two values.
    if (id == paramIdVolume || id == paramIdMasterTune) continue;
    const parameterData& d = parameterInData[stateInputSlot[place]];
    // The factor runs from -0.1 to 1.1, so a range 0 … 10 gives -1 … 11 and each saved value falls
    // on both sides of its limits.
    values[stateInputSlot[place]] = static_cast<float>(d.minValue + (d.maxValue - d.minValue) * (-0.1 + 1.2 * r.unit()));
  }
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  size_t length = stateBlobSize;
  // The sizes are compared first, so no draw is spent while there is no shorter length to cut to.
  // A cut keeps whole values of 4 bytes, at least stateOldestCount of them and at most all but
  // one.
  if (stateBlobSize > stateBlobOldestSize && r.oneIn(4))
    length =
        4 * static_cast<size_t>(r.between(static_cast<int64_t>(stateOldestCount), static_cast<int64_t>(stateValueCount) - 1));
  return std::vector<uint8_t>(blob, blob + length);
}

}  // namespace

// Searches the table row by row and gives 0 when no row is saved at that place.
Steinberg_Vst_ParamID stateParameterId(size_t place) {
  for (const ParameterRow& row : parameterTable)
    if (row.statePlace == static_cast<int>(place)) return row.id;
  return 0;
}

double sampleRate(SessionRandom& r) {
  static const double common[] = {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 22050.0,  32000.0,
                                  8000.0,  11025.0, 16000.0, 24000.0, 352800.0, 384000.0, 705600.0, 768000.0};
  static const double edges[] = {1.0, 2.0, 3.0, 7.0, 100.0, 799999.0, 800000.0, 44099.5, 48000.25, 1.5};
  // The weights add up to 100, so they read as percentages.
  static const uint32_t weights[] = {70, 10, 10, 10};
  switch (r.weighted(weights)) {
    case 0: return r.pick(common);
    case 1: return r.pick(edges);
    case 2: return exactly(r.between(1, 800000));
    default: {  // a whole number of hertz and a multiple of 2^-10
      // At most 799999 + 1023/1024, so the sum stays below 800000, and a double holds it exactly.
      const double hertz = exactly(r.between(1, 799999));
      return hertz + exactly(r.between(0, 1023)) * 0x1p-10;
    }
  }
}

Steinberg_int32 maxBlockSize(SessionRandom& r) {
  // 512 and 1024 stand twice to double their chance, 2 in 14 each.
  static const Steinberg_int32 sizes[] = {32, 64, 100, 128, 256, 441, 480, 512, 512, 1000, 1024, 1024, 2048, 4096};
  return r.pick(sizes);
}

// maxBlock must be at least 1: case 1 returns 1 without comparing, and case 3 draws from 1 up to
// it.
Steinberg_int32 blockSize(SessionRandom& r, Steinberg_int32 maxBlock) {
  static const uint32_t weights[] = {4, 4, 20, 40, 12, 20};
  switch (r.weighted(weights)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return maxBlock;
    case 3: return static_cast<Steinberg_int32>(r.between(1, maxBlock));
    case 4: {
      // Odd sizes from 3 to 63, held to maxBlock: with a maxBlock of 32, a draw of 45 becomes 32.
      const Steinberg_int32 odd = static_cast<Steinberg_int32>(2 * r.between(1, 31) + 1);
      return odd < maxBlock ? odd : maxBlock;
    }
    default: {
      Steinberg_int32 p = 1;
      // Up to 12 doublings reach 4096, the largest size maxBlockSize gives. A maxBlock of 100
      // stops them at 64.
      for (uint32_t k = r.below(13); k > 0 && p * 2 <= maxBlock; --k) p *= 2;
      return p;
    }
  }
}

Steinberg_Vst_ParamID parameterId(SessionRandom& r) {
  // An index equal to parameterCount is the extra slot of the weights, the unknown ID.
  const size_t i = r.weighted(kIdWeights.weights);
  if (i < parameterCount) return parameterInfo[i].id;
  // These must stay out of the table: a new row with one of these IDs would make that pick a known
  // parameter.
  static const Steinberg_Vst_ParamID unknown[] = {0, 1, 0xFFFFFFFFu, paramIdVolume + 1, paramIdMasterTune ^ 0x80000000u};
  return r.pick(unknown);
}

double normalizedValue(SessionRandom& r, const SessionOptions& o) {
  // 1.1754943333060567e-40: Volume 100 times this is the smallest normal
  // float, give or take; 0.00046633909002016403: a Master tune whose
  // exponential sits next to a rounding boundary.
  static const double edges[] = {0.0,
                                 1.0,
                                 0.5,
                                 -0.0,
                                 0.25,
                                 0.75,
                                 0x1p-1074,
                                 0x1p-1022,
                                 1e-300,
                                 1e-37,
                                 1.1754943333060567e-40,
                                 0x1p-60,
                                 0x1p-24,
                                 1 - 0x1p-53,
                                 1 - 0x1p-30,
                                 1 + 0x1p-52,
                                 0.999999,
                                 0.000001,
                                 0.00046633909002016403,
                                 0.72,
                                 0.1,
                                 0.3,
                                 1.5,
                                 -0.25,
                                 2.0,
                                 -1.0,
                                 3.0};
  static const double extreme[] = {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300, DBL_MAX, -DBL_MAX, 1e20, -1e20};
  static const uint32_t weights[] = {30, 20, 10, 20, 5, 5, 5, 5};
  switch (r.weighted(weights)) {
    case 0:
      // With the option off oneIn is not called, so one seed gives different sequences with and
      // without nonFinite. With it on, a quarter of this case is extreme.
      if (o.nonFinite && r.oneIn(4)) return r.pick(extreme);
      return r.pick(edges);
    case 1: return exactly(r.between(0, 100)) / 100.0;
    case 2: return exactly(r.between(0, 1000)) / 1000.0;
    case 3: return r.unit();
    case 4:  // Volume times 100 within two float steps of the smallest normal, in quarter steps
      // A float step here is 2^-149, so 2^-151 is a quarter of one and 8 of them make two steps.
      // Dividing by 100 undoes the scaling to Volume.
      return (0x1p-126 + exactly(r.between(-8, 8)) * 0x1p-151) / 100.0;
    case 5: {  // just above 0
      double scale = 0x1p-20;
      // Up to 39 halvings bring scale from 2^-20 to 2^-59, so the results lie between 2^-59 and 16
      // * 2^-20 = 2^-16.
      for (uint32_t k = r.below(40); k > 0; --k) scale *= 0.5;
      return exactly(r.between(1, 16)) * scale;
    }
    case 6:  // just below 1
      // 2^-53 is the distance between doubles just below 1, so each step is exact; 0 steps give 1
      // itself.
      return 1.0 - exactly(r.between(0, 64)) * 0x1p-53;
    default:  // around and beyond 0 … 1
      return -2.0 + 5.0 * r.unit();
  }
}

double plainValue(SessionRandom& r, Steinberg_Vst_ParamID id, const SessionOptions& o) {
  // Drawn before id is looked at, so it is spent for every parameter.
  const bool edge = r.oneIn(3);
  if (id == paramIdVolume) {
    static const double edges[] = {0.0, 100.0, 50.0, -0.0, 1e-35, 0x1p-126, 0x1p-149, 100.0000001, -5.0, 150.0, 99.99, 30.0};
    if (edge) return r.pick(edges);
    return r.oneIn(2) ? exactly(r.between(0, 10000)) / 100.0 : -50.0 + 200.0 * r.unit();
  }
  if (id == paramIdMasterTune) {
    static const double edges[] = {kTuneMin, kTuneMax, 440.0, 415.3, 466.16, 0.001, 1e-300, 1e6, 1000.0, 1.0, 452.0, 400.0};
    static const double outside[] = {0.0, -0.0, -1.0, -440.0, kInf, -kInf, kNaN};
    // The values outside the logarithm's domain need nonFinite; without it only the edges above 0
    // are sent.
    if (edge) return o.nonFinite && r.oneIn(3) ? r.pick(outside) : r.pick(edges);
    // Either hundredths from 415.30 to 466.17, or anything from 1 to 1000, far beyond the range
    // but still above 0.
    return r.oneIn(2) ? exactly(r.between(41530, 46617)) / 100.0 : 1.0 + 999.0 * r.unit();
  }
  if (id == paramIdLevel) {
    static const double edges[] = {-60.0, 0.0, -30.0, -60.0000001, 1.0, -100.0, -0.0, -59.99};
    if (edge) return r.pick(edges);
    // The second half runs from 30 down to -90, past both ends of -60 … 0.
    return r.oneIn(2) ? exactly(r.between(-6000, 0)) / 100.0 : 30.0 - 120.0 * r.unit();
  }
  // Reached only by parameters not named above, so the draws of those three do not depend on other
  // rows of the table.
  if (const parameterData* d = recordOf(id)) return plainValueOfRecord(r, *d, edge, o);
  return normalizedValue(r, o);
}

float velocity(SessionRandom& r, const SessionOptions& o) {
  static const float table[] = {1.0f,   0.8f,  0.5f,    0.25f,  1.0f / 127.0f, 0.003f,    0.0f,   2.0f,
                                2.016f, -0.5f, -0.005f, 1e-40f, 1e10f,         0x1p-126f, 0.0078f};
  static const float extreme[] = {kNaNf, kInff, -kInff};
  static const uint32_t weights[] = {50, 30, 20};
  switch (r.weighted(weights)) {
    case 0:
      if (o.nonFinite && r.oneIn(8)) return r.pick(extreme);
      return r.pick(table);
    // The 128 steps of a MIDI velocity, scaled to 0 … 1.
    case 1: return static_cast<float>(exactly(r.between(0, 127)) / 127.0);
    default: return static_cast<float>(r.unit());
  }
}

std::vector<uint8_t> stateBytes(SessionRandom& r, const std::vector<uint8_t>& lastSaved) {
  static const float edges[][2] = {{50.0f, 440.0f},   {0.0f, 415.3047f},   {100.0f, 466.16376f}, {200.0f, 1000.0f},
                                   {-5.0f, 0.0f},     {0x1p-126f, 440.0f}, {1e-40f, 440.0f},     {1e-35f, 440.0f},
                                   {99.99f, 466.16f}, {-0.0f, 440.0f},     {kInff, -kInff},      {kNaNf, 440.0f},
                                   {50.0f, -kNaNf},   {75.0f, 452.0f},     {150.0f, 400.0f},     {0x1p-149f, 0x1p-149f}};
  static const uint32_t weights[] = {35, 25, 10, 10, 20};
  switch (r.weighted(weights)) {
    case 0:
      // With nothing saved yet this case joins the next without another draw, so edge pairs then
      // come up 60 times in 100 instead of 25.
      if (!lastSaved.empty()) return lastSaved;
      [[fallthrough]];
    case 1: {
      // Volume first, then Master tune, the order stateOf takes them in.
      const float* pair = r.pick(edges);
      return stateOf(r, pair[0], pair[1]);
    }
    case 2: {
      // None a release wrote: empty, one value short of the first release's,
      // a byte short of this one's or over, a value over, twice as long.
      static const size_t lengths[] = {
          0, stateBlobOldestSize - 4, stateBlobSize - 1, stateBlobSize + 1, stateBlobSize + 4, 2 * stateBlobSize};
      std::vector<uint8_t> bytes(r.pick(lengths));
      // One draw a byte, so the length picked also decides how far the generator moves on.
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(r.below(256));
      return bytes;
    }
    case 3: {
      // The full length with random bits, so the values can be any float, NaN among them.
      std::vector<uint8_t> bytes(stateBlobSize);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(r.below(256));
      return bytes;
    }
    default: {
      const float volume = static_cast<float>(-10.0 + 120.0 * r.unit());
      const float tune = static_cast<float>(400.0 + 80.0 * r.unit());
      return stateOf(r, volume, tune);
    }
  }
}

std::u16string valueText(SessionRandom& r, Steinberg_Vst_ParamID id, const SessionOptions& o) {
  // A logarithmic parameter (Master tune) reads its text through a
  // logarithm: unless non-finite answers are wanted, the number is above 0
  // (no sign, a leading digit 1-9).
  const bool positive = isLogarithmic(id) && !o.nonFinite;
  std::u16string text;
  // No draw is spent on a sign when the number has to be positive.
  if (!positive && r.oneIn(4)) text += u'-';
  // 1 to 4 digits for a positive number, otherwise 0 to 4. With none, the text may be empty or
  // start at the point.
  const uint32_t integerDigits = positive ? 1 + r.below(4) : r.below(5);
  for (uint32_t i = 0; i < integerDigits; ++i)
    text += static_cast<char16_t>(u'0' + (positive && i == 0 ? 1 + r.below(9) : r.below(10)));
  if (r.oneIn(2)) {
    text += u'.';
    // Up to three decimals; with none the text keeps a bare point, as in "12.".
    for (uint32_t i = r.below(4); i > 0; --i) text += static_cast<char16_t>(u'0' + r.below(10));
  }
  // Three of the ten are empty, so some texts end with the number. The others follow whatever
  // stands before them, as in "12.3.5" or "44-1".
  static const char16_t* const tails[] = {u"", u"", u"", u" %", u"Hz", u"e3", u"abc", u" ", u"-1", u".5"};
  text += r.pick(tails);
  return text;
}

}  // namespace kvsessions
