// A strict reader of Standard MIDI Files held in memory, format 0 or 1.
//
// What it reads: the MThd header (longer ones have their extra bytes
// skipped), MTrk chunks by their length (other chunk types skipped), delta
// times as variable-length quantities of at most four bytes, running status
// after a channel message only, note on/off (a note-on of velocity 0 is a
// note-off; a note-off ends every note of its key and channel still held in
// its track), controllers, channel pressure and pitch bend. Set tempo
// (FF 51 03, not 0) goes into one tempo map for every track, starting at
// 120 bpm; an SMPTE division counts seconds directly. Other meta events and
// system exclusive messages are skipped by their length; end of track ends
// a track. It needs nothing but the C++ library, so the fuzz target builds
// it on its own.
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
