/*
 * Serves a plug-in's stream calls from a byte vector and a single position shared by reading and
 * writing. Read, write and seek move that position and tell reports it, so a transfer starts where
 * the previous call left off. The switches in faults are looked up at call time, so a test can
 * change them between calls.
 */
#include "host/memory_stream.h"

#include <string.h>

namespace kvhost {

namespace {
MemoryStream* self_(void* self) { return ownerOf<MemoryStream, Steinberg_IBStreamVtbl>(self); }
}  // namespace

const Steinberg_IBStreamVtbl MemoryStream::vtbl = {
    &MemoryStream::queryInterface, &MemoryStream::addRef, &MemoryStream::release, &MemoryStream::read,
    &MemoryStream::write,          &MemoryStream::seek,   &MemoryStream::tell,
};

Steinberg_tresult MemoryStream::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(self_(self)->refs, self, Steinberg_IBStream_iid, iid, obj);
}

Steinberg_uint32 MemoryStream::addRef(void* self) { return ++self_(self)->refs.addRefCalls; }

Steinberg_uint32 MemoryStream::release(void* self) {
  ++self_(self)->refs.releaseCalls;
  return 1;
}

// Copies up to numBytes from the current position (fewer at the end or under
// readLimit), advances, reports the count.
Steinberg_tresult MemoryStream::read(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesRead) {
  MemoryStream* s = self_(self);
  ++s->readCalls;
  int64_t n = numBytes < 0 ? 0 : numBytes;
  if (s->faults.readLimit >= 0 && n > s->faults.readLimit) n = s->faults.readLimit;
  const int64_t size = static_cast<int64_t>(s->bytes_.size());
  // A position at or past the end, or a negative one left by setPosition or seekLie, leaves
  // nothing to read. With 10 bytes stored, position 8 and a request for 16, avail is 2, so 2 bytes
  // are copied and the position becomes 10.
  const int64_t avail = s->position_ >= size || s->position_ < 0 ? 0 : size - s->position_;
  if (n > avail) n = avail;
  if (n > 0) memcpy(buffer, s->bytes_.data() + s->position_, static_cast<size_t>(n));
  s->position_ += n;
  // Only the reported count carries the lie; the position has advanced by the bytes really copied.
  if (numBytesRead) *numBytesRead = static_cast<Steinberg_int32>(n + s->faults.readCountLie);
  return s->faults.readResult;
}

// Stores up to numBytes at the current position (fewer under writeLimit),
// growing the stream as needed, advances, reports the count.
Steinberg_tresult MemoryStream::write(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesWritten) {
  MemoryStream* s = self_(self);
  ++s->writeCalls;
  int64_t n = numBytes < 0 ? 0 : numBytes;
  if (s->faults.writeLimit >= 0 && n > s->faults.writeLimit) n = s->faults.writeLimit;
  if (s->position_ < 0) n = 0;
  if (n > 0) {
    const size_t end = static_cast<size_t>(s->position_ + n);
    // Resizing only when end exceeds the size keeps the tail when overwriting in the middle. A
    // position beyond the end leaves a gap that resize fills with zeros: with 4 bytes stored,
    // position 6 and n of 2, the size becomes 8 and bytes 4 and 5 are 0.
    if (end > s->bytes_.size()) s->bytes_.resize(end);
    memcpy(s->bytes_.data() + s->position_, buffer, static_cast<size_t>(n));
  }
  s->position_ += n;
  if (numBytesWritten) *numBytesWritten = static_cast<Steinberg_int32>(n);
  return s->faults.writeResult;
}

Steinberg_tresult MemoryStream::seek(void* self, Steinberg_int64 pos, Steinberg_int32 mode, Steinberg_int64* result) {
  MemoryStream* s = self_(self);
  ++s->seekCalls;
  int64_t base;
  switch (mode) {
    case Steinberg_IBStream_kIBSeekSet:
      if (s->faults.seekSetFails) return Steinberg_kResultFalse;
      base = 0;
      break;
    case Steinberg_IBStream_kIBSeekCur:
      if (s->faults.seekCurFails) return Steinberg_kResultFalse;
      base = s->position_;
      break;
    case Steinberg_IBStream_kIBSeekEnd:
      if (s->faults.seekEndFails) return Steinberg_kResultFalse;
      base = static_cast<int64_t>(s->bytes_.size());
      break;
    default: return Steinberg_kInvalidArgument;
  }
  // The target is checked before seekLie is added, and a rejected seek leaves the position alone.
  // With 10 bytes stored, kIBSeekEnd with -4 gives 6, while -11 is refused.
  if (base + pos < 0) return Steinberg_kInvalidArgument;
  // The lie really moves the stream and *result shows it, whereas tellLie alters only the reported
  // number.
  s->position_ = base + pos + s->faults.seekLie;
  if (result) *result = s->position_;
  return Steinberg_kResultOk;
}

Steinberg_tresult MemoryStream::tell(void* self, Steinberg_int64* pos) {
  MemoryStream* s = self_(self);
  ++s->tellCalls;
  if (s->faults.tellFails) return Steinberg_kResultFalse;
  if (pos) *pos = s->position_ + s->faults.tellLie;
  return Steinberg_kResultOk;
}

}  // namespace kvhost
