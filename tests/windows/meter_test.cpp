// The meter's release and the Volume smoothing as the README states them,
// measured through each built module as a host plays it.
//
// Meter: A4 at full Volume until the meter rests near 0 dB, then a note-off;
// the fall is the reported Level at the note-off minus the one reported one
// second later. The release coefficient comes from the fast reciprocal, whose
// error grows with the time constant in samples, so the fall depends on the
// sample rate.
//
// Volume: A4 held at full Volume, then Volume 0; the time until the output
// stays below -60 dB of full scale. A time constant of 0.05 s takes
// 0.05 × ln 1000 = 0.345 s; the smoother's coefficient also comes from the
// fast reciprocal, so the fall is somewhat quicker at higher rates.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <memory>
#include <vector>

#include "descriptor/parameters.h"
#include "host/process_block.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_instance.h"
#include "tests/windows/module_library.h"
#include "tests/windows/signal_measure.h"

namespace {

// One process call of n samples with these events and a Volume point at 0
// (none when volume is negative); the output and the Level reported, in dB
// (NaN when none).
struct Played {
  std::vector<float> output;
  double levelDb = NAN;
};
Played play(kvwin::ModuleInstance& plugin, Steinberg_int32 n, std::vector<Steinberg_Vst_Event> events, double volume = -1.0) {
  kvhost::ProcessBlock b(n);
  b.addOutput(1);
  b.events.events = std::move(events);
  if (volume >= 0.0) b.in.add(paramIdVolume, {{0, volume}});
  Played p;
  EXPECT_EQ(b.process(plugin.processor), Steinberg_kResultOk);
  p.output.assign(b.outputChannel(0, 0), b.outputChannel(0, 0) + b.samples());
  if (kvhost::ParamValueQueue* q = b.out.find(paramIdLevel)) p.levelDb = q->points.back().value * 60.0 - 60.0;
  return p;
}

// Per rate, as the README gives them: the meter's fall (to 0.1 dB) and the
// Volume's time to -60 dB (to 1 ms).
const struct RateCase {
  double rate;
  double meterFallDb;
  double volumeSeconds;
} kCases[] = {
    {44100.0, 11.8, 0.345}, {48000.0, 14.7, 0.339}, {96000.0, 17.7, 0.334}, {192000.0, 23.5, 0.322}, {768000.0, 59.2, 0.271}};

class MeterAndVolume : public ::testing::TestWithParam<kvwin::ModuleFlavour> {
 protected:
  void SetUp() override {
    module_ = std::make_unique<kvwin::ModuleLibrary>(GetParam().path);
    ASSERT_TRUE(module_->loaded()) << module_->error();
  }
  // A new processor at rate that has held A4 at full Volume for a second (20
  // of the smoother's time constants), in blocks of n, a hundredth of a
  // second, so that one second is exactly 100 of them; levelDb is the Level
  // it last reported.
  struct Settled {
    std::unique_ptr<kvwin::ModuleInstance> plugin;
    Steinberg_int32 n;
    double levelDb;
  };
  Settled settled(double rate) {
    Settled s = {std::make_unique<kvwin::ModuleInstance>(module_->factory()), static_cast<Steinberg_int32>(rate / 100.0), NAN};
    EXPECT_TRUE(s.plugin->activate(rate));
    s.levelDb = play(*s.plugin, s.n, {kvhost::noteOn(0, 69, 1.0f)}, 1.0).levelDb;
    for (int i = 0; i < 100; ++i) {
      const double next = play(*s.plugin, s.n, {}).levelDb;
      if (next == next) s.levelDb = next;
    }
    return s;
  }

  std::unique_ptr<kvwin::ModuleLibrary> module_;
};

TEST_P(MeterAndVolume, FallOfTheMeterAfterOneSecondOfRelease) {
  for (const RateCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz");
    const Settled s = settled(c.rate);
    const double level = s.levelDb;
    EXPECT_GT(level, -0.1);
    double after = level;
    for (int i = 0; i < 100; ++i) {
      const double next =
          play(*s.plugin, s.n,
               i == 0 ? std::vector<Steinberg_Vst_Event>{kvhost::noteOff(0, 69, 0.0f)} : std::vector<Steinberg_Vst_Event>{})
              .levelDb;
      if (next == next) after = next;
    }
    const double fall = level - after;
    printf("meter at %.0f Hz: %.2f dB after 1 s of release (from %.2f dB)\n", c.rate, fall, level);
    EXPECT_NEAR(fall, c.meterFallDb, 0.05);
  }
}

TEST_P(MeterAndVolume, VolumeToZeroFallsSixtyDecibelsInAboutAThirdOfASecond) {
  for (const RateCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz");
    const Settled s = settled(c.rate);
    // Volume 0 from the next block on, for a second: the last sample at or
    // above -60 dB of full scale.
    size_t last = 0;
    for (int i = 0; i < 100; ++i) {
      const Played p = play(*s.plugin, s.n, {}, i == 0 ? 0.0 : -1.0);
      for (size_t k = 0; k < p.output.size(); ++k)
        if (fabsf(p.output[k]) >= 1e-3f) last = static_cast<size_t>(i) * static_cast<size_t>(s.n) + k;
    }
    const double seconds = static_cast<double>(last) / c.rate;
    printf("Volume 100 %% to 0 at %.0f Hz: below -60 dB after %.3f s\n", c.rate, seconds);
    EXPECT_NEAR(seconds, c.volumeSeconds, 0.0015);
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, MeterAndVolume, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
