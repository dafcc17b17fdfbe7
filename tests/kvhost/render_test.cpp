// kvhost render end to end, through both built bundles: the two flavours give
// the same bits, block sizes give the same bits where the plug-in's hand-off
// rules make them equal, the held note is the 440 Hz test tone at the level
// the Volume law gives, and the WAV file is what was asked for.
#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "kvhost/host_run.h"
#include "kvhost/state_file.h"
#include "support/bits.h"
#include "support/parameter_facts.h"

namespace {

using Args = std::vector<std::string>;

struct Render : kvtest::RenderRun {
  // From the summary line.
  std::string lastLevel() const { return field("last Level ", ","); }
  long reports() const { return atol(field(", ", " Level reports").c_str()); }

 private:
  std::string field(const std::string& before, const std::string& after) const {
    const size_t end = run.out.find(after, run.out.find("last Level "));
    const size_t start = run.out.rfind(before, end);
    if (start == std::string::npos || end == std::string::npos) return "?";
    return run.out.substr(start + before.size(), end - start - before.size());
  }
};

Render render(const std::string& bundle, const Args& extra) {
  Render r;
  static_cast<kvtest::RenderRun&>(r) = kvtest::renderWav(KV_TEST_KVHOST, bundle, extra);
  return r;
}

Args with(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

double peakOf(const std::vector<float>& s, size_t from, size_t to) {
  double p = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, fabs(static_cast<double>(s[i])));
  return p;
}

// A performance at 48 kHz with notes and changes at arbitrary times: a note,
// a legato change to another while it is held, the first one's release (which
// does nothing), a gap, two notes back to back, Volume and Master tune
// changes at block starts and inside blocks.
const Args kPerformance = {
    "--rate",   "48000",
    "--length", "2.5",
    "--note",   "60:0.1:0.6",
    "--note",   "64:0.5:1.0",
    "--note",   "67:1.2:1.5",
    "--note",   "69:1.5:2.0",
    "--param",  "Volume=80",            // sample 0: before the first block
    "--param",  "Volume=30@0.8",        // sample 38400: a 64-block start, inside a 4096-block
    "--param",  "Volume=100@0.81",      // sample 38880: inside a 64-block
    "--param",  "master-tune=450@1.3",  // sample 62400: a 64-block start
    "--param",  "Master tune=420.5@1.7003",
};

TEST(Render, BothFlavoursGiveTheSameBitsAtEveryBlockSize) {
  for (const char* block : {"1", "64", "4096"}) {
    SCOPED_TRACE(block);
    const Args args = with(kPerformance, {"--block", block});
    const Render f = render(KV_TEST_BUNDLE_FUNCTION, args);
    const Render c = render(KV_TEST_BUNDLE_CLASS, args);
    ASSERT_EQ(f.run.status, 0) << f.run.err;
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_TRUE(f.wav.ok && c.wav.ok);
    EXPECT_EQ(f.wav.frames, 120000);
    EXPECT_GT(peakOf(f.wav.samples, 0, f.wav.samples.size()), 0.5);  // Volume 100 reached: not a silent render
    EXPECT_TRUE(kvtest::sameBits(f.wav.samples, c.wav.samples));
    // Peak, RMS, the Level reports and their count.
    EXPECT_EQ(f.run.out.substr(0, f.run.out.find(';')), c.run.out.substr(0, c.run.out.find(';')));
  }
}

// Notes take effect for the whole block they arrive in, and a change at
// offset 0 before its block, a later one after it; everything else in the
// plug-in runs sample by sample. So block sizes agree exactly when every note
// and change falls on a start of a block of every size compared.
TEST(Render, BlockSizesGiveTheSameBitsWhenEverythingIsOnTheirCommonBlockStarts) {
  // 32 kHz: 4096 samples are 0.128 s.
  const Args aligned = {
      "--rate",  "32000",           "--length", "1.792",          "--note",  "60:0.128:0.512",
      "--note",  "64:0.384:0.768",  "--note",   "67:1.024:1.28",  "--note",  "69:1.28:1.536",
      "--param", "Volume=90@0.256", "--param",  "Volume=20@0.64", "--param", "master-tune=460@1.152",
  };
  for (const char* bundle : {KV_TEST_BUNDLE_FUNCTION, KV_TEST_BUNDLE_CLASS}) {
    SCOPED_TRACE(bundle);
    const Render ref = render(bundle, with(aligned, {"--block", "1"}));
    ASSERT_EQ(ref.run.status, 0) << ref.run.err;
    EXPECT_GT(peakOf(ref.wav.samples, 0, ref.wav.samples.size()), 0.5);
    for (const char* block : {"64", "4096"}) {
      SCOPED_TRACE(block);
      const Render r = render(bundle, with(aligned, {"--block", block}));
      ASSERT_EQ(r.run.status, 0) << r.run.err;
      EXPECT_TRUE(kvtest::sameBits(ref.wav.samples, r.wav.samples));
      EXPECT_EQ(ref.lastLevel(), r.lastLevel());
      EXPECT_LT(r.reports(), ref.reports());  // one report at most per block
    }
  }
}

// Inside a block the timing follows the hand-off rules: at 32 kHz with blocks
// of 64, sample 100 lies inside the block that starts at 64.
TEST(Render, EventsInsideABlockActAtTheBlockStartOrTheNextOne) {
  const Args held = {"--rate", "32000", "--length", "0.25"};
  const struct Case {
    const char* what;
    Args block64;  // timing inside a block of 64
    Args block1;   // the same sound with a block of 1
  } cases[] = {
      {"a note at sample 100 sounds from sample 64", {"--note", "69:0.003125:0.2"}, {"--note", "69:0.002:0.2"}},
      {"a change at sample 100 acts from sample 128",
       {"--note", "69:0:0.2", "--param", "Volume=100@0.003125"},
       {"--note", "69:0:0.2", "--param", "Volume=100@0.004"}},
      {"of two changes inside one block only the last acts, from the next block",
       {"--note", "69:0:0.2", "--param", "Volume=10@0.0023125", "--param", "Volume=90@0.00325"},
       {"--note", "69:0:0.2", "--param", "Volume=90@0.004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Render a = render(KV_TEST_BUNDLE_FUNCTION, with(with(held, c.block64), {"--block", "64"}));
    const Render b = render(KV_TEST_BUNDLE_FUNCTION, with(with(held, c.block1), {"--block", "1"}));
    const Render exact = render(KV_TEST_BUNDLE_FUNCTION, with(with(held, c.block64), {"--block", "1"}));
    ASSERT_EQ(a.run.status, 0) << a.run.err;
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    EXPECT_TRUE(kvtest::sameBits(a.wav.samples, b.wav.samples));
    EXPECT_FALSE(kvtest::sameBits(a.wav.samples, exact.wav.samples));  // the timing did matter
  }
}

// Frequency of the upward zero crossings between two samples, by linear
// interpolation of each crossing.
double zeroCrossingFrequency(const std::vector<float>& s, size_t from, size_t to, double rate) {
  double first = -1, last = -1;
  long crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = static_cast<double>(i - 1) + s[i - 1] / (static_cast<double>(s[i - 1]) - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : static_cast<double>(crossings - 1) * rate / (last - first);
}

TEST(Render, NoteSixtyNineIsA440HzSineAtTheVolumeLawsLevel) {
  // Volume v% gives the gain (v/100)³; measured well after the 0.05 s glide
  // from the default volume has settled.
  const double rate = 48000;
  const size_t from = 38400, to = 57600;  // 0.8 s to 1.2 s
  double fullScale = 0;
  for (const char* volume : {"100", "50", "25", "15"}) {
    SCOPED_TRACE(volume);
    for (const char* bundle : {KV_TEST_BUNDLE_FUNCTION, KV_TEST_BUNDLE_CLASS}) {
      SCOPED_TRACE(bundle);
      const Render r = render(bundle, {"--note", "69:0:1.3", "--length", "1.3", "--param", std::string("Volume=") + volume});
      ASSERT_EQ(r.run.status, 0) << r.run.err;
      ASSERT_TRUE(r.wav.ok);
      const double f = zeroCrossingFrequency(r.wav.samples, from, to, rate);
      EXPECT_NEAR(f, 440.0, 0.44);
      const double peak = peakOf(r.wav.samples, from, to);
      if (fullScale == 0) fullScale = peak;
      const double v = atof(volume) / 100.0;
      // The glide ends where its step (gain − target) × coefficient rounds
      // away: a few hundred units in the last place short of the target.
      EXPECT_NEAR(peak / fullScale, v * v * v, 5e-4 * v * v * v);
      // The meter jumps up to a peak at once, so where the level rose or
      // stayed its last report is the peak in dB. (It falls only 20 dB in
      // 1.7 s, so below the default volume it is still on its way down.)
      if (v >= 0.5) {
        EXPECT_NEAR(atof(r.lastLevel().c_str()), 20 * log10(peak), 0.05);
      }
    }
  }
  // The spline smooths the recorded sine a little: 0.06 % at 440 Hz.
  EXPECT_NEAR(fullScale, 1.0, 2e-3);
}

TEST(Render, TheWavFileHasTheRateTheFormatAndTheLengthAsked) {
  const struct Case {
    Args args;
    int rate;
    long long frames;
  } cases[] = {
      {{"--rate", "44100", "--length", "0.5", "--block", "4096"}, 44100, 22050},  // last block partial
      {{"--rate", "96000", "--length", "0.01", "--block", "1"}, 96000, 960},
      {{"--rate=96000", "--length=0.01", "--block=1"}, 96000, 960},  // --opt=value alike
      {{"--note", "69:0:0.25"}, 48000, 60000},                       // default: one second after the last event
      {{"--rate", "8000", "--param", "Volume=10@0.5"}, 8000, 12000},
      {{}, 48000, 48000},  // nothing to play: one second of silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const Render r = render(KV_TEST_BUNDLE_FUNCTION, c.args);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_TRUE(r.wav.ok);
    EXPECT_EQ(r.wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(r.wav.channels, 1);
    EXPECT_EQ(r.wav.sampleRate, c.rate);
    EXPECT_EQ(r.wav.frames, c.frames);
    EXPECT_NE(r.run.out.find(std::to_string(c.frames) + " samples at " + std::to_string(c.rate) + " Hz"), std::string::npos)
        << r.run.out;
  }
}

TEST(Render, SilenceReportsNoLevel) {
  const Render r = render(KV_TEST_BUNDLE_CLASS, {"--length", "0.2"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(r.run.out.find("peak 0.000000 (-inf dBFS), RMS 0.000000 (-inf dBFS), last Level none, 0 Level reports"), 0u)
      << r.run.out;
  for (float s : r.wav.samples) ASSERT_EQ(s, 0.0f);
}

// --state: loaded when the file exists, saved after the render.
TEST(Render, StateFileIsSavedAfterwardsAndLoadedNextTime) {
  const std::string dir = kvtest::makeTempDir();
  const std::string state = dir + "/state.bin";
  const Args note = {"--note", "69:0:0.5", "--length", "0.6"};

  const Render first = render(KV_TEST_BUNDLE_FUNCTION, with(note, {"--param", "Volume=75", "--state", state}));
  ASSERT_EQ(first.run.status, 0) << first.run.err;
  EXPECT_EQ(kvtest::readFile(state), kvtest::stateFileOf(75.0f, 440.0f));

  // The loaded state is heard from the first sample, with no glide from the
  // default Volume: the tone as a state of Volume 100 plays it (gain 1),
  // times the gain of Volume 75 throughout.
  const Render second = render(KV_TEST_BUNDLE_CLASS, with(note, {"--state", state}));
  ASSERT_EQ(second.run.status, 0) << second.run.err;
  const std::string fullState = dir + "/full.bin";
  kvtest::writeFile(fullState, kvtest::stateFileOf(100.0f, 440.0f));
  const Render unity = render(KV_TEST_BUNDLE_CLASS, with(note, {"--state", fullState}));
  ASSERT_EQ(unity.run.status, 0) << unity.run.err;
  ASSERT_EQ(unity.wav.samples.size(), second.wav.samples.size());
  const float c = 75.0f * 0.01f, gain75 = (c * c) * c;
  size_t firstOff = second.wav.samples.size();
  for (size_t i = 0; i < unity.wav.samples.size() && firstOff == second.wav.samples.size(); ++i)
    if (bitsOf(unity.wav.samples[i] * gain75) != bitsOf(second.wav.samples[i])) firstOff = i;
  EXPECT_EQ(firstOff, second.wav.samples.size()) << "first sample off the Volume 75 gain: " << firstOff;
  unlink(fullState.c_str());

  // A change during the render is in the state saved afterwards.
  const Render third =
      render(KV_TEST_BUNDLE_CLASS, with(note, {"--param", "master-tune=466.1637615180899@0.2", "--state", state}));
  ASSERT_EQ(third.run.status, 0) << third.run.err;
  EXPECT_EQ(kvtest::readFile(state), kvtest::stateFileOf(75.0f, static_cast<float>(466.1637615180899)));

  unlink(state.c_str());
  rmdir(dir.c_str());
}

// Every input of the table is set by its title, and its value is saved at
// its place in the state: here each at the top of its range, which the
// controller maps to plain and back exactly.
TEST(Render, EveryInputIsSetByItsTitleAndSavedAtItsPlace) {
  const std::string dir = kvtest::makeTempDir();
  const std::string state = dir + "/state.bin";
  Args args = {"--note", "69:0:0.2", "--length", "0.3", "--state", state};
  float values[parameterInCount];
  for (size_t slot = 0; slot < parameterInCount; ++slot) values[slot] = static_cast<float>(parameterInData[slot].defaultValue);
  for (const ParameterRow& row : parameterTable) {
    if (row.role != ParameterRole::input) continue;
    std::string title;
    for (const char16_t* c = row.title; *c != 0; ++c) title += static_cast<char>(*c);
    char value[32];
    snprintf(value, sizeof value, "%.17g", row.maxValue);
    args.insert(args.end(), {"--param", title + "=" + value});
    values[parameterSlotOfId(row.id)] = static_cast<float>(row.maxValue);
  }
  const Render r = render(KV_TEST_BUNDLE_FUNCTION, args);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  uint8_t blob[stateBlobSize];
  stateBlobEncode(values, blob);
  EXPECT_EQ(kvtest::readFile(state), std::string(reinterpret_cast<const char*>(blob), sizeof blob));
  unlink(state.c_str());
  rmdir(dir.c_str());
}

// Values at 0 s go into the processor's state before activation: they hold
// from the first sample instead of gliding there from the defaults.
TEST(Render, StartingValuesHoldFromTheFirstSample) {
  for (const char* bundle : {KV_TEST_BUNDLE_FUNCTION, KV_TEST_BUNDLE_CLASS}) {
    SCOPED_TRACE(bundle);
    const Render silent = render(bundle, {"--note", "69:0:0.5", "--param", "Volume=0"});
    ASSERT_EQ(silent.run.status, 0) << silent.run.err;
    ASSERT_TRUE(silent.wav.ok);
    EXPECT_EQ(peakOf(silent.wav.samples, 0, silent.wav.samples.size()), 0.0);
    EXPECT_NE(silent.run.err.find("every sample of the render is zero although 1 notes were played"), std::string::npos)
        << silent.run.err;

    // Full volume from the start: the first period already peaks at the
    // level it keeps (no 0.05 s glide up from 50 %).
    const Render loud = render(bundle, {"--note", "69:0:0.5", "--param", "Volume=100"});
    ASSERT_EQ(loud.run.status, 0) << loud.run.err;
    EXPECT_NEAR(peakOf(loud.wav.samples, 0, 110), peakOf(loud.wav.samples, 12000, 24000), 1e-3);
  }
}

// The range is printed rounded ("415.30 to 466.16 Hz"); a value that rounds
// to a printed end is that end, anything further out is refused. (Inside
// the range a value is what it is: 466.16 stays 466.16.)
TEST(Render, ValuesThatRoundToThePrintedEndsOfTheRangeAreTheEnds) {
  const struct Case {
    const char* typed;
    const char* exact;
  } cases[] = {
      {"Master tune=415.30", "Master tune=415.304697579945"},
      {"Master tune=415.3", "Master tune=415.304697579945"},
      {"Master tune=466.1649", "Master tune=466.1637615180899"},
      {"Master tune=466.164", "Master tune=466.1637615180899"},
  };
  const std::string dir = kvtest::makeTempDir();
  const std::string state = dir + "/state.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Render typed = render(KV_TEST_BUNDLE_FUNCTION, {"--note", "69:0:0.2", "--param", c.typed, "--state", state});
    ASSERT_EQ(typed.run.status, 0) << typed.run.err;
    const std::string typedState = kvtest::readFile(state);
    unlink(state.c_str());
    const Render exact = render(KV_TEST_BUNDLE_FUNCTION, {"--note", "69:0:0.2", "--param", c.exact, "--state", state});
    ASSERT_EQ(exact.run.status, 0) << exact.run.err;
    EXPECT_TRUE(kvtest::sameBits(typed.wav.samples, exact.wav.samples));
    EXPECT_EQ(typedState, kvtest::readFile(state));
    unlink(state.c_str());
  }
  rmdir(dir.c_str());
  for (const char* beyond : {"Master tune=415.29", "Master tune=466.17", "Volume=100.01"}) {
    SCOPED_TRACE(beyond);
    const Render r = render(KV_TEST_BUNDLE_FUNCTION, {"--param", beyond});
    EXPECT_EQ(r.run.status, 2);
    EXPECT_NE(r.run.err.find("is outside the range of"), std::string::npos) << r.run.err;
  }
}

// A note struck again at the instant it ends sounds on: at one sample the
// note-off of the first goes to the plug-in before the note-on of the
// second, also inside a block.
TEST(Render, ANoteStruckAgainAtTheInstantItEndsSoundsOn) {
  for (const char* block : {"64", "100", "4096"}) {  // 48000 is a block start for the first two, not for 4096
    SCOPED_TRACE(block);
    const Render r = render(KV_TEST_BUNDLE_FUNCTION, {"--note", "69:0:1", "--note", "69:1:2", "--length", "2", "--block", block});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ(r.wav.frames, 96000);
    EXPECT_GT(peakOf(r.wav.samples, 1000, 47000), soundingPeak());
    EXPECT_GT(peakOf(r.wav.samples, 53000, 96000), soundingPeak());
  }
}

// Of two changes of one parameter at the same time the one given last
// counts, in the sound and in the state the processor saves afterwards
// (which the controller was handed too).
TEST(Render, OfTwoChangesAtTheSameTimeTheLastGivenCounts) {
  const std::string dir = kvtest::makeTempDir();
  const std::string state = dir + "/state.bin";
  for (const char* at : {"0", "0.5", "0.5013"}) {  // the start, a block start, inside a block
    SCOPED_TRACE(at);
    const Args note = {"--note", "69:0:1", "--length", "1"};
    const std::string t = std::string("@") + at;
    const Render both =
        render(KV_TEST_BUNDLE_FUNCTION, with(note, {"--param", "Volume=20" + t, "--param", "Volume=80" + t, "--state", state}));
    ASSERT_EQ(both.run.status, 0) << both.run.err;
    EXPECT_EQ(kvtest::readFile(state), kvtest::stateFileOf(80.0f, 440.0f));
    unlink(state.c_str());
    const Render last = render(KV_TEST_BUNDLE_FUNCTION, with(note, {"--param", "Volume=80" + t}));
    ASSERT_EQ(last.run.status, 0) << last.run.err;
    EXPECT_TRUE(kvtest::sameBits(both.wav.samples, last.wav.samples));
  }
  rmdir(dir.c_str());
}

// A velocity v reaches the plug-in as v / 127 in single precision: 127 as
// exactly 1, and 1 as a note that sounds (the processor makes it MIDI
// velocity 1 again, not 0, a note-off), as the proxy module in front of the
// plug-in reports.
TEST(Render, VelocitiesArriveAsTheHostsZeroToOneValue) {
  const Render r = render(std::string(KV_TEST_FAKE_BUNDLES) + "/kv_fake_proxy.vst3",
                          {"--note", "69:0:1:1", "--note", "60:1:2:127", "--length", "2"});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(r.run.err.find("proxy: note-on 69 velocity 0x1.020408p-7\n"), std::string::npos) << r.run.err;
  EXPECT_NE(r.run.err.find("proxy: note-on 60 velocity 0x1p+0\n"), std::string::npos) << r.run.err;
  EXPECT_GT(peakOf(r.wav.samples, 4800, 48000), soundingPeak());
  EXPECT_GT(peakOf(r.wav.samples, 52800, 96000), soundingPeak());
}

// The whole program's help (the manual page) has every command's options;
// a command's help, its own.
TEST(Render, HelpSaysWhatStateDoes) {
  for (const Args& args : {Args{"--help"}, Args{"render", "--help"}, Args{"render", "-h"}}) {
    SCOPED_TRACE(args[0]);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--state FILE "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("if FILE exists, the processor's state is loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after rendering the\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("state is saved to FILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Timing:\n"), std::string::npos) << r.out;
  }
}

// The first line is the release's version alone (help2man and scripts read
// it); the second names the source's commit, which source_commit_test.py
// holds against git.
TEST(Render, VersionIsTheProjectsVersion) {
  const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, {"--version"});
  EXPECT_EQ(r.status, 0);
  const std::string first = std::string("kvhost ") + KV_TEST_VERSION + "\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first) << r.out;
  EXPECT_EQ(r.out.find("source commit ", first.size()), first.size()) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

}  // namespace
