// A MIDI file kvhost cannot play ends the render before anything is
// written: exit status 1 and one line on standard error that names the file,
// the byte where it goes wrong and what is wrong there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"

namespace {

using s = std::string;

// One case: a label for the failure trace, the complete file, and the message expected for it.
struct Damaged {
  const char* what;
  std::string bytes;
  std::string line;  // after "kvhost: FILE: "
};

// One track of format 1 at 480 ticks a quarter note; its body starts at byte 22.
std::string oneTrack(const std::string& body) { return kvtest::midiHeader(1, 1, 480) + kvtest::midiChunk("MTrk", body); }

// A delta time of 0 and the end-of-track event. The length is given because the first byte is
// zero: built from the literal alone, the string would be empty.
const s kEnd("\x00\xFF\x2F\x00", 4);

// Each case is written to the same file and rendered, and the message is compared in full.
TEST(MidiFileErrors, EachDamageIsNamedWithItsByte) {
  // Cutting the song at a known offset gives a known message. Track 2's chunk starts at byte 58
  // and its body at 66, so the first 80 bytes leave 80 - 66 = 14 of the 31 bytes its length
  // announces.
  const std::string song = kvtest::exampleSong();  // track 1 at byte 14 (body 22 …), track 2 at 58 (body 66 … 96)
  // The byte named is where the faulty item starts, not where the data ran out. In the case cut
  // inside a delta time, the body starts at 22, a delta time and a note-on fill 22 to 25, and the
  // 0x83 at 26 promises another byte that never comes, so the message says 26.
  const std::vector<Damaged> cases = {
      {"a text", "MIDI is a protocol, this is a text\n", "byte 0: not a Standard MIDI File (it does not start with MThd)"},
      {"cut inside the header's type", song.substr(0, 3), "byte 0: not a Standard MIDI File (it does not start with MThd)"},
      {"cut inside the header", song.substr(0, 11), "byte 4: the header's length (6 bytes) runs past the end of the file"},
      {"header too short", kvtest::midiChunk("MThd", s("\x00\x01\x00\x01", 4)) + kvtest::midiChunk("MTrk", kEnd),
       "byte 4: the header is 4 bytes long (at least 6 expected)"},
      {"format 2", kvtest::midiHeader(2, 1, 480) + kvtest::midiChunk("MTrk", kEnd),
       "byte 8: format 2 (independent sequences) is not supported: kvhost plays format 0 and 1"},
      {"zero tracks", kvtest::midiHeader(1, 0, 480), "byte 10: the header announces no track"},
      {"format 0 of two tracks", kvtest::midiHeader(0, 2, 480), "byte 10: format 0 holds one track, the header announces 2"},
      {"division of 0 ticks", kvtest::midiHeader(1, 1, 0) + kvtest::midiChunk("MTrk", kEnd),
       "byte 12: a division of 0 ticks a quarter note"},
      {"header only", song.substr(0, 14), "byte 14: the header announces 2 tracks, the file holds 0"},
      {"cut inside a chunk header", song.substr(0, 61), "byte 58: the file ends inside a chunk header"},
      {"track length past the end", song.substr(0, 80),
       "byte 58: track 2's length (31 bytes) runs past the end of the file (14 bytes follow)"},
      {"cut inside a delta time", oneTrack(s("\x00\x90\x3C\x64\x83", 5)), "byte 26: track 1 ends inside a delta time"},
      {"five-byte delta time", oneTrack(s("\x81\x81\x81\x81\x00\x90\x3C\x64", 8) + kEnd),
       "byte 22: track 1 has a delta time of more than four bytes"},
      {"cut after a delta time", oneTrack(s("\x00", 1)), "byte 23: track 1 ends after a delta time, before its event"},
      {"cut inside a meta event", oneTrack(s("\x00\xFF\x51\x03\x07\xA1", 6)), "byte 23: track 1 ends inside a meta event"},
      {"cut inside a meta event's length", oneTrack(s("\x00\xFF\x01\x81", 4)), "byte 23: track 1 ends inside a meta event"},
      {"meta event length of five bytes", oneTrack(s("\x00\xFF\x01\x80\x80\x80\x80\x00", 8) + kEnd),
       "byte 25: track 1 has a meta event length of more than four bytes"},
      {"cut inside a system exclusive message", oneTrack(s("\x00\xF0\x05\x43\x12", 5)),
       "byte 23: track 1 ends inside a system exclusive message"},
      {"cut inside a MIDI message", oneTrack(s("\x00\x90\x3C", 3)), "byte 23: track 1 ends inside a MIDI message"},
      {"data byte with no running status", oneTrack(s("\x00\x3C\x64", 3) + kEnd),
       "byte 23: track 1 has a data byte (0x3C) with no running status"},
      {"a data byte after a meta event, with no running status before it", oneTrack(s("\x00\xFF\x01\x00\x10\x3C\x00", 7) + kEnd),
       "byte 27: track 1 has a data byte (0x3C) with no running status"},
      {"trailing bytes that are not all zero", oneTrack(kEnd) + s("\x00\x00\x01", 3),
       "byte 26: the file ends inside a chunk header"},
      {"status byte inside a MIDI message", oneTrack(s("\x00\x90\x3C\x90\x3C\x64", 6) + kEnd),
       "byte 25: track 1 has the status byte 0x90 inside a MIDI message"},
      {"system common byte", oneTrack(s("\x00\xF2\x00\x00", 4) + kEnd),
       "byte 23: track 1 holds the status byte 0xF2, which no MIDI file holds"},
      {"tempo 0", oneTrack(s("\x00\xFF\x51\x03\x00\x00\x00", 7) + kEnd),
       "byte 23: track 1 sets a tempo of 0 microseconds a quarter note"},
      {"tempo of two bytes", oneTrack(s("\x00\xFF\x51\x02\x07\xA1", 6) + kEnd),
       "byte 23: track 1 has a set tempo event of 2 bytes (3 expected)"},
      {"more tracks than announced", oneTrack(kEnd) + kvtest::midiChunk("MTrk", kEnd),
       "byte 26: the header announces 1 track, the file holds more"},
  };
  const std::string dir = kvtest::makeTempDir();
  // The output file is not removed between cases: if one case wrote it, the later ones would fail
  // their check too, so look at the first failure.
  const std::string file = dir + "/damaged.mid", out = dir + "/out.wav";
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::writeFile(file, c.bytes);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, file, "-o", out});
    EXPECT_EQ(r.status, 1);
    // Equality rather than a search, so an extra warning or a second error line fails the case.
    EXPECT_EQ(r.err, "kvhost: " + file + ": " + c.line + "\n");
    EXPECT_FALSE(kvtest::fileExists(out));
  }
  unlink(file.c_str());
  // rmdir removes an empty folder only, so the MIDI file has to go first.
  rmdir(dir.c_str());
}

// A file larger than any MIDI file is refused from its size, unread.
TEST(MidiFileErrors, AFileOver64MiBIsNotRead) {
  const std::string dir = kvtest::makeTempDir();
  const std::string file = dir + "/huge.mid", out = dir + "/out.wav";
  // The file starts as a playable song, so its size is the one thing left to refuse it for.
  kvtest::writeFile(file, kvtest::exampleSong());
  // One byte over the limit: 64 x 1048576 + 1 = 67108865. truncate extends the file with zeros,
  // and the cast makes the shift happen in the type that holds file sizes.
  ASSERT_EQ(truncate(file.c_str(), (off_t(64) << 20) + 1), 0);  // sparse: no 64 MiB written
  const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, file, "-o", out});
  EXPECT_EQ(r.status, 1);
  // Unlike the messages for damaged files, this one names no byte, since the refusal comes from
  // the size and not from a place in the data.
  EXPECT_EQ(r.err, "kvhost: " + file + ": larger than 64 MiB, more than any MIDI file holds; it is not read\n");
  EXPECT_FALSE(kvtest::fileExists(out));
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
