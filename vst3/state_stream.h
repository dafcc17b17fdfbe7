// Reading a host stream for the component state calls (the processor's
// setState and the controller's setComponentState), without allocating:
// at most a fixed number of bytes lands in the caller's buffer.
#pragma once

#include <stdint.h>

#include "abi/vst3.h"

// Reads `stream` from its start, whatever its position, into `buffer`: the
// whole stream when it holds at most `capacity` bytes, else its first
// `capacity` bytes only (the rest is never read). 0 on success with *length
// the length the stream reports (more than capacity for a longer stream, 0 or
// less for an empty one); -1 on failure (seek or tell not kResultOk, or a read
// that delivers fewer bytes than asked). The result code of read itself is not
// examined; its reported count is. Allocates nothing. [any thread]
static inline int stateRead(Steinberg_IBStream* stream, uint8_t* buffer, Steinberg_int32 capacity, int64_t* length) {
  const Steinberg_IBStreamVtbl* s = stream->lpVtbl;
  int64_t size = 0;
  if (s->seek(stream, 0, Steinberg_IBStream_kIBSeekEnd, nullptr) != Steinberg_kResultOk) return -1;
  if (s->tell(stream, &size) != Steinberg_kResultOk) return -1;
  if (s->seek(stream, 0, Steinberg_IBStream_kIBSeekSet, nullptr) != Steinberg_kResultOk) return -1;
  if (size > 0) {
    const Steinberg_int32 wanted = size < capacity ? static_cast<Steinberg_int32>(size) : capacity;
    Steinberg_int32 count = 0;
    s->read(stream, buffer, wanted, &count);
    if (count != wanted) return -1;
  }
  *length = size;
  return 0;
}
