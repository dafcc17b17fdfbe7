// Reading a Standard MIDI File from disk (format 0 or 1, every track, the
// tempo map applied) into notes and controller messages with their times in
// seconds.
#pragma once

#include <string>

#include "tools/kvhost/midi_song.h"

namespace kvhost {

// Reads path; throws HostError naming the file when it is missing,
// unreadable or larger than any MIDI file, and, naming the byte, when it
// is not a well-formed Standard MIDI File of format 0 or 1.
MidiSong readMidiFile(const std::string& path);

// What was read of the song at path, in one line (kvhost render -v), e.g.
// "song.mid: format 1, 2 tracks, 480 ticks a quarter note, 120 bpm at the
// start, 2 tempo changes; 3 notes (keys 60 to 69), 5 controller messages;
// 3.000 s long".
std::string describeSong(const std::string& path, const MidiSong& song);

}  // namespace kvhost
