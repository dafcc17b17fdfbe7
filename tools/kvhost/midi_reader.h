// A strict reader of Standard MIDI Files held in memory: format 0 or 1,
// every track's events merged into one tempo map. It needs nothing but the
// C++ library, so the fuzz target builds it on its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <stdexcept>
#include <string>

#include "tools/kvhost/midi_song.h"

namespace kvhost {

// The file breaks the format at byte `offset`; what() says how, e.g.
// "track 2 ends inside a meta event".
struct MidiFormatError : std::runtime_error {
  MidiFormatError(size_t at, const std::string& what) : std::runtime_error(what), offset(at) {}
  size_t offset;
};

// Reads the whole file in bytes[0, size); throws MidiFormatError on the first
// fault. Never reads outside the buffer.
MidiSong readStandardMidiFile(const uint8_t* bytes, size_t size);

}  // namespace kvhost
