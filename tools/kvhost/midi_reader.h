// A reader of Standard MIDI Files held in memory, format 0 or 1: strict
// where a file is broken, lenient where players are.
//
// What it reads: the MThd header (longer ones have their extra bytes
// skipped), MTrk chunks by their length (other chunk types skipped), delta
// times as variable-length quantities of at most four bytes, running status,
// note on/off (a note-on of velocity 0 is a note-off), controllers, channel
// pressure and pitch bend. The tracks are read together in time order (at
// one tick, the lower track first), so that a note-off ends every note of
// its key and channel still held, whichever track struck it, and set tempo
// (FF 51 03, not 0) of any track changes the time of every track from its
// tick on, starting at 120 bpm; an SMPTE division counts seconds directly
// (29: 30 drop-frame, 29.97 frames a second). Other meta events and system
// exclusive messages are skipped by their length; end of track ends a track.
//
// What players accept, and so it does with one warning each: zero bytes
// after the last chunk, fewer tracks than the header announces (at least
// one), an empty track beyond those announced, running status across a meta
// or system exclusive event.
//
// It needs nothing but the C++ library, so the fuzz target builds it on its
// own. Its memory: the song, 24 bytes a note and 16 a controller message,
// reserved exactly (the file is read twice: counting, then storing).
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
