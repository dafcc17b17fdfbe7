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

  const kvtest::RenderRun typed = render({"--note", "60:0:0.5:100", "--note", "64:1:1.5:80", "--note", "69:2:3:127",
                                        "--param", "Volume=100"});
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
    EXPECT_NE(midi.run.out.find(song + ": 2 tracks, 3 notes played, 4 controller messages as parameter changes, 1 with no assignment"),
              std::string::npos)
        << midi.run.out;
  }
  // A shorter render plays what falls inside it.
  const kvtest::RenderRun cut = render({song, "--length", "1.2"});
  ASSERT_EQ(cut.run.status, 0) << cut.run.err;
  EXPECT_EQ(cut.wav.frames, 1.2 * 48000);
  EXPECT_NE(cut.run.out.find("2 notes played, 2 controller messages as parameter changes, 1 with no assignment"), std::string::npos)
      << cut.run.out;

  unlink(song.c_str());
  rmdir(dir.c_str());
}

// The MIDI file the README's examples play is the song above, byte for byte.
TEST(MidiFile, TheShippedExampleIsTheTestedSong) {
  EXPECT_EQ(kvtest::readFile(KV_TEST_EXAMPLE_SONG), kvtest::exampleSong());
}

// A note of a file shorter than a block would not sound: it is skipped with a
// warning, and the rest plays.
TEST(MidiFile, ANoteInsideOneBlockIsSkippedWithAWarning) {
  const std::string dir = kvtest::makeTempDir();
  const std::string song = dir + "/song.mid";
  kvtest::writeFile(song, kvtest::exampleSong());
  const kvtest::RenderRun r = render({song, "--block", "30000"});  // 0.625 s: note 60 (0 … 0.5 s) lies in block 0
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(r.run.err.find("kvhost: warning: " + song + ": the note 60 at 0.000 s starts and ends inside one block of 30000 samples"),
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
  const std::string track = std::string("\x00\xE0\x7F\x7F", 4)     // 0 s: 16383, fully up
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

}  // namespace
