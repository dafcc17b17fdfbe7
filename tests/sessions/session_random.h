// The host sessions' random source: xoshiro256** seeded through splitmix64,
// on 64-bit integers alone, so that a seed gives the same choices on every
// CPU, system and compiler. Doubles are made from integers below 2^53 and
// scaled by powers of two (both exact); no C library function is used.
//
// The order of the draws is the order of the choices, so a caller draws at
// most once per function argument list and per operand pair: the compilers
// evaluate arguments in different orders on x86-64 and AArch64 (a braced
// list, && and ?: do keep their order).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kvsessions {

class SessionRandom {
 public:
  explicit SessionRandom(uint64_t seed) {
    for (uint64_t& word : s_) word = splitmix64(seed);
  }

  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // 0 … n − 1 for n ≥ 1 (the top 32 bits scaled by n: no division, no loop).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * static_cast<uint64_t>(n)) >> 32); }
  // lo … hi, both included (hi − lo below 2^32 − 1).
  int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(below(static_cast<uint32_t>(hi - lo + 1))); }
  // True about once in n calls.
  bool oneIn(uint32_t n) { return below(n) == 0; }
  // A double in [0, 1) on a grid of 2^-53: exact.
  double unit() { return static_cast<double>(static_cast<int64_t>(next() >> 11)) * 0x1p-53; }

  template <typename T, size_t N>
  const T& pick(const T (&table)[N]) {
    return table[below(static_cast<uint32_t>(N))];
  }

  // An index into weights, each chosen in proportion to its weight.
  template <size_t N>
  size_t weighted(const uint32_t (&weights)[N]) {
    uint32_t total = 0;
    for (uint32_t w : weights) total += w;
    uint32_t r = below(total);
    for (size_t i = 0; i < N; ++i) {
      if (r < weights[i]) return i;
      r -= weights[i];
    }
    return N - 1;
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t s_[4];
};

}  // namespace kvsessions
