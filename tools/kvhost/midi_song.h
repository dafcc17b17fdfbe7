// What kvhost plays of a Standard MIDI File: its notes and controller
// messages with their times in seconds.
#pragma once

#include <vector>

namespace kvhost {

struct MidiNote {
  int channel, pitch, velocity;  // 0 … 15, 0 … 127, 1 … 127
  double start, end;             // seconds; end < 0: never released in the file
};

// A controller, channel pressure or pitch bend message, numbered as VST 3's
// MIDI mapping numbers them: 0 … 127 controllers, 128 channel pressure,
// 129 pitch bend.
struct MidiControl {
  double time;        // seconds
  int channel;        // 0 … 15
  int controller;     // 0 … 129
  double normalized;  // the 7-bit value / 127; pitch bend 0 … 1 with its centre 8192 at exactly 0.5
};

struct MidiSong {
  std::vector<MidiNote> notes;        // track by track, each in the order of its note-ons
  std::vector<MidiControl> controls;  // sorted by time, file order at one time
  int tracks = 0;
};

}  // namespace kvhost
