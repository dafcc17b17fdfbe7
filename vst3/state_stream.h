// Reading a whole host stream into memory, for the component state calls
// (the processor's setState and the controller's setComponentState).
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include "abi/vst3.h"

// Largest chunk handed to one IBStream::read (its count is a signed 32-bit).
inline constexpr int64_t stateReadChunk = 2147483647;

// Reads the whole of `stream`, from its start whatever its position, into a
// new block: 0 on success with *length the stream length and *buffer the
// block (null when the length is 0 or less; the caller frees it with free),
// -1 on failure (seek or tell not kResultOk, no memory, a short read) with no
// block handed over. The result code of read itself is not examined; its
// reported count is. [any thread] Allocates; never on the audio thread.
static inline int stateRead(Steinberg_IBStream* stream, void** buffer, int64_t* length) {
  const Steinberg_IBStreamVtbl* s = stream->lpVtbl;
  int64_t size = 0;
  if (s->seek(stream, 0, Steinberg_IBStream_kIBSeekEnd, nullptr) != Steinberg_kResultOk) return -1;
  if (s->tell(stream, &size) != Steinberg_kResultOk) return -1;
  if (s->seek(stream, 0, Steinberg_IBStream_kIBSeekSet, nullptr) != Steinberg_kResultOk) return -1;
  if (size <= 0) {
    *buffer = nullptr;
    *length = size;
    return 0;
  }
  if (static_cast<uint64_t>(size) > SIZE_MAX) return -1;
  char* block = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (block == nullptr) return -1;
  int64_t done = 0;
  while (done < size) {
    const int64_t left = size - done;
    const Steinberg_int32 chunk = static_cast<Steinberg_int32>(left < stateReadChunk ? left : stateReadChunk);
    Steinberg_int32 count = 0;
    s->read(stream, block + done, chunk, &count);
    if (count != chunk) {
      free(block);
      return -1;
    }
    done += chunk;
  }
  *buffer = block;
  *length = size;
  return 0;
}
