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

}  // namespace kvhost
