// Component state cases shared by every test of a state reader (the blob
// codec, the processor's setState, the controller's setComponentState), and a
// stream that reports 4 GiB for checking that a reader stops early.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "abi/vst3.h"
#include "descriptor/state_blob.h"

// The bytes of a state blob of this release (stateBlobSize) holding Volume
// and Master tune as float32 at their places, every other saved input at its
// default.
inline std::vector<uint8_t> stateBlobOf(float volume, float tune) {
  float values[parameterInCount];
  for (size_t i = 0; i < parameterInCount; ++i) values[i] = static_cast<float>(parameterInData[i].defaultValue);
  values[parameterSlotOfId(paramIdVolume)] = volume;
  values[parameterSlotOfId(paramIdMasterTune)] = tune;
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  return std::vector<uint8_t>(blob, blob + stateBlobSize);
}

// Blobs every reader refuses, changing nothing: lengths no release wrote
// (shorter than the first release's state, longer than this one's, not a
// whole number of values) and NaNs.
struct RefusedStateBlob {
  const char* name;
  std::vector<uint8_t> bytes;
};
inline std::vector<RefusedStateBlob> refusedStateBlobs() {
  std::vector<uint8_t> longer = stateBlobOf(60.0f, 430.0f);
  longer.push_back(0);
  uint32_t signalling = 0x7f800001u;
  float sNaN;
  memcpy(&sNaN, &signalling, 4);
  return {
      {"empty", {}},
      {"one value short of the oldest state", std::vector<uint8_t>(stateBlobOldestSize - 4, 0)},
      {"one byte short of the oldest state", std::vector<uint8_t>(stateBlobOldestSize - 1, 0)},
      {"a valid blob and one more byte", longer},
      {"one value more than this release saves", std::vector<uint8_t>(stateBlobSize + 4, 0)},
      {"NaN volume", stateBlobOf(NAN, 440.0f)},
      {"NaN tune", stateBlobOf(50.0f, -NAN)},
      {"signalling NaN tune", stateBlobOf(50.0f, sNaN)},
      {"both NaN", stateBlobOf(NAN, NAN)},
  };
}

// An IBStream that reports a length of 4 GiB and serves zero bytes for as
// long as it is read, counting what it was asked for.
struct HugeStream {
  static constexpr int64_t kLength = int64_t(1) << 32;

  Steinberg_IBStream* stream() { return reinterpret_cast<Steinberg_IBStream*>(&face); }

  struct Face {
    const Steinberg_IBStreamVtbl* vtbl;
    HugeStream* owner;
  };
  static HugeStream* of(void* self) { return static_cast<Face*>(self)->owner; }
  static Steinberg_tresult KV_VST3_API queryInterface(void*, const Steinberg_TUID, void** obj) {
    *obj = nullptr;
    return Steinberg_kNoInterface;
  }
  static Steinberg_uint32 KV_VST3_API addRef(void*) { return 1; }
  static Steinberg_uint32 KV_VST3_API release(void*) { return 1; }
  static Steinberg_tresult KV_VST3_API read(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesRead) {
    HugeStream* s = of(self);
    const int64_t n = numBytes < 0 ? 0 : (kLength - s->position < numBytes ? kLength - s->position : numBytes);
    memset(buffer, 0, static_cast<size_t>(n));
    s->position += n;
    s->bytesRequested += numBytes;
    if (numBytesRead) *numBytesRead = static_cast<Steinberg_int32>(n);
    return Steinberg_kResultOk;
  }
  static Steinberg_tresult KV_VST3_API write(void*, void*, Steinberg_int32, Steinberg_int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    return Steinberg_kResultFalse;
  }
  static Steinberg_tresult KV_VST3_API seek(void* self, Steinberg_int64 pos, Steinberg_int32 mode, Steinberg_int64* result) {
    HugeStream* s = of(self);
    if (mode == Steinberg_IBStream_kIBSeekSet) s->position = pos;
    if (mode == Steinberg_IBStream_kIBSeekCur) s->position += pos;
    if (mode == Steinberg_IBStream_kIBSeekEnd) s->position = kLength + pos;
    if (result) *result = s->position;
    return Steinberg_kResultOk;
  }
  static Steinberg_tresult KV_VST3_API tell(void* self, Steinberg_int64* pos) {
    *pos = of(self)->position;
    return Steinberg_kResultOk;
  }
  static constexpr Steinberg_IBStreamVtbl kVtbl = {queryInterface, addRef, release, read, write, seek, tell};

  Face face{&kVtbl, this};
  int64_t position = 0;
  int64_t bytesRequested = 0;  // summed over every read call
};
