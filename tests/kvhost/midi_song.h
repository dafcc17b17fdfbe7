// Standard MIDI Files built byte by byte for the tests: the chunks they are
// made of, and one example song in format 1 with two tracks, 480 ticks a
// quarter note, a tempo change, running status, and controller, pitch-bend
// and channel-pressure messages.
#pragma once

#include <string>

namespace kvtest {

// A chunk: its four-letter type, its length (32 bits, big-endian), its body.
inline std::string midiChunk(const std::string& type, const std::string& body) {
  const size_t n = body.size();
  return type + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
}

// A header chunk of 6 bytes: format, number of tracks, division.
inline std::string midiHeader(int format, int tracks, int division) {
  return midiChunk(
      "MThd", std::string{char(format >> 8), char(format), char(tracks >> 8), char(tracks), char(division >> 8), char(division)});
}

// The song, in seconds (tempo 120 bpm, from tick 960 = 1 s on 60 bpm):
//   track 0: note 60 velocity 100 from 0 to 0.5 s (its note-off a note-on of
//            velocity 0 in running status), note 64 velocity 80 from 1 to
//            1.5 s;
//   track 1: controller 1 (mod wheel) 64 at 0.75 s and, in running status,
//            127 at 0.8125 s; controller 7 (not mapped by the plug-in) at
//            0.8125 s; at 2 s pitch bend 0x2000 + 0x155, channel pressure
//            90 and note 69 velocity 127 until 3 s, channel 2.
// As --note options: 60:0:0.5:100, 64:1:1.5:80, 69:2:3:127.
inline std::string exampleSong() {
  using s = std::string;
  const s track0 = s("\x00\xFF\x51\x03\x07\xA1\x20", 7)        // tempo 500000 us a quarter
                   + s("\x00\x90\x3C\x64", 4)                  // note-on 60, 100
                   + s("\x83\x60\x3C\x00", 4)                  // +480: running status, note 60 velocity 0
                   + s("\x83\x60\xFF\x51\x03\x0F\x42\x40", 8)  // +480 (1 s): tempo 1000000
                   + s("\x00\x90\x40\x50", 4)                  // note-on 64, 80
                   + s("\x81\x70\x80\x40\x00", 5)              // +240 (1.5 s): note-off 64
                   + s("\x00\xFF\x2F\x00", 4);
  const s track1 = s("\x85\x50\xB0\x01\x40", 5)    // tick 720 (0.75 s): controller 1 = 64
                   + s("\x3C\x01\x7F", 3)          // tick 780 (0.8125 s): running status, 127
                   + s("\x00\x07\x50", 3)          // controller 7 = 80
                   + s("\x85\x14\xE2\x55\x42", 5)  // tick 1440 (2 s): pitch bend 0x2155, channel 2
                   + s("\x00\xD2\x5A", 3)          // channel pressure 90
                   + s("\x00\x92\x45\x7F", 4)      // note-on 69, 127
                   + s("\x83\x60\x45\x00", 4)      // +480 (3 s): running status, velocity 0
                   + s("\x00\xFF\x2F\x00", 4);
  return midiHeader(1, 2, 480) + midiChunk("MTrk", track0) + midiChunk("MTrk", track1);
}

}  // namespace kvtest
