// What kvhost plays of a Standard MIDI File: its notes and controller
// messages with their times in seconds, kept compact (a file of a million
// notes holds a million of these).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace kvhost {

struct MidiNote {
  double start, end;                 // seconds; end < 0: never released in the file
  uint8_t channel, pitch, velocity;  // 0 … 15, 0 … 127, 1 … 127
};

// A controller, channel pressure or pitch bend message, numbered as VST 3's
// MIDI mapping numbers them: 0 … 127 controllers, 128 channel pressure,
// 129 pitch bend.
struct MidiControl {
  double time;         // seconds
  uint16_t value;      // 0 … 127; pitch bend 0 … 16383
  uint8_t channel;     // 0 … 15
  uint8_t controller;  // 0 … 129

  // The 7-bit value / 127; pitch bend 0 … 1 with its centre 8192 at exactly
  // 0.5 and fully up at exactly 1, each half linear.
  double normalized() const {
    if (controller != 129) return value / 127.0;
    return value <= 8192 ? static_cast<double>(value) / 16384.0 : 0.5 + static_cast<double>(value - 8192) / 16382.0;
  }
};

struct MidiSong {
  std::vector<MidiNote> notes;        // in the order of their note-ons: by time, then track, then file order
  std::vector<MidiControl> controls;  // in the same order
  // What the file does that players accept and the format does not: one line
  // for each kind of liberty, without the file's name.
  std::vector<std::string> warnings;
  int format = 0;           // 0 or 1
  uint16_t division = 0;    // the header's: ticks a quarter note, or SMPTE (top bit set)
  int tracks = 0;           // tracks read
  double tempoBpm = 120;    // the first tempo (at tick 0 or the default); 0 for an SMPTE division
  size_t tempoChanges = 0;  // set tempo events
};

}  // namespace kvhost
