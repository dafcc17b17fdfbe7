// Host streams for the fuzz targets: a memory stream with contents and
// misbehaviour (failing or lying seek and tell, short or lying reads, short
// writes) chosen by the fuzzer's bytes, and the check of a saved state blob.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "descriptor/descriptor.h"
#include "descriptor/state_blob.h"
#include "host/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"

// What a stream for setState / setComponentState holds and how it behaves.
// `clean` tells that no fault is switched on, so the caller may expect the
// exact result.
struct FuzzStreamPlan {
  std::vector<uint8_t> bytes;
  kvhost::MemoryStream::Faults faults;
  int64_t position = 0;
  bool clean = true;

  // Puts the faults and the position into a stream made from `bytes`.
  void applyTo(kvhost::MemoryStream& s) const {
    s.faults = faults;
    s.setPosition(position);
  }
};

// The values of one state, at their places (parameterTable's statePlace):
// what the processor saves, or what a blob it loads comes to.
struct FuzzState {
  float values[stateValueCount];
};

// The ID of the input saved at `place` of the state.
inline Steinberg_Vst_ParamID fuzzStateId(size_t place) {
  for (const ParameterRow& r : parameterTable)
    if (r.statePlace == static_cast<int>(place)) return r.id;
  return 0;
}

// The data record of the input saved at `place` of the state.
inline const parameterData& fuzzStateRecord(size_t place) { return parameterInData[stateInputSlot[place]]; }

// The state of a fresh processor: every saved input at its default.
inline FuzzState fuzzDefaultState() {
  FuzzState s;
  for (size_t place = 0; place < stateValueCount; ++place)
    s.values[place] = static_cast<float>(fuzzStateRecord(place).defaultValue);
  return s;
}

inline bool fuzzSameState(const FuzzState& a, const FuzzState& b) {
  for (size_t place = 0; place < stateValueCount; ++place)
    if (bitsOf(a.values[place]) != bitsOf(b.values[place])) return false;
  return true;
}

// A lie of a few bytes, of one whole state, a 32-bit boundary or a length no
// allocator gives.
inline int64_t fuzzLie(FuzzInput& in) {
  static const int64_t blob = static_cast<int64_t>(stateBlobSize);
  static const int64_t table[] = {1,
                                  -1,
                                  blob,
                                  -blob,
                                  blob - 1,
                                  -(blob - 1),
                                  4,
                                  -4,
                                  2147483647,
                                  -2147483648LL,
                                  2147483648LL,
                                  4294967304LL,
                                  int64_t(1) << 40,
                                  int64_t(1) << 62,
                                  -(int64_t(1) << 62)};
  return in.flag() ? in.pick(table) : in.range(-64, 64);
}

// A plan from the input: first a fault byte (mostly none: a well-behaved
// stream), then the contents (mostly the floats of a state some release
// wrote: this release's, or, while the table holds inputs the first release
// did not save, at times an older one's; else up to stateBlobSize + 15 raw
// bytes), then the position the stream is handed over at.
inline FuzzStreamPlan fuzzStreamPlan(FuzzInput& in) {
  FuzzStreamPlan plan;
  const uint8_t faults = in.rarely(3) ? in.byte() : 0;
  const int32_t blob = static_cast<int32_t>(stateBlobSize);
  kvhost::MemoryStream::Faults& f = plan.faults;
  f.seekSetFails = faults & 0x01;
  f.seekEndFails = faults & 0x02;
  f.tellFails = faults & 0x04;
  if (faults & 0x08) f.tellLie = fuzzLie(in);
  if (faults & 0x10) f.seekLie = in.range(-16, 16);
  if (faults & 0x20) f.readLimit = static_cast<int32_t>(in.range(0, blob + 1));
  if (faults & 0x40) f.readResult = in.flag() ? Steinberg_kResultFalse : Steinberg_kInvalidArgument;
  if (faults & 0x80) f.readCountLie = static_cast<int32_t>(in.range(-(blob + 1), blob + 1));
  plan.clean = (faults & ~0x40) == 0;  // the result of read alone is never examined: only its count

  if (!in.flag()) {
    size_t count = stateValueCount;
    if (stateValueCount > stateOldestCount) count = stateOldestCount + in.byte() % (stateValueCount - stateOldestCount + 1);
    plan.bytes.resize(4 * count);
    for (size_t place = 0; place < count; ++place) {
      const float v = in.interestingFloat();
      memcpy(plan.bytes.data() + 4 * place, &v, 4);
    }
  } else {
    plan.bytes.resize(in.byte() % (stateBlobSize + 16));
    in.bytes(plan.bytes.data(), plan.bytes.size());
  }
  plan.position = in.range(0, static_cast<int64_t>(plan.bytes.size()));
  return plan;
}

// The plain value the state should hold for `stored` at `place` after a blob
// is loaded: widened, clamped to its range and rounded to float32.
inline float fuzzClampedValue(size_t place, float stored) {
  const parameterData& r = fuzzStateRecord(place);
  double v = stored;
  if (v < r.minValue) {
    v = r.minValue;
  } else if (v > r.maxValue) {
    v = r.maxValue;
  }
  return static_cast<float>(v);
}

// The value at `place` of the blob `bytes` when it holds that place, else
// false.
inline bool fuzzStoredValue(const std::vector<uint8_t>& bytes, size_t place, float& value) {
  if (bytes.size() < 4 * (place + 1)) return false;
  memcpy(&value, bytes.data() + 4 * place, 4);
  return true;
}

// What a well-behaved stream with these contents must give: true when they
// are one blob of a length some release wrote (stateBlobLengthLoads) without
// NaN, with the state it comes to in `state`: its values clamped, the places
// an older, shorter blob lacks at their defaults.
inline bool fuzzBlobAccepted(const std::vector<uint8_t>& bytes, FuzzState& state) {
  if (!stateBlobLengthLoads(static_cast<int64_t>(bytes.size()))) return false;
  FuzzState loaded = fuzzDefaultState();
  for (size_t place = 0; place < stateValueCount; ++place) {
    float raw;
    if (!fuzzStoredValue(bytes, place, raw)) break;
    if (raw != raw) return false;
    loaded.values[place] = fuzzClampedValue(place, raw);
  }
  state = loaded;
  return true;
}

// A saved state: exactly stateBlobSize bytes, no NaN, every value within its
// range (as float32 can hold the bounds).
inline void fuzzCheckBlob(const std::vector<uint8_t>& blob, FuzzState& state) {
  KV_FUZZ_CHECK(blob.size() == stateBlobSize);
  memcpy(state.values, blob.data(), stateBlobSize);
  for (size_t place = 0; place < stateValueCount; ++place) {
    const float v = state.values[place];
    const parameterData& r = fuzzStateRecord(place);
    if (getenv("KV_FUZZ_DEBUG")) fprintf(stderr, "blob place %zu: %.9g\n", place, static_cast<double>(v));
    KV_FUZZ_CHECK(v == v);
    KV_FUZZ_CHECK(v >= static_cast<float>(r.minValue));
    KV_FUZZ_CHECK(v <= static_cast<float>(r.maxValue));
  }
}
