// kvhost's output: every container and sample format read back with
// libsndfile, standard output through a real pipe, and the memory a
// one-hour render takes while it is written block by block.
#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>

#include "kvhost/host_run.h"

namespace {

using Args = std::vector<std::string>;

const Args kNotes = {"--note", "69:0:0.3", "--note", "72:0.3:0.6", "--param", "Volume=90", "--length", "0.7", "--rate", "44100"};
const long long kFrames = 30870;  // 0.7 s at 44100 Hz

class Formats : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::makeTempDir();
    reference_ = render("ref.wav", {});
    ASSERT_TRUE(reference_.ok);
    ASSERT_EQ(reference_.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(reference_.frames, kFrames);
    ASSERT_GT(*std::max_element(reference_.samples.begin(), reference_.samples.end()), 0.5f);
  }
  void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }

  kvtest::WavData render(const std::string& name, const Args& extra) {
    Args args = {"render", KV_TEST_BUNDLE_CLASS, "-o", dir_ + "/" + name};
    args.insert(args.end(), kNotes.begin(), kNotes.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::readWav(dir_ + "/" + name);
  }

  std::string dir_;
  kvtest::WavData reference_;
};

TEST_F(Formats, FloatFilesHoldTheSamplesBitForBit) {
  const struct Case {
    const char* name;
    Args extra;
    int format;
  } cases[] = {
      {"f.wav", {"--format", "float"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"f.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"f.AIF", {"--format", "float"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kvtest::WavData w = render(c.name, c.extra);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.format, c.format);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.channels, 1);
    EXPECT_TRUE(kvtest::sameBits(w.samples, reference_.samples));
  }
}

// 16 and 24 bits: within the dither's ±1 unit in the last place of the
// rounding, not plain rounding (the dither shows), and the same file twice.
TEST_F(Formats, IntegerFilesAreDitheredRoundings) {
  const struct Case {
    const char* name;
    Args extra;
    int format, bits;
  } cases[] = {
      {"i.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24},
      {"i16.flac", {"--format", "16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
      {"i.wav", {"--format", "24"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
      {"i16.wav", {"--format", "16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
      {"i.aiff", {"--format", "16"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kvtest::WavData w = render(c.name, c.extra);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.format, c.format);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.channels, 1);
    ASSERT_EQ(w.frames, kFrames);
    const double scale = ldexp(1.0, c.bits - 1);
    double worst = 0;
    long notPlainRounding = 0;
    for (size_t i = 0; i < w.samples.size(); ++i) {
      const double got = static_cast<double>(w.samples[i]) * scale, want = static_cast<double>(reference_.samples[i]) * scale;
      worst = std::max(worst, fabs(got - want));
      if (got != floor(want + 0.5)) ++notPlainRounding;
    }
    EXPECT_LE(worst, 1.5);
    EXPECT_GT(notPlainRounding, kFrames / 4);
    const std::string again = std::string("again_") + c.name;
    render(again, c.extra);
    EXPECT_EQ(kvtest::readFile(dir_ + "/" + c.name), kvtest::readFile(dir_ + "/" + again));
  }
}

TEST_F(Formats, OggVorbisIsWritten) {
  const kvtest::WavData w = render("v.ogg", {});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  EXPECT_EQ(w.sampleRate, 44100);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.frames, kFrames);
  // Lossy, but the same sound: its level within a decibel.
  double a = 0, b = 0;
  for (size_t i = 0; i < w.samples.size(); ++i)
    a += w.samples[i] * w.samples[i], b += reference_.samples[i] * reference_.samples[i];
  EXPECT_NEAR(10 * log10(a / b), 0.0, 1.0);
}

// -o - through a pipe: an AU stream, the float samples as in the WAV file;
// the summary goes to standard error, away from the sound.
TEST_F(Formats, StandardOutputIsAnAuStreamThroughAPipe) {
  Args args = {"render", KV_TEST_BUNDLE_CLASS, "-o", "-"};
  args.insert(args.end(), kNotes.begin(), kNotes.end());
  const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, args, kvtest::Stdout::pipe);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("peak "), 0u) << r.err;
  EXPECT_NE(r.err.find("30870 samples at 44100 Hz written to standard output (32-bit float AU)"), std::string::npos) << r.err;
  ASSERT_EQ(r.out.substr(0, 4), ".snd");
  kvtest::writeFile(dir_ + "/piped.au", r.out);
  const kvtest::WavData w = kvtest::readWav(dir_ + "/piped.au");
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.format, SF_FORMAT_AU | SF_FORMAT_FLOAT);
  EXPECT_EQ(w.sampleRate, 44100);
  EXPECT_EQ(w.frames, kFrames);
  EXPECT_TRUE(kvtest::sameBits(w.samples, reference_.samples));
}

// One hour at 48 kHz is 691 MB of float samples; written as they are
// produced, the program's resident memory stays small.
TEST(Memory, AnHourLongRenderStaysUnderFiftyMegabytes) {
  const kvtest::HostRun r = kvtest::runProgram(
      KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, "-o", "-", "--note", "69:0:3600", "--length", "3600", "--block", "512"},
      kvtest::Stdout::discard);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("172800000 samples at 48000 Hz"), std::string::npos) << r.err;
  RecordProperty("peak_rss_kib", std::to_string(r.peakRssKiB));
  printf("peak resident memory of a one-hour render: %.1f MB\n", static_cast<double>(r.peakRssKiB) / 1024.0);
  EXPECT_LT(r.peakRssKiB, 50 * 1000 * 1000 / 1024);
}

}  // namespace
