// What a random host session sends: sample rates, block sizes, parameter
// values (normalized and plain), velocities, states and value texts, each
// drawn from a seeded SessionRandom with a bias toward the values that
// matter (real rates, range edges, the smallest normal float, values just
// inside and outside 0 … 1).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "descriptor/parameters.h"
#include "abi/vst3.h"
#include "tests/sessions/session_random.h"

namespace kvsessions {

// Inputs beyond a well-behaved host's habits, each on a switch of its own.
// Off, a session sends only finite values whose every conversion stays
// finite, note channels 0 … 15 and pitches 0 … 127, and no null argument.
struct SessionOptions {
  // NaN, ±inf, magnitudes whose mapping overflows, Master tune plain values
  // and texts at or below 0 (outside the logarithm's domain), NaN velocities.
  bool nonFinite = false;
  // Note channels outside the event bus's 16 and pitches outside 0 … 127.
  bool wideChannels = false;
  // Null pointers for every argument that takes one.
  bool nullPointers = false;
};

// 1 Hz … 800 kHz: mostly the rates hosts use, then the edges, any integer,
// and fractions of a hertz.
double sampleRate(SessionRandom& r);
// The largest block a setupProcessing announces.
Steinberg_int32 maxBlockSize(SessionRandom& r);
// 0 … maxBlock samples: 0, 1, odd sizes, powers of two, the largest.
Steinberg_int32 blockSize(SessionRandom& r, Steinberg_int32 maxBlock);
// Any row of the parameter table, an input most of the time, the output
// less often, a MIDI pseudo-parameter less still, now and then an ID that is
// none of the table's.
Steinberg_Vst_ParamID parameterId(SessionRandom& r);
// A normalized value: the edges of 0 … 1 and just beyond, tiny values, values
// that put Volume next to the smallest normal float, decimal fractions, any.
double normalizedValue(SessionRandom& r, const SessionOptions& o);
// A plain value for parameter id, in its unit: its range edges, inside,
// beyond (above 0 for a logarithmic one unless non-finite answers are
// wanted); a normalized value for the parameters without a mapping.
double plainValue(SessionRandom& r, Steinberg_Vst_ParamID id, const SessionOptions& o);
// A note event's velocity: the usual ones, soft, wrapping, negative, tiny.
float velocity(SessionRandom& r, const SessionOptions& o);
// A component state: the last one the processor saved (when there is one),
// edge values, random values and bytes, wrong lengths, and, while the table
// saves inputs the first release did not, now and then the shorter state of
// an earlier release.
std::vector<uint8_t> stateBytes(SessionRandom& r, const std::vector<uint8_t>& lastSaved);
// The ID of the input saved at `place` of the state (below stateValueCount).
Steinberg_Vst_ParamID stateParameterId(size_t place);
// A text a user might type for parameter id: digits, a point, a sign, a unit
// or stray letters after the number.
std::u16string valueText(SessionRandom& r, Steinberg_Vst_ParamID id, const SessionOptions& o);

}  // namespace kvsessions
