// The digest of one host session: 64-bit FNV-1a over tagged records, each a
// tag naming what the host saw, then its values little-endian. Result codes
// go in by their VST 3 name, so that the Windows values (0x80004002, ...) and
// the POSIX ones (-1, ...) digest alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "abi/vst3.h"
#include "tests/support/fnv1a.h"

namespace kvsessions {

class SessionHash {
 public:
  void bytes(const void* data, size_t size) { h_.add(data, size); }
  template <typename T>
  void value(T v) {
    h_.addValue(v);
  }
  void tag(char t) { value(t); }
  void result(Steinberg_tresult r) { value(resultName(r)); }
  uint64_t digest() const { return h_.value(); }

  // 0 … 7 for the VST 3 result codes, the same number on every platform;
  // any other code as it comes, marked.
  static uint64_t resultName(Steinberg_tresult r) {
    static const Steinberg_tresult known[] = {Steinberg_kResultOk,        Steinberg_kResultFalse,    Steinberg_kNoInterface,
                                              Steinberg_kInvalidArgument, Steinberg_kNotImplemented, Steinberg_kInternalError,
                                              Steinberg_kNotInitialized,  Steinberg_kOutOfMemory};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
      if (r == known[i]) return i;
    return 0x100000000ull | static_cast<uint32_t>(r);
  }

 private:
  Fnv1a64 h_;
};

}  // namespace kvsessions
