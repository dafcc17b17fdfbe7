// A growable in-memory IBStream, with switches that make each operation fail
// or come up short, for exercising a plug-in's state code.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "host/host_object.h"

namespace kvhost {

class MemoryStream {
 public:
  // Faults a test can switch on; all off by default.
  struct Faults {
    bool seekSetFails = false;  // seek(..., kIBSeekSet) returns kResultFalse, position unchanged
    bool seekCurFails = false;  // seek(..., kIBSeekCur) likewise
    bool seekEndFails = false;  // seek(..., kIBSeekEnd) likewise
    bool tellFails = false;     // tell returns kResultFalse and writes nothing
    int64_t tellLie = 0;        // added to the position tell reports (a stream lying about its length)
    int64_t seekLie = 0;        // added to where every successful seek lands (a stream that misplaces itself)
    int32_t readCountLie = 0;   // added to the count read reports (a stream lying about what it copied)
    int32_t readLimit = -1;     // at most this many bytes per read (-1: no limit)
    int32_t writeLimit = -1;    // at most this many bytes per write (-1: no limit)
    Steinberg_tresult readResult = Steinberg_kResultOk;   // what read returns, whatever it copied
    Steinberg_tresult writeResult = Steinberg_kResultOk;  // what write returns, whatever it stored
  };

  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // The interface pointer to hand to the plug-in.
  Steinberg_IBStream* stream() { return reinterpret_cast<Steinberg_IBStream*>(&face_); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  int64_t position() const { return position_; }
  void setPosition(int64_t p) { position_ = p; }

  Faults faults;
  RefCounter refs;
  // Calls made through the interface, for tests that check what was (not) called.
  int readCalls = 0, writeCalls = 0, seekCalls = 0, tellCalls = 0;

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_tresult KV_VST3_API read(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesRead);
  static Steinberg_tresult KV_VST3_API write(void* self, void* buffer, Steinberg_int32 numBytes,
                                             Steinberg_int32* numBytesWritten);
  static Steinberg_tresult KV_VST3_API seek(void* self, Steinberg_int64 pos, Steinberg_int32 mode, Steinberg_int64* result);
  static Steinberg_tresult KV_VST3_API tell(void* self, Steinberg_int64* pos);
  static const Steinberg_IBStreamVtbl vtbl;

  Face<Steinberg_IBStreamVtbl, MemoryStream> face_{&vtbl, this};
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

}  // namespace kvhost
