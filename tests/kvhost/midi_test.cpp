// kvhost render with a MIDI file: its notes reach the plug-in at the times
// the tempo map gives, exactly as the same notes typed with --note, and its
// controller messages go through the controller's MIDI mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"

namespace {

using Args = std::vector<std::string>;

// kvhost render of the function flavour with these arguments.
kvtest::RenderRun render(const Args& args) { return kvtest::renderWav(KV_TEST_KVHOST, KV_TEST_BUNDLE_FUNCTION, args); }

TEST(MidiFile, PlaysAsTheSameNotesOnTheCommandLine) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid";
  kvtest::writeFile(song, kvtest::exampleSong());
  const Args volume = {"--param", "Volume=100"};

  const kvtest::RenderRun typed =
      render({"--note", "60:0:0.5:100", "--note", "64:1:1.5:80", "--note", "69:2:3:127", "--param", "Volume=100"});
  ASSERT_EQ(typed.run.status, 0) << typed.run.err;
  ASSERT_TRUE(typed.wav.ok);
  EXPECT_EQ(typed.wav.frames, 4 * 48000);

  for (const Args& given : {Args{song}, Args{"--midi", song}}) {
    SCOPED_TRACE(given[0]);
    Args args = given;
    args.insert(args.end(), volume.begin(), volume.end());
    const kvtest::RenderRun midi = render(args);
    ASSERT_EQ(midi.run.status, 0) << midi.run.err;
    ASSERT_TRUE(midi.wav.ok);
    EXPECT_TRUE(kvtest::sameBits(typed.wav.samples, midi.wav.samples));
    // Mod wheel twice, pitch bend and channel pressure are mapped; the
    // volume controller is not.
    EXPECT_NE(
        midi.run.out.find(song + ": 2 tracks, 3 notes played, 4 controller messages as parameter changes, 1 with no assignment"),
        std::string::npos)
        << midi.run.out;
  }
  // A shorter render plays what falls inside it.
  const kvtest::RenderRun cut = render({song, "--length", "1.2"});
  ASSERT_EQ(cut.run.status, 0) << cut.run.err;
  EXPECT_EQ(cut.wav.frames, 1.2 * 48000);
  EXPECT_NE(cut.run.out.find("2 notes played, 2 controller messages as parameter changes, 1 with no assignment"),
            std::string::npos)
      << cut.run.out;

  unlink(song.c_str());
  rmdir(dir.c_str());
}

// The order of options and the MIDI file does not matter: a --note before
// the song still leaves the song a song, and both play.
TEST(MidiFile, OptionsBeforeOrAfterTheSongPlayTheSame) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid";
  kvtest::writeFile(song, kvtest::exampleSong());
  const kvtest::RenderRun typed = render({"--note", "60:0:0.5:100", "--note", "64:1:1.5:80", "--note", "69:2:3:127", "--note",
                                          "72:3.5:4", "--length", "4.5", "--param", "Volume=100"});
  ASSERT_EQ(typed.run.status, 0) << typed.run.err;
  for (const Args& order : {Args{"--note", "72:3.5:4", song, "--length", "4.5", "--param", "Volume=100"},
                            Args{song, "--note", "72:3.5:4", "--param", "Volume=100", "--length", "4.5"},
                            Args{"--length", "4.5", "--param", "Volume=100", "--note", "72:3.5:4", "--midi", song}}) {
    SCOPED_TRACE(order[0]);
    const kvtest::RenderRun r = render(order);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.run.out.find(song + ": 2 tracks, 4 notes played"), std::string::npos) << r.run.out;
    EXPECT_TRUE(kvtest::sameBits(typed.wav.samples, r.wav.samples));
  }
  unlink(song.c_str());
  rmdir(dir.c_str());
}

// Channel pressure reaches the controller's mapping, and so the processor,
// as its MIDI input Channel Pressure parameter at value / 127.
TEST(MidiFile, ChannelPressureReachesItsParameter) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/pressure.mid";
  kvtest::writeFile(song, kvtest::midiHeader(0, 1, 480) +
                              kvtest::midiChunk("MTrk", std::string("\x00\xD3\x5A\x83\x60\xD3\x7F\x00\xFF\x2F\x00", 11)));
  const kvtest::RenderRun r =
      kvtest::renderWav(KV_TEST_KVHOST, std::string(KV_TEST_FAKE_BUNDLES) + "/kv_fake_proxy.vst3", {song, "--length", "0.6"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  char expected[128];
  snprintf(expected, sizeof expected, "proxy: change 0x03A468FF %a\nproxy: change 0x03A468FF %a\n", 90 / 127.0, 1.0);
  EXPECT_NE(r.run.err.find(expected), std::string::npos) << r.run.err;
  EXPECT_NE(r.run.out.find("2 controller messages as parameter changes, 0 with no assignment"), std::string::npos) << r.run.out;
  unlink(song.c_str());
  rmdir(dir.c_str());
}

// The MIDI file the README's examples play is the song above, byte for byte.
TEST(MidiFile, TheShippedExampleIsTheTestedSong) { EXPECT_EQ(kvtest::readFile(KV_TEST_EXAMPLE_SONG), kvtest::exampleSong()); }

// A note of a file shorter than a block would not sound: it is skipped with a
// warning, and the rest plays.
TEST(MidiFile, ANoteInsideOneBlockIsSkippedWithAWarning) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid";
  kvtest::writeFile(song, kvtest::exampleSong());
  const kvtest::RenderRun r = render({song, "--block", "30000"});  // 0.625 s: note 60 (0 … 0.5 s) lies in block 0
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(
      r.run.err.find("kvhost: warning: " + song + ": the note 60 at 0.000 s starts and ends inside one block of 30000 samples"),
      std::string::npos)
      << r.run.err;
  EXPECT_NE(r.run.out.find("2 notes played"), std::string::npos) << r.run.out;
  unlink(song.c_str());
  rmdir(dir.c_str());
}

// Pitch bend reaches the controller's mapping (and the processor, as a
// parameter change) fully up as exactly 1, at the centre as exactly 0.5 and
// fully down as 0: what the proxy module in front of the plug-in reports.
TEST(MidiFile, PitchBendArrivesAsExactlyOneAHalfAndZero) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/bend.mid";
  const std::string track = std::string("\x00\xE0\x7F\x7F", 4)        // 0 s: 16383, fully up
                            + std::string("\x83\x60\xE0\x00\x40", 5)  // 0.5 s: 8192, the centre
                            + std::string("\x83\x60\xE0\x00\x00", 5)  // 1 s: 0, fully down
                            + std::string("\x83\x60\xB0\x01\x00", 5)  // 1.5 s: mod wheel 0, the last event
                            + std::string("\x00\xFF\x2F\x00", 4);
  const std::string header = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);  // format 0, 480 ticks a quarter
  kvtest::writeFile(song, header + "MTrk" + std::string{0, 0, 0, static_cast<char>(track.size())} + track);
  const kvtest::RenderRun r =
      kvtest::renderWav(KV_TEST_KVHOST, std::string(KV_TEST_FAKE_BUNDLES) + "/kv_fake_proxy.vst3", {song, "--length", "1.6"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(r.run.err.find("proxy: change 0x67750F56 0x1p+0\nproxy: change 0x67750F56 0x1p-1\nproxy: change 0x67750F56 0x0p+0\n"),
            std::string::npos)
      << r.run.err;
  unlink(song.c_str());
  rmdir(dir.c_str());
}

// Files that play as notes typed on the command line, bit for bit, with the
// warnings and summary each gives.
struct SameAsTyped {
  const char* what;
  std::string file;
  Args typed;
  size_t lostNotes;     // "starts and ends inside one block" warnings
  std::string warning;  // one more warning line, after "FILE: "; empty: none
  std::string summary;  // part of the summary line
};

TEST(MidiFile, PlaysAsTheNotesTypedWithItsWarnings) {
  using s = std::string;
  const s end("\x00\xFF\x2F\x00", 4);
  std::string sixLost;  // six notes whose note-offs share their note-on's tick
  for (char key = 60; key < 66; ++key) sixLost += s("\x00\x90", 2) + key + s("\x40\x00\x80", 3) + key + s("\x00", 1);
  const std::vector<SameAsTyped> cases = {
      {"a note-off on its note-on's tick is skipped, not held; no tempo event is 120 bpm",
       kvtest::midiHeader(1, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x3C\x64\x00\x80\x3C\x00", 8) +
                                                                     s("\x83\x60\x90\x40\x50\x83\x60\x80\x40\x00", 10) + end),
       {"--note", "64:0.5:1:80"},
       1,
       "",
       "1 tracks, 1 notes played"},
      {"velocity 1 sounds as typed",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x01\x83\x60\x45\x00", 8) + end),
       {"--note", "69:0:0.5:1"},
       0,
       "",
       "1 tracks, 1 notes played"},
      {"an SMPTE division counts seconds, tempo aside; a longer header and other chunks are skipped",
       kvtest::midiChunk("MThd", s("\x00\x01\x00\x01\xE7\x28\x00\x00", 8)) + kvtest::midiChunk("XXyz", "other") +
           kvtest::midiChunk("MTrk", s("\x00\xFF\x51\x03\x0F\x42\x40\x87\x68\x90\x45\x7F\x87\x68\x45\x00", 16) + end),
       {"--note", "69:1:2"},
       0,
       "",
       "1 tracks, 1 notes played"},
      {"events past the longest render are cut",
       kvtest::midiHeader(1, 1, 480) +
           kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x80\x45\x00", 9) + s("\xFF\xFF\xFF\x7F\x90\x45\x64", 7) + end),
       {"--note", "69:0:0.5:100"},
       0,
       "the events after 5591.405 s lie past the longest render at 48000 Hz and are cut",
       "1 tracks, 1 notes played"},
      {"every lost note is counted",
       kvtest::midiHeader(1, 1, 480) + kvtest::midiChunk("MTrk", sixLost + end),
       {"--length", "1"},
       3,
       "3 more such notes",
       "1 tracks, 0 notes played"},

      // Notes belong to channels, not tracks.
      {"a note-off in another track than its note-on ends it",
       kvtest::midiHeader(1, 2, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64", 4) + end) +
           kvtest::midiChunk("MTrk", s("\x83\x60\x80\x45\x00", 5) + end),
       {"--note", "69:0:0.5:100"},
       0,
       "",
       "2 tracks, 1 notes played"},
      {"a key struck twice is two notes with the gap between them",
       kvtest::midiHeader(0, 1, 480) +
           kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x45\x00\x83\x60\x45\x64\x83\x60\x45\x00", 16) + end),
       {"--note", "69:0:0.5:100", "--note", "69:1:1.5:100"},
       0,
       "",
       "1 tracks, 2 notes played"},
      {"a key struck again while it sounds: one note-off ends both",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x45\x50\x83\x60\x45\x00", 12) + end),
       {"--note", "69:0:1:100", "--note", "69:0.5:1:80"},
       0,
       "",
       "1 tracks, 2 notes played"},
      // Tempo changes of two tracks in time order: 120 bpm to tick 960 (1 s),
      // 60 bpm (track 2) to tick 1440 (2 s), 30 bpm (track 1) on: tick 1920 is 4 s.
      {"tempo changes of two tracks apply in time order",
       kvtest::midiHeader(1, 2, 480) +
           kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x8B\x20\xFF\x51\x03\x1E\x84\x80\x83\x60\x80\x45\x00", 17) + end) +
           kvtest::midiChunk("MTrk", s("\x87\x40\xFF\x51\x03\x0F\x42\x40\x83\x60\x90\x48\x64\x81\x70\x48\x00", 17) + end),
       {"--note", "69:0:4:100", "--note", "72:2:3:100"},
       0,
       "",
       "2 tracks, 2 notes played"},
      // SMPTE 29 is 29.97 frames a second: 100 ticks a frame, tick 3000 is
      // 1.001 s and tick 30000 10.01 s (at 29 or 30 frames, elsewhere).
      {"an SMPTE division of 29 frames counts 29.97 a second",
       kvtest::midiHeader(0, 1, 0xE364) + kvtest::midiChunk("MTrk", s("\x97\x38\x90\x45\x64\x81\xD2\x78\x45\x00", 10) + end),
       {"--note", "69:1.001:10.01:100"},
       0,
       "",
       "1 tracks, 1 notes played"},

      // What players accept: one warning each.
      {"zero bytes after the last chunk",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x45\x00", 8) + end) + s(5, '\0'),
       {"--note", "69:0:0.5:100"},
       0,
       "byte 34: the file ends in 5 zero bytes after its last chunk; they are ignored",
       "1 tracks, 1 notes played"},
      {"a header announcing more tracks than the file holds",
       kvtest::exampleSong().substr(0, 58),
       {"--note", "60:0:0.5:100", "--note", "64:1:1.5:80"},
       0,
       "byte 58: the header announces 2 tracks, the file holds 1; what it holds is played",
       "1 tracks, 2 notes played"},
      {"an empty track after those announced",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x45\x00", 8) + end) +
           kvtest::midiChunk("MTrk", ""),
       {"--note", "69:0:0.5:100"},
       0,
       "byte 34: an empty track after the 1 track the header announces is ignored",
       "1 tracks, 1 notes played"},
      {"running status across a meta event",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\xFF\x01\x00\x00\x45\x00", 12) + end),
       {"--note", "69:0:0.5:100"},
       0,
       "byte 32: track 1 keeps a running status across a meta or system exclusive event, as players do",
       "1 tracks, 1 notes played"},
      {"running status across meta events twice: the warning comes once",
       kvtest::midiHeader(0, 1, 480) +
           kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\xFF\x01\x00\x00\x45\x00\x83\x60\xFF\x01\x00\x00\x45\x64"
                                       "\x83\x60\x45\x00",
                                       24) +
                                         end),
       {"--note", "69:0:0.5:100", "--note", "69:1:1.5:100"},
       0,
       "byte 32: track 1 keeps a running status across a meta or system exclusive event, as players do",
       "1 tracks, 2 notes played"},
      {"running status across a system exclusive message",
       kvtest::midiHeader(0, 1, 480) + kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\xF0\x01\xF7\x00\x45\x00", 12) + end),
       {"--note", "69:0:0.5:100"},
       0,
       "byte 32: track 1 keeps a running status across a meta or system exclusive event, as players do",
       "1 tracks, 1 notes played"},
  };
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid";
  for (const SameAsTyped& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::writeFile(song, c.file);
    const kvtest::RenderRun typed = render(c.typed), played = render({song});
    ASSERT_EQ(typed.run.status, 0) << typed.run.err;
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    ASSERT_TRUE(played.wav.ok);
    EXPECT_TRUE(kvtest::sameBits(typed.wav.samples, played.wav.samples));
    size_t lost = 0;
    for (size_t at = 0; (at = played.run.err.find("starts and ends inside one block", at)) != std::string::npos; ++at) ++lost;
    EXPECT_EQ(lost, c.lostNotes) << played.run.err;
    if (!c.warning.empty()) {
      EXPECT_NE(played.run.err.find("kvhost: warning: " + song + ": " + c.warning + "\n"), std::string::npos) << played.run.err;
    }
    size_t fileWarnings = 0;
    for (size_t at = 0; (at = played.run.err.find("kvhost: warning: " + song + ": byte ", at)) != std::string::npos; ++at)
      ++fileWarnings;
    EXPECT_EQ(fileWarnings, c.warning.rfind("byte ", 0) == 0 ? 1u : 0u) << played.run.err;
    EXPECT_NE(played.run.out.find(song + ": " + c.summary), std::string::npos) << played.run.out;
  }
  unlink(song.c_str());
  rmdir(dir.c_str());
}

// -v lists each note-on and note-off at its sample: where a case would land
// in the same block either way, the sample still tells.
TEST(MidiFile, VerboseListsTheNotesAtTheirSamples) {
  using s = std::string;
  const s end("\x00\xFF\x2F\x00", 4);
  const struct Case {
    const char* what;
    std::string file;
    std::string listing;
  } cases[] = {
      {"one key held on two channels is ended by each channel's own note-off",
       kvtest::midiHeader(0, 1, 480) +
           kvtest::midiChunk("MTrk", s("\x00\x90\x45\x64\x83\x60\x91\x45\x50\x83\x60\x81\x45\x00\x83\x60\x80\x45\x00", 19) + end),
       "  sample 0 (0.000 s): note-on 69, velocity 100, channel 1\n"
       "  sample 24000 (0.500 s): note-on 69, velocity 80, channel 2\n"
       "  sample 48000 (1.000 s): note-off 69, channel 2\n"
       "  sample 72000 (1.500 s): note-off 69, channel 1\n"},
      // 100 ticks a frame at 30 / 1.001 frames a second: tick 3000 is 1.001 s.
      {"an SMPTE division of 29 frames counts 29.97 a second",
       kvtest::midiHeader(0, 1, 0xE364) + kvtest::midiChunk("MTrk", s("\x97\x38\x90\x45\x64\x81\xD2\x78\x45\x00", 10) + end),
       "  sample 48048 (1.001 s): note-on 69, velocity 100, channel 1\n"
       "  sample 480480 (10.010 s): note-off 69, channel 1\n"},
  };
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid", out = dir + "/out.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::writeFile(song, c.file);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, song, "-o", out, "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("blocks of 64:\n" + c.listing + song + ": "), std::string::npos) << r.out;
  }
  unlink(song.c_str());
  unlink(out.c_str());
  rmdir(dir.c_str());
}

}  // namespace
