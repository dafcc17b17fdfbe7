// The digest of one host session: 64-bit FNV-1a over tagged records, each a
// tag naming what the host saw, then its values little-endian. Result codes
// go in by their VST 3 name, so that the Windows values (0x80004002, ...) and
// the POSIX ones (-1, ...) digest alike.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "abi/vst3.h"

namespace kvsessions {

class SessionHash {
 public:
  void bytes(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001B3ull;
    }
  }
  // A value's bytes as they lie in memory: every target is little-endian.
  template <typename T>
  void value(T v) {
    unsigned char b[sizeof v];
    memcpy(b, &v, sizeof v);
    bytes(b, sizeof b);
  }
  void tag(char t) { value(t); }
  void result(Steinberg_tresult r) { value(resultName(r)); }
  uint64_t digest() const { return h_; }

  // 0 … 6 for the VST 3 result codes, the same number on every platform;
  // any other code as it comes, marked.
  static uint64_t resultName(Steinberg_tresult r) {
    static const Steinberg_tresult known[] = {Steinberg_kResultOk,       Steinberg_kResultFalse,    Steinberg_kNoInterface,
                                              Steinberg_kInvalidArgument, Steinberg_kNotImplemented, Steinberg_kInternalError,
                                              Steinberg_kNotInitialized,  Steinberg_kOutOfMemory};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
      if (r == known[i]) return i;
    return 0x100000000ull | static_cast<uint32_t>(r);
  }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace kvsessions
