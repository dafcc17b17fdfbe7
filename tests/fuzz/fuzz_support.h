// What every fuzz target shares: a reader that turns the fuzzer's bytes into
// choices, the check that stops a run on a broken invariant, and the
// sanitizer settings the targets rely on.
//
// A target includes this header after the plug-in's translation unit (or the
// pieces of it that it drives) and defines LLVMFuzzerTestOneInput. The same
// source builds as a libFuzzer program (clang, the fuzz preset) or, with
// replay_main.cpp, as a program that replays a corpus (every other preset).
#pragma once

#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/support/bits.h"

// The sanitizers' allocators return null for requests they refuse, as the C
// library does, instead of stopping the program. Options given in the
// environment still come on top.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

// Stops the run with a message when an invariant fails; the fuzzer keeps the
// input that got here as a crash.
#define KV_FUZZ_CHECK(cond)                                                        \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                                     \
    }                                                                              \
  } while (0)

// Reads choices from the front of the input; past its end every read gives
// zero bytes, so any input, empty included, is a complete run.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool flag() { return (byte() & 1) != 0; }
  // True about once in `n` reads of evenly spread bytes; false for a zero
  // byte, so that zeros (and the end of the input) take the common path.
  bool rarely(unsigned n) { return byte() % n == n - 1; }

  void bytes(void* out, size_t n) {
    uint8_t* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) o[i] = byte();
  }
  uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  uint32_t u32() {
    uint32_t v = 0;
    bytes(&v, sizeof v);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    bytes(&v, sizeof v);
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float rawFloat() {
    float f;
    uint32_t u = u32();
    memcpy(&f, &u, sizeof f);
    return f;
  }
  double rawDouble() {
    double d;
    uint64_t u = u64();
    memcpy(&d, &u, sizeof d);
    return d;
  }
  // An integer in lo ... hi (inclusive; hi - lo below 2^32).
  int64_t range(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(u32() % span);
  }
  // One entry of a table, or (for the index one past its end) `other`.
  template <typename T, size_t N>
  T pick(const T (&table)[N]) {
    return table[byte() % N];
  }

  // A double: mostly values that matter (bounds, specials), else any bit pattern.
  double interestingDouble() {
    static const double table[] = {0.0,       -0.0,
                                   1.0,       0.5,
                                   -1.0,      2.0,
                                   1.5,       -0.5,
                                   0.25,      0.999999,
                                   1.000001,  NAN,
                                   -NAN,      INFINITY,
                                   -INFINITY, DBL_MAX,
                                   -DBL_MAX,  DBL_MIN,
                                   5e-324,    -5e-324,
                                   1e300,     -1e300,
                                   1e15,      1e-15,
                                   0.1,       0.3,
                                   99.99,     415.304697579945,
                                   440.0,     466.1637615180899,
                                   -60.0,     100.0};
    const uint8_t k = byte();
    if (k < 2 * (sizeof table / sizeof table[0])) return table[k % (sizeof table / sizeof table[0])];
    return rawDouble();
  }
  float interestingFloat() {
    static const float table[] = {0.0f,     -0.0f,     1.0f,    0.5f,      1.0f / 127.0f, 0.0078f, -1.0f,   2.0f,    NAN,
                                  INFINITY, -INFINITY, FLT_MAX, -FLT_MAX,  FLT_MIN,       1e-45f,  2.1e9f,  -2.1e9f, 3e9f,
                                  100.0f,   50.0f,     440.0f,  415.3047f, 466.16376f,    200.0f,  1000.0f, -5.0f};
    const uint8_t k = byte();
    if (k < 2 * (sizeof table / sizeof table[0])) return table[k % (sizeof table / sizeof table[0])];
    return rawFloat();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
