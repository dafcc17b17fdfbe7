// 64-bit FNV-1a, the digest the cross-platform tests keep of what a module
// returned: bytes, or values as they lie in memory (every target is
// little-endian).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

class Fnv1a64 {
 public:
  void add(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001B3ull;
    }
  }
  template <typename T>
  void addValue(T v) {
    unsigned char bytes[sizeof v];
    memcpy(bytes, &v, sizeof v);
    add(bytes, sizeof bytes);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};
