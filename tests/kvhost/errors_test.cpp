// Every way kvhost can fail ends with a message that says what failed (for a
// plug-in call: the call and its result code) and a non-zero exit status: 2
// for a wrong command line, 1 for the bundle, the plug-in or the output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"

namespace {

using Args = std::vector<std::string>;

struct Case {
  const char* what;
  Args args;
  int status;
  std::string message;
};

class Errors : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::makeTempDir(); }
  void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

  void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(r.err.rfind("kvhost: ", 0), 0u) << r.err;
    }
  }
  std::string dir_;
};

TEST_F(Errors, WrongCommandLines) {
  const std::string out = dir_ + "/out.wav";
  const std::string b = KV_TEST_BUNDLE_FUNCTION;
  expectAll({
      {"no command", {}, 2, "no command given"},
      {"unknown command", {"play", b}, 2, "unknown command \"play\""},
      {"no bundle", {"info"}, 2, "exactly one BUNDLE"},
      {"two bundles", {"info", b, b}, 2, "exactly one BUNDLE"},
      {"no output", {"render", b}, 2, "render needs -o OUT.wav"},
      {"unknown option", {"render", b, "-o", out, "--loud"}, 2, "unknown option --loud"},
      {"option without value", {"render", b, "-o", out, "--rate"}, 2, "--rate needs a value"},
      {"json is for info", {"render", b, "-o", out, "--json"}, 2, "unknown option --json"},
      {"rate zero", {"render", b, "-o", out, "--rate", "0"}, 2, "--rate 0"},
      {"rate too low for the tone", {"render", b, "-o", out, "--rate", "2"}, 2,
       "--rate 2: the plug-in's 440 Hz test tone needs a rate of at least 8000 Hz"},
      {"rate fraction", {"render", b, "-o", out, "--rate", "44100.5"}, 2, "--rate 44100.5"},
      {"block zero", {"render", b, "-o", out, "--block", "0"}, 2, "--block 0"},
      {"length zero", {"render", b, "-o", out, "--length", "0"}, 2, "--length 0"},
      {"render too long", {"render", b, "-o", out, "--rate", "768000", "--length", "3600"}, 2,
       "--length: 3600.000 s is too long a render at 768000 Hz (at most 349.5 s at this rate)"},
      {"unknown extension", {"render", b, "-o", dir_ + "/out.mp3"}, 2, "unknown extension \".mp3\" (kvhost writes .wav"},
      {"no extension", {"render", b, "-o", dir_ + "/out"}, 2, "unknown extension \"\""},
      {"float FLAC", {"render", b, "-o", dir_ + "/out.flac", "--format", "float"}, 2, "FLAC holds only integer samples"},
      {"format of Ogg", {"render", b, "-o", dir_ + "/out.ogg", "--format", "16"}, 2, "Ogg Vorbis is a lossy format"},
      {"format unknown", {"render", b, "-o", out, "--format", "8"}, 2, "--format 8: expected float, 24 or 16"},
      {"two MIDI files", {"render", b, "a.mid", "b.mid", "-o", out}, 2, "at most one MIDI file"},
      {"note syntax", {"render", b, "-o", out, "--note", "69:1"}, 2, "expected PITCH:START:END[:VELOCITY]"},
      {"note velocity", {"render", b, "-o", out, "--note", "69:0:1:128"}, 2, "VELOCITY must be a MIDI velocity from 0 to 127"},
      {"note inside one block", {"render", b, "-o", out, "--note", "69:0:1", "--block", "65536"}, 2,
       "--note 69:0:1 starts and ends inside one block of 65536 samples: the plug-in takes a block's notes at its start"},
      {"note pitch", {"render", b, "-o", out, "--note", "128:0:1"}, 2, "PITCH must be a MIDI note"},
      {"note backwards", {"render", b, "-o", out, "--note", "60:1:0.5"}, 2, "END must be later than START"},
      {"note time", {"render", b, "-o", out, "--note", "60:-1:0.5"}, 2, "is not a time in seconds"},
      {"note after the end", {"render", b, "-o", out, "--note", "60:2:3", "--length", "1"}, 2, "starts after the end"},
      {"param syntax", {"render", b, "-o", out, "--param", "Volume"}, 2, "expected NAME=VALUE"},
      {"param value", {"render", b, "-o", out, "--param", "Volume=loud"}, 2, "plain decimal number"},
      {"param exponent", {"render", b, "-o", out, "--param", "Volume=1e2"}, 2, "plain decimal number"},
      {"param unknown", {"render", b, "-o", out, "--param", "Cutoff=5"}, 2, "no parameter \"Cutoff\""},
      {"param read-only", {"render", b, "-o", out, "--param", "Level=-6"}, 2, "\"Level\" is read-only"},
      {"param above range", {"render", b, "-o", out, "--param", "Volume=101"}, 2, "outside the range of \"Volume\", 0.00 to 100.00 %"},
      {"param below range", {"render", b, "-o", out, "--param", "master-tune=400"}, 2, "415.30 to 466.16 Hz"},
      {"param after the end", {"render", b, "-o", out, "--param", "Volume=5@2", "--length", "1"}, 2, "after the end"},
  });
  EXPECT_FALSE(kvtest::fileExists(out));
}

TEST_F(Errors, BundlesThatCannotBeLoaded) {
  const std::string noModule = dir_ + "/empty.vst3";
  mkdir(noModule.c_str(), 0700);
  const std::string notBundle = dir_ + "/plain";
  mkdir(notBundle.c_str(), 0700);
  const std::string junk = dir_ + "/junk.vst3";
  const std::string junkBin = junk + "/Contents/" KV_TEST_PLATFORM_DIR;
  (void)!system(("mkdir -p '" + junkBin + "'").c_str());
  kvtest::writeFile(junkBin + "/junk.so", "this is not a shared object\n");
  const std::string fakes = KV_TEST_FAKE_BUNDLES;
  expectAll({
      {"missing", {"info", dir_ + "/none.vst3"}, 1, "bundle not found: " + std::string() + dir_ + "/none.vst3"},
      {"not a bundle", {"info", notBundle}, 1, "not a VST 3 bundle"},
      {"no module for this platform", {"info", noModule}, 1,
       "the bundle has no module for this platform: " + std::string() + noModule + "/Contents/" KV_TEST_PLATFORM_DIR "/empty.so is missing"},
      {"not loadable", {"info", junk}, 1, "the module failed to load: dlopen: "},
      {"no entry point", {"info", fakes + "/kv_fake_noentry.vst3"}, 1, "the module does not export ModuleEntry"},
      {"entry refuses", {"info", fakes + "/kv_fake_entryfails.vst3"}, 1, "ModuleEntry returned false"},
      {"factory refuses", {"render", fakes + "/kv_fake_refuses.vst3", "-o", dir_ + "/x.wav"}, 1,
       "IPluginFactory::createInstance(processor, IComponent) returned kNoInterface (-1)"},
  });
}

TEST_F(Errors, FilesThatCannotBeRead) {
  const std::string b = KV_TEST_BUNDLE_FUNCTION;
  const std::string out = dir_ + "/out.wav";
  const std::string song = kvtest::exampleSong();
  const std::string truncated = dir_ + "/truncated.mid", text = dir_ + "/text.mid", headerOnly = dir_ + "/header.mid";
  kvtest::writeFile(truncated, song.substr(0, song.size() - 9));
  kvtest::writeFile(text, "MIDI is a protocol, this is a text\n");
  kvtest::writeFile(headerOnly, song.substr(0, 14));
  expectAll({
      {"missing MIDI file", {"render", b, dir_ + "/none.mid", "-o", out}, 1,
       "cannot read the MIDI file " + dir_ + "/none.mid: No such file or directory"},
      {"MIDI file a folder", {"render", b, "--midi", dir_, "-o", out}, 1, "cannot read the MIDI file " + dir_ + ": it is a folder"},
      {"truncated MIDI file", {"render", b, truncated, "-o", out}, 1, "the MIDI file " + truncated + " is truncated or damaged"},
      {"MIDI file with no track", {"render", b, headerOnly, "-o", out}, 1, "the MIDI file " + headerOnly + " is truncated or damaged"},
      {"not a MIDI file", {"render", b, text, "-o", out}, 1, "the MIDI file " + text + " is not a Standard MIDI File"},
      {"state file a folder", {"render", b, "-o", out, "--state", dir_}, 1, "cannot read the state file " + dir_ + ": it is a folder"},
  });
  EXPECT_FALSE(kvtest::fileExists(out));
}

TEST_F(Errors, PluginAndOutputRefusals) {
  const std::string state = dir_ + "/short.state";
  kvtest::writeFile(state, std::string(7, '\0'));
  const std::string b = KV_TEST_BUNDLE_CLASS;
  expectAll({
      {"state of the wrong size", {"render", b, "-o", dir_ + "/x.wav", "--state", state}, 1,
       "the plug-in refuses the state file " + state + ": IComponent::setState returned kResultFalse (1)"},
      {"output folder missing", {"render", b, "-o", dir_ + "/no/such/folder/x.wav", "--length", "0.1"}, 1,
       "cannot write " + std::string() + dir_ + "/no/such/folder/x.wav"},
  });
  // The refused state file is left as it was.
  EXPECT_EQ(kvtest::readFile(state), std::string(7, '\0'));
}

}  // namespace
