// Host streams for the fuzz targets: a memory stream with contents and
// misbehaviour (failing or lying seek and tell, short or lying reads, short
// writes) chosen by the fuzzer's bytes, and the check of a saved state blob.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "descriptor/descriptor.h"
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

// A lie of a few bytes, a 32-bit boundary or a length no allocator gives.
inline int64_t fuzzLie(FuzzInput& in) {
  static const int64_t table[] = {1,
                                  -1,
                                  8,
                                  -8,
                                  7,
                                  -7,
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
// stream), then the contents (mostly two floats, else up to 23 raw bytes),
// then the position the stream is handed over at.
inline FuzzStreamPlan fuzzStreamPlan(FuzzInput& in) {
  FuzzStreamPlan plan;
  const uint8_t faults = in.rarely(3) ? in.byte() : 0;
  kvhost::MemoryStream::Faults& f = plan.faults;
  f.seekSetFails = faults & 0x01;
  f.seekEndFails = faults & 0x02;
  f.tellFails = faults & 0x04;
  if (faults & 0x08) f.tellLie = fuzzLie(in);
  if (faults & 0x10) f.seekLie = in.range(-16, 16);
  if (faults & 0x20) f.readLimit = static_cast<int32_t>(in.range(0, 9));
  if (faults & 0x40) f.readResult = in.flag() ? Steinberg_kResultFalse : Steinberg_kInvalidArgument;
  if (faults & 0x80) f.readCountLie = static_cast<int32_t>(in.range(-9, 9));
  plan.clean = (faults & ~0x40) == 0;  // the result of read alone is never examined: only its count

  if (!in.flag()) {
    float v[2] = {in.interestingFloat(), in.interestingFloat()};
    plan.bytes.resize(sizeof v);
    memcpy(plan.bytes.data(), v, sizeof v);
  } else {
    plan.bytes.resize(in.byte() % 24);
    in.bytes(plan.bytes.data(), plan.bytes.size());
  }
  plan.position = in.range(0, static_cast<int64_t>(plan.bytes.size()));
  return plan;
}

// What a well-behaved stream with these contents must give: true when they
// are one blob without NaN, with its clamped values in `values`.
inline bool fuzzBlobAccepted(const std::vector<uint8_t>& bytes, float values[2]);

// The two plain values the state should hold after a blob is loaded: each
// widened, clamped to its range and rounded to float32.
inline void fuzzClampedState(const float in[2], float out[2]) {
  for (int i = 0; i < 2; ++i) {
    double v = in[i];
    if (v < parameterInData[i].minValue) {
      v = parameterInData[i].minValue;
    } else if (v > parameterInData[i].maxValue) {
      v = parameterInData[i].maxValue;
    }
    out[i] = static_cast<float>(v);
  }
}

// A saved state: exactly 8 bytes, no NaN, both values within their ranges
// (as float32 can hold the bounds).
inline void fuzzCheckBlob(const std::vector<uint8_t>& blob, float values[2]) {
  KV_FUZZ_CHECK(blob.size() == 8);
  memcpy(values, blob.data(), 8);
  if (getenv("KV_FUZZ_DEBUG")) fprintf(stderr, "blob %.9g %.9g\n", values[0], values[1]);
  for (int i = 0; i < 2; ++i) {
    KV_FUZZ_CHECK(values[i] == values[i]);
    KV_FUZZ_CHECK(values[i] >= static_cast<float>(parameterInData[i].minValue));
    KV_FUZZ_CHECK(values[i] <= static_cast<float>(parameterInData[i].maxValue));
  }
}

inline bool fuzzBlobAccepted(const std::vector<uint8_t>& bytes, float values[2]) {
  if (bytes.size() != 8) return false;
  float raw[2];
  memcpy(raw, bytes.data(), 8);
  if (raw[0] != raw[0] || raw[1] != raw[1]) return false;
  fuzzClampedState(raw, values);
  return true;
}
