// The command line a user expects: a suggestion for a slip, a word about a
// render that plays nothing, -q and -v, a float WAV file other readers take
// without a warning, and a manual page with examples.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"

namespace {

using Args = std::vector<std::string>;

// Google Test builds a new fixture object for each test, so each one works in its own fresh folder
// and cannot see files an earlier test left. A test puts its files below dir_, which goes away
// with all it holds at the end.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::makeTempDir(); }
  // The ! uses the result of system(), which a plain cast to void does not do for GCC's
  // unused-result warning. A failed removal does not fail the test.
  void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(CommandLine, ASlipGetsASuggestion) {
  const std::string b = KV_TEST_BUNDLE_FUNCTION, out = dir_ + "/out.wav";
  const std::string name = b.substr(0, b.size() - 5);  // without .vst3
  // The module's path repeats the bundle's base name, slash included: /x/foo.vst3 gives name
  // /x/foo, and then /x/foo.vst3/Contents/, the platform folder and /foo.so.
  const std::string module = b + "/Contents/" KV_TEST_PLATFORM_DIR + name.substr(name.rfind('/')) + ".so";
  // A message that starts with = must equal the whole of standard error after that sign, so a
  // second complaint beside the right one fails the case. Without the sign it may stand anywhere
  // in standard error. The last row drops seven characters, .vst3 and the two letters before it,
  // and adds r.vst3: /x/foo.vst3 becomes /x/fr.vst3.
  const struct Case {
    const char* what;
    Args args;
    int status;
    std::string message;
  } cases[] = {
      {"a command", {"rendr", b}, 2, "rendr is not a command of kvhost (did you mean render?)"},
      {"a swap in a command", {"ifno", b}, 2, "(did you mean info?)"},
      {"an option", {"render", b, "-o", out, "--lenght", "1"}, 2, "(did you mean --length?)"},
      {"an option with its value", {"render", b, "-o", out, "--rat=44100"}, 2, "(did you mean --rate?)"},
      {"an option of the other command", {"info", b, "--jsn"}, 2, "(did you mean --json?)"},
      {"a bundle without .vst3", {"info", name}, 1, "bundle not found: " + name + " is not a folder (did you mean " + b + "?)"},
      {"the bundle's module", {"info", module}, 1, "(it is the bundle's module; did you mean " + b + "?)"},
      // What a new user met: the slip itself named, not what follows from it.
      {"a slip in -o's long name",
       {"render", b, "--outptu", out},
       2,
       "=kvhost: --outptu is not an option of kvhost render (did you mean --output?) (try kvhost --help)\n"},
      {"a slip in --version",
       {"--versoin"},
       2,
       "=kvhost: --versoin is not an option of kvhost (did you mean --version?) (try kvhost --help)\n"},
      {"a command before its arguments",
       {"rendr", b, "-o", out},
       2,
       "=kvhost: rendr is not a command of kvhost (did you mean render?) (try kvhost --help)\n"},
      {"a slip in the bundle's name",
       {"info", b.substr(0, b.size() - 7) + "r.vst3"},
       1,
       "=kvhost: bundle not found: " + b.substr(0, b.size() - 7) + "r.vst3 is not a folder (did you mean " + b + "?)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.message[0] == '=')
      EXPECT_EQ(r.err, c.message.substr(1));
    else
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Nothing close: no suggestion.
  const kvtest::HostRun far = kvtest::runProgram(KV_TEST_KVHOST, {"render", b, "-o", out, "--loudness", "1"});
  // The option is unknown here too, but a suggestion for a word this far from the real ones would
  // mislead. The text is printed on failure to show what was offered.
  EXPECT_EQ(far.err.find("did you mean"), std::string::npos) << far.err;
}

// Warnings, -q (errors only) and -v (what was read).
TEST_F(CommandLine, WhatARenderSays) {
  const std::string b = KV_TEST_BUNDLE_FUNCTION, out = dir_ + "/out.wav", song = dir_ + "/song.mid";
  kvtest::writeFile(song, kvtest::exampleSong());
  // This has no leading =, so it is looked for as a part of standard error.
  const std::string noNote =
      "kvhost: warning: the render plays no note: it is silence (give --note, or a MIDI file with notes)\n";
  // A lone = leaves an empty text after substr(1), so it demands that the stream stays empty. In
  // the -v row the times follow from the rate: sample 39000 / 48000 is 0.8125 s, printed as 0.812,
  // and 192000 samples are 4 s, one second more than the song's 3.000 s.
  const struct Case {
    const char* what;
    Args args;
    std::string out, err;  // parts of them; "=" + text: exactly the text
  } cases[] = {
      {"no note", {"--length", "0.1"}, "peak 0.000000", noNote},
      {"velocity 0",
       {"--note", "69:0:1:0"},
       "peak 0.000000",
       "kvhost: warning: --note 69:0:1:0 has velocity 0: a note-on of velocity 0 is silent\n"},
      {"-q: errors only", {"-q", "--length", "0.1"}, "=", "="},
      {"--quiet with a MIDI file", {song, "--quiet"}, "=", "="},
      {"-v: the song, then what is played",
       {song, "-v"},
       song + ": format 1, 2 tracks, 480 ticks a quarter note, 120 bpm at the start, 2 tempo changes; 3 notes (keys 60 to 69), "
              "5 controller messages; 3.000 s long\nplaying 3 notes and 4 parameter changes in 192000 samples at 48000 Hz, "
              "blocks of 64:\n"
              "  sample 0 (0.000 s): note-on 60, velocity 100, channel 1\n"
              "  sample 24000 (0.500 s): note-off 60, channel 1\n"
              "  sample 36000 (0.750 s): MIDI input Mod Wheel = 0.50\n"
              "  sample 39000 (0.812 s): MIDI input Mod Wheel = 1.00\n"
              "  sample 48000 (1.000 s): note-on 64, velocity 80, channel 1\n"
              "  sample 72000 (1.500 s): note-off 64, channel 1\n"
              "  sample 96000 (2.000 s): note-on 69, velocity 127, channel 3\n"
              "  sample 96000 (2.000 s): MIDI input Pitch Bend = 0.52\n"
              "  sample 96000 (2.000 s): MIDI input Channel Pressure = 0.70\n"
              "  sample 144000 (3.000 s): note-off 69, channel 3\n",
       "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shared start of the command line comes first and the case's own arguments follow, so a
    // MIDI file in them is read as the positional argument after the bundle.
    Args args = {"render", b, "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.out[0] == '=')
      EXPECT_EQ(r.out, c.out.substr(1));
    else
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (c.err[0] == '=')
      EXPECT_EQ(r.err, c.err.substr(1));
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Quiet or not, the render must leave a readable file. No case gives --rate, so this also pins
    // the default rate.
    EXPECT_EQ(kvtest::readWav(out).sampleRate, 48000);
  }
  // This pair is refused as a wrong command line with status 2, so it cannot be a row of the
  // table, where each run must succeed.
  const kvtest::HostRun both = kvtest::runProgram(KV_TEST_KVHOST, {"render", b, "-o", out, "-q", "-v"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--quiet and --verbose exclude each other"), std::string::npos) << both.err;
}

// A float WAV file has the fmt chunk a non-PCM format needs: sox reads it
// without "wave header missing extended part of fmt chunk"; the AU stream
// of -o - has the header size sox expects (the README pipes it into sox).
TEST_F(CommandLine, SoxReadsTheFloatWavAndTheStreamWithoutAWarning) {
  // GTEST_SKIP returns from the test, so a machine without sox reports a skip and not a failure.
  if (std::string(KV_TEST_SOX).empty()) GTEST_SKIP() << "sox is not installed (Debian: sox): the float WAV header is not checked";
  for (const char* format : {"float", "24", "16"}) {
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(format) + (piped ? ", -o - through a pipe" : ""));
      // sox takes the file type from the extension, so the piped stream has to be saved under .au.
      const std::string out = dir_ + "/" + format + (piped ? ".au" : ".wav");
      const kvtest::HostRun r = kvtest::runProgram(
          KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, "-o", piped ? "-" : out, "--note", "69:0:0.2", "--format", format},
          piped ? kvtest::Stdout::pipe : kvtest::Stdout::file);
      // An ASSERT ends the test here, since sox could say nothing useful about a render that
      // failed.
      ASSERT_EQ(r.status, 0) << r.err;
      if (piped) kvtest::writeFile(out, r.out);
      // With -n sox writes no output file, and its stat effect prints its figures to standard
      // error, next to any warning. That is why both checks below search err.
      const kvtest::HostRun sox = kvtest::runProgram(KV_TEST_SOX, {out, "-n", "stat"});
      EXPECT_EQ(sox.status, 0) << sox.err;
      EXPECT_EQ(sox.err.find("WARN"), std::string::npos) << sox.err;
      // The note ends at 0.2 s and no --length is given, so the render runs one second longer: 1.2
      // s at 48000 Hz is 57600 samples. A wrong size in the header would show as another count.
      EXPECT_NE(sox.err.find("Samples read:             57600"), std::string::npos) << sox.err;
    }
  }
}

// This needs no folder of its own, hence TEST and not the fixture.
TEST(ManualPage, HasExamples) {
  if (std::string(KV_TEST_MAN_PAGE).empty()) GTEST_SKIP() << "help2man is not installed (Debian: help2man): no manual page";
  const std::string page = kvtest::readFile(KV_TEST_MAN_PAGE);
  // .SH is the manual page macro for a section heading, so a mere mention of examples in the text
  // does not satisfy this.
  EXPECT_NE(page.find(".SH EXAMPLES"), std::string::npos);
  EXPECT_NE(page.find("kvhost render B song.mid -o song.flac"), std::string::npos) << page;
}

}  // namespace
