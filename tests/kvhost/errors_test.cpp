// Every way kvhost can fail ends with a message that says what failed (for a
// plug-in call: the call and its result code) and a non-zero exit status: 2
// for a wrong command line, 1 for the bundle, the plug-in or the output.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvhost/host_run.h"
#include "kvhost/state_file.h"

namespace {

using Args = std::vector<std::string>;

// One run for expectAll: message is a part of standard error, while status must match exactly.
// Tests that check more than this declare their own struct.
struct Case {
  const char* what;
  Args args;
  int status;
  std::string message;
};

// Each test gets its own temporary folder, so a check that a file does not exist, or that a folder
// holds exactly certain files, is not disturbed by other tests.
class Errors : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::makeTempDir(); }
  void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs the cases one after another and goes on after a failed one, so a single run shows all the
  // messages that changed. The trace names the case in each failure report.
  void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // rfind with start position 0 can match at the very beginning and nowhere else, so this
      // tests for a prefix. Output from a library or the plug-in ahead of kvhost's own message
      // would fail it.
      EXPECT_EQ(r.err.rfind("kvhost: ", 0), 0u) << r.err;
    }
  }
  std::string dir_;
};

// These rows all expect status 2, also where the line names files that were never created, such as
// a.mid: the command line is judged before its files are. Several rows sit on a boundary or need
// arithmetic. A note at 1 s in a render of 1 s is already too late. The note 69:0:1 lasts 48000
// samples at the default rate, less than a block of 65536. The length limit of 349.5 s at 768000
// Hz is about 268.4 million samples, so an hour at 48000 Hz, 172.8 million, would pass.
TEST_F(Errors, WrongCommandLines) {
  const std::string out = dir_ + "/out.wav";
  const std::string b = KV_TEST_BUNDLE_FUNCTION;
  expectAll({
      {"no command", {}, 2, "a command is required: info or render"},
      {"unknown command", {"play"}, 2, "play is not a command of kvhost: it has info and render"},
      {"no bundle", {"info"}, 2, "BUNDLE is required"},
      {"two bundles", {"info", b, b}, 2, "The following argument was not expected: " + b},
      {"no output", {"render", b}, 2, "--output is required"},
      {"unknown option", {"render", b, "-o", out, "--loud"}, 2, "--loud is not an option of kvhost render"},
      {"option without value", {"render", b, "-o", out, "--rate"}, 2, "--rate: 1 required HZ missing"},
      {"option given twice",
       {"render", b, "-o", out, "--rate", "44100", "--rate=48000"},
       2,
       "--rate: At Most 1 required but received 2"},
      {"json is for info", {"render", b, "-o", out, "--json"}, 2, "--json is not an option of kvhost render"},
      {"rate zero", {"render", b, "-o", out, "--rate", "0"}, 2, "--rate: 0: expected a whole number of Hz"},
      {"rate too low for the tone",
       {"render", b, "-o", out, "--rate", "2"},
       2,
       "--rate: 2: the plug-in's 440 Hz test tone needs a rate of at least 8000 Hz"},
      {"rate fraction", {"render", b, "-o", out, "--rate", "44100.5"}, 2, "--rate: 44100.5: expected a whole number of Hz"},
      {"block zero", {"render", b, "-o", out, "--block", "0"}, 2, "--block: 0: expected a whole number of samples"},
      {"length zero", {"render", b, "-o", out, "--length", "0"}, 2, "--length: 0: expected seconds above 0"},
      {"render too long",
       {"render", b, "-o", out, "--rate", "768000", "--length", "3600"},
       2,
       "--length: 3600.000 s is too long a render at 768000 Hz (at most 349.5 s at this rate)"},
      {"unknown extension", {"render", b, "-o", dir_ + "/out.mp3"}, 2, "unknown extension \".mp3\" (kvhost writes .wav"},
      {"no extension", {"render", b, "-o", dir_ + "/out"}, 2, "unknown extension \"\""},
      {"float FLAC", {"render", b, "-o", dir_ + "/out.flac", "--format", "float"}, 2, "FLAC holds only integer samples"},
      {"format of Ogg", {"render", b, "-o", dir_ + "/out.ogg", "--format", "16"}, 2, "Ogg Vorbis is a lossy format"},
      {"format unknown", {"render", b, "-o", out, "--format", "8"}, 2, "--format: 8: expected float, 24 or 16"},
      {"two MIDI files", {"render", b, "a.mid", "b.mid", "-o", out}, 2, "The following argument was not expected: b.mid"},
      {"MIDI file given twice", {"render", b, "a.mid", "--midi", "b.mid", "-o", out}, 2, "SONG.mid excludes --midi"},
      {"note syntax", {"render", b, "-o", out, "--note", "69:1"}, 2, "--note: 69:1: expected PITCH:START:END[:VELOCITY]"},
      {"note velocity", {"render", b, "-o", out, "--note", "69:0:1:128"}, 2, "VELOCITY must be a MIDI velocity from 0 to 127"},
      {"note inside one block",
       {"render", b, "-o", out, "--note", "69:0:1", "--block", "65536"},
       2,
       "--note 69:0:1 starts and ends inside one block of 65536 samples: the plug-in takes a block's notes at its start"},
      {"note pitch", {"render", b, "-o", out, "--note", "128:0:1"}, 2, "PITCH must be a MIDI note"},
      {"note backwards", {"render", b, "-o", out, "--note", "60:1:0.5"}, 2, "END must be later than START"},
      {"note time", {"render", b, "-o", out, "--note", "60:-1:0.5"}, 2, "is not a time in seconds"},
      {"note after the end", {"render", b, "-o", out, "--note", "60:2:3", "--length", "1"}, 2, "starts at or after the end"},
      {"note at the end",
       {"render", b, "-o", out, "--note", "60:1:2", "--length", "1"},
       2,
       "--note 60:1:2 starts at or after the end of the render"},
      {"param syntax", {"render", b, "-o", out, "--param", "Volume"}, 2, "--param: Volume: expected NAME=VALUE"},
      {"param value", {"render", b, "-o", out, "--param", "Volume=loud"}, 2, "plain decimal number"},
      {"param exponent", {"render", b, "-o", out, "--param", "Volume=1e2"}, 2, "plain decimal number"},
      {"param unknown", {"render", b, "-o", out, "--param", "Cutoff=5"}, 2, "no parameter \"Cutoff\""},
      {"param read-only", {"render", b, "-o", out, "--param", "Level=-6"}, 2, "\"Level\" is read-only"},
      {"param above range",
       {"render", b, "-o", out, "--param", "Volume=101"},
       2,
       "outside the range of \"Volume\", 0.00 to 100.00 %"},
      {"param below range", {"render", b, "-o", out, "--param", "master-tune=400"}, 2, "415.30 to 466.16 Hz"},
      {"param the controller refuses", {"render", b, "-o", out, "--param", "Master tune=0"}, 2, "0 Hz is outside the range"},
      {"param after the end", {"render", b, "-o", out, "--param", "Volume=5@2", "--length", "1"}, 2, "after the end"},
  });
  // A refused command line must not leave even an empty output file. One check after the table is
  // enough, since no row is meant to create it.
  EXPECT_FALSE(kvtest::fileExists(out));
}

// The rows follow the steps of loading, so each bundle is good up to the step it fails at: the
// folder, the module's file, dlopen, the entry function, and at last the factory. All end with
// status 1, because the command line itself is right.
TEST_F(Errors, BundlesThatCannotBeLoaded) {
  // The extension is right but the folder is empty, so the search gets as far as the module file
  // and the message can name the exact path it expected.
  const std::string noModule = dir_ + "/empty.vst3";
  mkdir(noModule.c_str(), 0700);
  // This folder exists but has neither the extension nor the contents of a bundle, which must be
  // told apart from a path that does not exist.
  const std::string notBundle = dir_ + "/plain";
  mkdir(notBundle.c_str(), 0700);
  // The layout is complete and the file has the expected name, so kvhost finds the module and the
  // failure comes from dlopen itself. The message is compared up to "dlopen: ", since the rest is
  // the loader's own wording.
  const std::string junk = dir_ + "/junk.vst3";
  const std::string junkBin = junk + "/Contents/" KV_TEST_PLATFORM_DIR;
  (void)!system(("mkdir -p '" + junkBin + "'").c_str());
  kvtest::writeFile(junkBin + "/junk.so", "this is not a shared object\n");
  const std::string fakes = KV_TEST_FAKE_BUNDLES;
  expectAll({
      {"missing", {"info", dir_ + "/none.vst3"}, 1, "bundle not found: " + std::string() + dir_ + "/none.vst3"},
      {"not a bundle", {"info", notBundle}, 1, "not a VST 3 bundle"},
      {"no module for this platform",
       {"info", noModule},
       1,
       "the bundle has no module for this platform: " + std::string() + noModule +
           "/Contents/" KV_TEST_PLATFORM_DIR "/empty.so is missing"},
      {"not loadable", {"info", junk}, 1, "the module failed to load: dlopen: "},
      {"no entry point", {"info", fakes + "/kv_fake_noentry.vst3"}, 1, "the module does not export ModuleEntry"},
      {"entry refuses", {"info", fakes + "/kv_fake_entryfails.vst3"}, 1, "ModuleEntry returned false"},
      {"factory refuses",
       {"render", fakes + "/kv_fake_refuses.vst3", "-o", dir_ + "/x.wav"},
       1,
       "IPluginFactory::createInstance(processor, IComponent) returned kNoInterface (-1)"},
  });
}

// A missing file is reported with the system's reason, a folder with kvhost's own words. dir_
// itself serves as the folder. The MIDI file is given once as a positional argument and once
// through --midi, and both ways must end in the same kind of message.
TEST_F(Errors, FilesThatCannotBeRead) {
  const std::string b = KV_TEST_BUNDLE_FUNCTION;
  const std::string out = dir_ + "/out.wav";
  expectAll({
      {"missing MIDI file",
       {"render", b, dir_ + "/none.mid", "-o", out},
       1,
       "cannot read the MIDI file " + dir_ + "/none.mid: No such file or directory"},
      {"MIDI file a folder",
       {"render", b, "--midi", dir_, "-o", out},
       1,
       "cannot read the MIDI file " + dir_ + ": it is a folder"},
      {"state file a folder",
       {"render", b, "-o", out, "--state", dir_},
       1,
       "cannot read the state file " + dir_ + ": it is a folder"},
  });
  // An input that cannot be read must stop the render without leaving an output file behind.
  EXPECT_FALSE(kvtest::fileExists(out));
}

// Here the command line and the files can be read, and the refusal comes from the plug-in, which
// rejects the state, or from the output path. The three state files fail for different reasons:
// one byte too few, no bytes at all, and a value that is not a number.
TEST_F(Errors, PluginAndOutputRefusals) {
  const std::string state = dir_ + "/short.state", empty = dir_ + "/empty.state", nan = dir_ + "/nan.state";
  // A byte short of the first release's state; the message lists every size
  // some release wrote, the first release's first.
  const std::string shortState(stateBlobOldestSize - 1, '\0');
  // The match stops after the first size, so sizes that later releases add to the message do not
  // break this test. With an oldest size of N the first case looks for "N-1 bytes, expected N".
  const std::string expected = ", expected " + std::to_string(stateBlobOldestSize);
  kvtest::writeFile(state, shortState);
  kvtest::writeFile(empty, "");
  // This file is made by the same helper as a valid state, so it is the value that is refused and
  // not the size. The NaN is the second value, which the message calls Master tune.
  kvtest::writeFile(nan, kvtest::stateFileOf(75.0f, NAN));
  const std::string b = KV_TEST_BUNDLE_CLASS;
  expectAll({
      {"state of the wrong size",
       {"render", b, "-o", dir_ + "/x.wav", "--state", state},
       1,
       "the plug-in refuses the state file " + state + ": not a state of this plug-in: " + std::to_string(shortState.size()) +
           " bytes" + expected},
      {"empty state",
       {"render", b, "-o", dir_ + "/x.wav", "--state", empty},
       1,
       "not a state of this plug-in: 0 bytes" + expected},
      {"state holding a NaN",
       {"render", b, "-o", dir_ + "/x.wav", "--state", nan},
       1,
       "not a state of this plug-in: its Master tune is not a number"},
      {"output folder missing",
       {"render", b, "-o", dir_ + "/no/such/folder/x.wav", "--length", "0.1"},
       1,
       "cannot write " + std::string() + dir_ + "/no/such/folder/x.wav"},
  });
  // The refused state file is left as it was.
  EXPECT_EQ(kvtest::readFile(state), shortState);
}

// A render that fails once its output is open (the plug-in refuses, the file
// cannot grow) exits 1 saying why, and leaves the previous take and state
// as they were, with no temporary file beside them. A call refused half-way
// is unwound: setProcessing(true) refused after setActive(true) is followed
// by setActive(false) before the component is terminated.
TEST_F(Errors, AFailedRenderLeavesThePreviousTakeAndState) {
  // Both files exist before each run, since what is tested is that they survive a failed one.
  const std::string take = dir_ + "/take.wav", state = dir_ + "/take.state";
  const std::string fakes = KV_TEST_FAKE_BUNDLES;
  // This has to be a state the plug-in accepts: kvhost reads the file given with --state before it
  // renders, and a refusal there would hide the failure under test.
  const std::string previousState = kvtest::stateFileOf(75.0f, 440.0f);
  // The limit is -1 where the plug-in is to refuse and a size in bytes where writing is to fail.
  // The note ends at 1 s, so the render is 2 s or 96000 samples; as 32-bit floats these take
  // 384000 bytes, far more than the 100000 allowed. In the last row the sound goes to standard
  // output, which leaves the state file to meet the limit. In calls, the number after each call is
  // its result: setActive(1) 0 succeeded and setProcessing(1) 1 was refused. A refused
  // setActive(1) is followed directly by terminate, with no setActive(0).
  const struct Failure {
    const char* what;
    std::string bundle, output;
    long long fileSizeLimit;
    std::string message, calls;  // calls: what the proxy reports, in order
  } cases[] = {
      {"activation refused", fakes + "/kv_fake_refuses_activation.vst3", take, -1,
       "IComponent::setActive(true) returned kResultFalse (1)", "proxy: setActive(1) 1\nproxy: terminate\n"},
      {"processing refused", fakes + "/kv_fake_refuses_processing.vst3", take, -1,
       "IAudioProcessor::setProcessing(true) returned kResultFalse (1)",
       "proxy: setActive(1) 0\nproxy: setProcessing(1) 1\nproxy: setActive(0) 0\nproxy: terminate\n"},
      {"process refused", fakes + "/kv_fake_refuses_process.vst3", take, -1, "IAudioProcessor::process returned kResultFalse (1)",
       "proxy: setActive(0) 0\nproxy: terminate\n"},
      {"sound file past the size limit", KV_TEST_BUNDLE_FUNCTION, take, 100000, "cannot write " + take + ": File too large", ""},
      {"FLAC past the size limit", KV_TEST_BUNDLE_FUNCTION, dir_ + "/take.flac", 20000,
       "cannot write " + dir_ + "/take.flac: File too large", ""},
      {"Ogg Vorbis past the size limit", KV_TEST_BUNDLE_FUNCTION, dir_ + "/take.ogg", 4000,
       "cannot write " + dir_ + "/take.ogg: File too large", ""},
      {"state file past the size limit", KV_TEST_BUNDLE_FUNCTION, "-", 4,
       "cannot write the state file " + state + ": File too large", ""},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written anew for each case, so damage done in one case is not blamed on the
    // next.
    kvtest::writeFile(take, "the previous take");
    kvtest::writeFile(state, previousState);
    const kvtest::HostRun r =
        kvtest::runProgram(KV_TEST_KVHOST, {"render", c.bundle, "-o", c.output, "--note", "69:0:1", "--state", state},
                           kvtest::Stdout::discard, c.fileSizeLimit);
    EXPECT_EQ(r.status, 1);
    // The line break belongs to the search, so the message must end there and nothing may be added
    // to the cause.
    EXPECT_NE(r.err.find("kvhost: " + c.message + "\n"), std::string::npos) << r.err;
    // The calls are one connected piece of text, so another proxy line between two of them fails
    // the check. Empty calls are found in any text, so the cases without a proxy pass here.
    EXPECT_NE(r.err.find(c.calls), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::readFile(take), "the previous take");
    EXPECT_EQ(kvtest::readFile(state), previousState);
    // The exact list catches temporary files under any name. It also shows that the FLAC and Ogg
    // Vorbis cases, which had no previous take, leave no partial file.
    EXPECT_EQ(kvtest::filesIn(dir_), (std::vector<std::string>{"take.state", "take.wav"}));
  }
}

// What goes to standard output is checked when kvhost ends: where it cannot
// be written, that is a failure (exit 1, with the cause). A reader that
// closes the pipe of -o - ends kvhost quietly, by SIGPIPE, as it ends
// other Unix tools.
TEST_F(Errors, StandardOutputThatCannotBeWritten) {
  const std::string b = KV_TEST_BUNDLE_FUNCTION;
  const std::string out = dir_ + "/out.wav";
  const std::string full = "cannot write standard output: ";
  // A run ends in one of two ways: it exits, with its status and signal 0, or a signal ends it,
  // with status -1 and the signal's number. The message is the start of standard error after
  // "kvhost: ", and an empty one means that nothing may be printed. In the summary row the sound
  // goes to a file, so the summary is all that meets the full device.
  const struct Output {
    const char* what;
    Args args;
    kvtest::Stdout stdoutTo;
    int status, signal;
    std::string message;
  } cases[] = {
      {"info", {"info", b}, kvtest::Stdout::full, 1, 0, full + "No space left on device"},
      {"info --json", {"info", b, "--json"}, kvtest::Stdout::full, 1, 0, full + "No space left on device"},
      {"--help", {"--help"}, kvtest::Stdout::full, 1, 0, full + "No space left on device"},
      {"--version", {"--version"}, kvtest::Stdout::full, 1, 0, full + "No space left on device"},
      {"the render's summary",
       {"render", b, "-o", out, "--note", "69:0:0.05", "--length", "0.1"},
       kvtest::Stdout::full,
       1,
       0,
       full + "No space left on device"},
      {"the sound",
       {"render", b, "-o", "-", "--note", "69:0:0.05", "--length", "0.1"},
       kvtest::Stdout::full,
       1,
       0,
       full + "No space left on device\n"},
      {"the sound into a closed pipe",
       {"render", b, "-o", "-", "--note", "69:0:0.05", "--length", "0.1"},
       kvtest::Stdout::closedPipe,
       -1,
       SIGPIPE,
       ""},
  };
  for (const Output& c : cases) {
    SCOPED_TRACE(c.what);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, c.args, c.stdoutTo);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    // An empty message needs its own comparison, because the prefix check would demand at least
    // "kvhost: " where silence is expected.
    if (c.message.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_EQ(r.err.rfind("kvhost: " + c.message, 0), 0u) << r.err;
  }
}

}  // namespace
