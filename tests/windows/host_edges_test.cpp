// What a host at the edges of the rules gets from each built module, loaded
// as a host loads it (on Linux, and under Wine in the Windows build): note-on
// velocities that are soft, wrap or are not numbers; note events on
// channels the event bus does not have or of pitches that are no MIDI note; value text with no usable number in
// it; Level readings the host could not take; 64-bit samples; values that
// are not finite or lie far outside every range; the Master tune mappings
// that C libraries computed differently.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "host/memory_stream.h"
#include "host/process_block.h"
#include "tests/support/bits.h"
#include "tests/support/parameter_facts.h"
#include "tests/windows/instance_test.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_instance.h"
#include "tests/windows/module_library.h"
#include "tests/windows/signal_measure.h"

namespace {

constexpr double kRate = 44100.0;
constexpr Steinberg_int32 kBlock = 512;
constexpr float kUntouched = 9.0f;  // what the host's buffer holds before a call

class HostEdges : public kvwin::InstanceTest {
 protected:
  // A block of kBlock samples into a buffer of kUntouched, with these events.
  std::unique_ptr<kvhost::ProcessBlock> block(std::vector<Steinberg_Vst_Event> events = {}) {
    auto b = std::make_unique<kvhost::ProcessBlock>(kBlock);
    b->addOutput(1, kUntouched);
    b->events.events = std::move(events);
    return b;
  }
  // Processes one block with these events; the peak of its output.
  float play(std::vector<Steinberg_Vst_Event> events) {
    auto b = block(std::move(events));
    EXPECT_EQ(b->process(plugin->processor), Steinberg_kResultOk);
    return kvwin::peakOf(b->outputChannel(0, 0), b->samples());
  }
};

// A note-on acts as a release only when its velocity byte is 0 and its
// velocity is not above 0 (0, NaN, small negatives); a soft note or one whose
// byte wraps to 0 sounds. Each velocity is played twice: over the held note
// 69 (a release silences it), and as a new note from silence.
TEST_P(HostEdges, NoteOnVelocitiesThatSoundAndThatRelease) {
  ASSERT_TRUE(plugin->activate(kRate));
  const struct {
    float velocity;
    bool sounds;
  } cases[] = {
      {0.0f, false},   {0.005f, true},   {1.0f / 127.0f, true}, {0.5f, true}, {1.0f, true}, {2.0f, true},  // byte 254
      {2.016f, true},                     // 256.03 truncates to 256: byte 0, held at 1
      {NAN, false},    {-0.005f, false},  // byte 0 as it comes
      {1e-40f, false},                    // a denormal: 0 while denormals are zero, in the scaling and the comparison
      {-0.5f, true},                      // -63: byte 0xC1 as it comes
      {1e10f, true},                      // out of the int32 range: byte 0, held at 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "velocity " << c.velocity);
    ASSERT_GT(play({kvhost::noteOn(0, 69, 1.0f)}), soundingPeak());
    const float over = play({kvhost::noteOn(0, 69, c.velocity)});
    if (c.sounds) {
      EXPECT_GT(over, soundingPeak()) << "the held note stopped";
    } else {
      EXPECT_EQ(over, 0.0f) << "the held note went on";
    }
    ASSERT_EQ(play({kvhost::noteOff(0, 69, 0.0f)}), 0.0f);
    const float fresh = play({kvhost::noteOn(0, 60, c.velocity)});
    if (c.sounds) {
      EXPECT_GT(fresh, soundingPeak()) << "the note did not sound";
    } else {
      EXPECT_EQ(fresh, 0.0f);
    }
    play({kvhost::noteOff(0, 60, 0.0f)});
  }
}

// The event bus has 16 channels. A note event on any other channel neither
// starts nor ends a note, whatever its low bits would make of a MIDI status
// byte (a note-off on 16 or 17 a note-on, a note-on on 32 or 48 a control
// change, on 256 a note-on on channel 0), and the rest of its block plays.
TEST_P(HostEdges, NoteEventsOnChannelsTheBusLacksAreIgnored) {
  ASSERT_TRUE(plugin->activate(kRate));
  const struct {
    Steinberg_int16 channel;
    bool onTheBus;
  } cases[] = {
      {INT16_MIN, false}, {-1, false}, {0, true},   {9, true},    {15, true},   {16, false},
      {17, false},        {32, false}, {48, false}, {112, false}, {256, false}, {INT16_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel);
    const float fresh = play({kvhost::noteOn(c.channel, 69, 1.0f)});
    const float offFromSilence = c.onTheBus ? 0.0f : play({kvhost::noteOff(c.channel, 69, 1.0f)});
    play({kvhost::noteOff(0, 69, 0.0f)});
    ASSERT_GT(play({kvhost::noteOn(0, 69, 1.0f)}), soundingPeak());
    const float overHeld = play({kvhost::noteOff(c.channel, 69, 0.0f)});
    play({kvhost::noteOff(0, 69, 0.0f)});
    // Events on the channel, then a note an octave above A4 on channel 3, in
    // one block: the octave sounds.
    auto b = block({kvhost::noteOn(c.channel, 60, 1.0f), kvhost::noteOff(c.channel, 60, 1.0f), kvhost::noteOn(3, 81, 1.0f)});
    ASSERT_EQ(b->process(plugin->processor), Steinberg_kResultOk);
    const std::vector<float> y(b->outputChannel(0, 0), b->outputChannel(0, 0) + b->samples());
    EXPECT_NEAR(kvwin::frequencyOf(y, 0, y.size(), kRate), 880.0, 1.0) << "the block's other events were lost";
    play({kvhost::noteOff(0, 81, 0.0f)});
    if (c.onTheBus) {
      EXPECT_GT(fresh, soundingPeak()) << "the note-on did not sound";
      EXPECT_EQ(overHeld, 0.0f) << "the note-off did not release";
    } else {
      EXPECT_EQ(fresh, 0.0f) << "the note-on sounded";
      EXPECT_EQ(offFromSilence, 0.0f) << "the note-off started a note";
      EXPECT_GT(overHeld, soundingPeak()) << "the note-off released the held note";
    }
  }
}

// MIDI notes are 0 to 127. A note event of any other pitch neither starts a
// note nor ends one, though its low 8 bits name a real note (325 and -187
// are A4, 69; 128 would sound near 9 kHz), and the rest of its block plays.
TEST_P(HostEdges, NoteEventsWithPitchesOutsideTheMidiNotesAreIgnored) {
  ASSERT_TRUE(plugin->activate(kRate));
  const struct {
    Steinberg_int16 pitch;
    bool isNote;
  } cases[] = {
      {INT16_MIN, false}, {-187, false}, {-1, false},  {0, true},    {69, true},
      {127, true},        {128, false},  {256, false}, {325, false}, {INT16_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
    const float fresh = play({kvhost::noteOn(0, c.pitch, 1.0f)});
    play({kvhost::noteOff(0, c.pitch, 0.0f)});
    ASSERT_EQ(play({}), 0.0f) << "a note was left sounding";
    // A4 held, then a note-off of the pitch: A4 sounds on at 440 Hz unless
    // the pitch is 69 itself.
    ASSERT_GT(play({kvhost::noteOn(0, 69, 1.0f)}), 0.1f);
    auto b = block({kvhost::noteOff(0, c.pitch, 0.0f)});
    ASSERT_EQ(b->process(plugin->processor), Steinberg_kResultOk);
    const std::vector<float> y(b->outputChannel(0, 0), b->outputChannel(0, 0) + b->samples());
    play({kvhost::noteOff(0, 69, 0.0f)});
    if (c.isNote) {
      EXPECT_GT(fresh, 0.01f) << "the note-on did not sound";  // note 127 (12.5 kHz) comes out softer
    } else {
      EXPECT_EQ(fresh, 0.0f) << "the note-on sounded";
    }
    if (c.pitch == 69) {
      EXPECT_EQ(kvwin::peakOf(y.data(), y.size()), 0.0f) << "the note-off did not release";
    } else {
      EXPECT_NEAR(kvwin::frequencyOf(y, 0, y.size(), kRate), 440.0, 1.0) << "the note-off ended the held A4";
    }
  }
}

// Text that holds no number, and numbers with no finite normalized value,
// are refused with the output left alone; readable text still reads.
TEST_P(HostEdges, ValueTextWithoutAUsableNumberIsRefused) {
  Steinberg_Vst_IEditController* c = plugin->controller;
  const struct {
    Steinberg_Vst_ParamID id;
    const char16_t* text;
    Steinberg_tresult result;
    double normalized;
  } cases[] = {
      {paramIdVolume, u"loud", Steinberg_kResultFalse, 0},    {paramIdVolume, u"+80", Steinberg_kResultFalse, 0},
      {paramIdVolume, u"", Steinberg_kResultFalse, 0},        {paramIdVolume, u".", Steinberg_kResultFalse, 0},
      {paramIdMasterTune, u"abc", Steinberg_kResultFalse, 0}, {paramIdMasterTune, u"-5", Steinberg_kResultFalse, 0},
      {paramIdMasterTune, u"0", Steinberg_kResultFalse, 0},   {paramIdLevel, u"-", Steinberg_kResultFalse, 0},
      {paramIdVolume, u"50", Steinberg_kResultOk, 0.5},       {paramIdVolume, u"12.5 %", Steinberg_kResultOk, 0.125},
      {paramIdVolume, u"1e3", Steinberg_kResultOk, 0.01},     {paramIdMasterTune, u"440", Steinberg_kResultOk, 0.5},
      {paramIdLevel, u"-30", Steinberg_kResultOk, 0.5},
  };
  for (const auto& k : cases) {
    std::u16string text = k.text;
    double value = 42.0;
    EXPECT_EQ(c->lpVtbl->getParamValueByString(c, k.id, text.data(), &value), k.result) << std::hex << k.id;
    EXPECT_EQ(bitsOf(value), bitsOf(k.result == Steinberg_kResultOk ? k.normalized : 42.0)) << std::hex << k.id;
  }
}

// Blocks whose host takes no Level (no output list, no queue, a refused
// point) leave the reading unsent: the next block that can take it gets the
// current Level, while the note sounds and after the meter has come to rest
// at -60 dB. A second instance, playing the same blocks to a host that takes
// everything, tells what the current Level is.
TEST_P(HostEdges, LevelTheHostCouldNotTakeArrivesLater) {
  kvwin::ModuleInstance reference(factory);
  ASSERT_TRUE(reference.ok());
  ASSERT_TRUE(reference.activate(kRate));
  ASSERT_TRUE(plugin->activate(kRate));
  double current = 0.0;  // the Level the reference last reported
  // One block into both instances; what the host of the instance under test
  // could take (0: no list, 1: no queue, 2: a refusing queue, 3: all).
  auto both = [&](std::vector<Steinberg_Vst_Event> events, int takes) {
    auto r = block(events);
    EXPECT_EQ(r->process(reference.processor), Steinberg_kResultOk);
    if (kvhost::ParamValueQueue* q = r->out.find(paramIdLevel)) current = q->points.back().value;
    auto b = block(events);
    if (takes == 0) b->data.outputParameterChanges = nullptr;
    if (takes == 1) b->out.addParameterDataFails = true;
    if (takes == 2) b->out.add(paramIdLevel, {}).addPointFails = true;
    EXPECT_EQ(b->process(plugin->processor), Steinberg_kResultOk);
    kvhost::ParamValueQueue* q = b->out.find(paramIdLevel);
    return q && !q->points.empty() ? q->points.back().value : -1.0;
  };

  EXPECT_EQ(both({kvhost::noteOn(0, 69, 1.0f)}, 0), -1.0);
  EXPECT_EQ(both({}, 1), -1.0);
  EXPECT_EQ(both({}, 2), -1.0);
  const double sounding = both({}, 3);
  EXPECT_GT(sounding, 0.6);  // about -18 dB
  EXPECT_EQ(bitsOf(sounding), bitsOf(current));

  both({kvhost::noteOff(0, 69, 0.0f)}, 0);
  for (int i = 0; i < 2000 && current != 0.0; ++i) both({}, i % 3);
  ASSERT_EQ(current, 0.0) << "the meter never came to rest";
  EXPECT_EQ(bitsOf(both({}, 3)), bitsOf(0.0));
}

// A 64-bit setup is refused and the rate before it kept (the tone then plays
// at 440 Hz at that rate); a 64-bit block is refused and nothing written.
TEST_P(HostEdges, SixtyFourBitSamplesAreRefused) {
  Steinberg_Vst_IAudioProcessor* a = plugin->processor;
  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample64, kBlock,
                                      96000.0};
  EXPECT_EQ(a->lpVtbl->canProcessSampleSize(a, Steinberg_Vst_SymbolicSampleSizes_kSample64), Steinberg_kNotImplemented);
  ASSERT_TRUE(plugin->activate(kRate));
  ASSERT_EQ(plugin->component->lpVtbl->setActive(plugin->component, 0), Steinberg_kResultOk);
  EXPECT_EQ(a->lpVtbl->setupProcessing(a, &setup), Steinberg_kResultFalse);
  ASSERT_EQ(plugin->component->lpVtbl->setActive(plugin->component, 1), Steinberg_kResultOk);

  std::vector<float> y;
  for (int i = 0; i < 44; ++i) {
    auto b = block(i == 0 ? std::vector<Steinberg_Vst_Event>{kvhost::noteOn(0, 69, 1.0f)} : std::vector<Steinberg_Vst_Event>{});
    ASSERT_EQ(b->process(a), Steinberg_kResultOk);
    y.insert(y.end(), b->outputChannel(0, 0), b->outputChannel(0, 0) + b->samples());
  }
  EXPECT_NEAR(kvwin::frequencyOf(y, 0, y.size(), kRate), 440.0, 0.5);

  auto b = block({kvhost::noteOff(0, 69, 0.0f)});
  b->data.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample64;
  EXPECT_EQ(b->process(a), Steinberg_kResultFalse);
  for (size_t i = 0; i < b->samples(); ++i) ASSERT_EQ(bitsOf(b->outputChannel(0, 0)[i]), bitsOf(kUntouched)) << i;
  EXPECT_EQ(b->out.size(), 0u);
  EXPECT_GT(play({}), soundingPeak());  // the refused block's note-off was not taken either
}

// Whatever a host sends, what it gets back is finite and in its range:
// plain values from normalizedParamToPlain, normalized values from
// plainParamToNormalized, getParamNormalized after setParamNormalized, and
// the value text and its reading. A NaN gives the range's low end. An ID
// outside the table has the range 0 … 1 of a normalized value.
TEST_P(HostEdges, EveryValueHandedBackIsFiniteAndInItsRange) {
  Steinberg_Vst_IEditController* c = plugin->controller;
  const parameterData& volume = parameterRecordOf(paramIdVolume);
  const parameterData& tune = parameterRecordOf(paramIdMasterTune);
  const parameterData& level = parameterRecordOf(paramIdLevel);
  const struct {
    Steinberg_Vst_ParamID id;
    double low, high;  // the plain range
  } params[] = {
      {paramIdVolume, volume.minValue, volume.maxValue},
      {paramIdMasterTune, tune.minValue, tune.maxValue},
      {paramIdLevel, level.minValue, level.maxValue},
      {paramIdChannelPressure, 0.0, 1.0},
      {paramIdPitchBend, 0.0, 1.0},
      {paramIdModWheel, 0.0, 1.0},
      {0x12345678, 0.0, 1.0},
  };
  const double inputs[] = {NAN,     -NAN, INFINITY, -INFINITY, 1e300, -1e300, DBL_MAX, -DBL_MAX, 4.9e-324, -4.9e-324,
                           DBL_MIN, -0.0, 0.0,      0.5,       1.0,   -1.0,   2.0,     415.0,    470.0,    -61.0};
  for (const auto& p : params) {
    const bool known = p.id != 0x12345678;
    for (double v : inputs) {
      SCOPED_TRACE(testing::Message() << std::hex << p.id << std::dec << " " << v);
      const double plain = c->lpVtbl->normalizedParamToPlain(c, p.id, v);
      EXPECT_TRUE(plain >= p.low && plain <= p.high) << plain;
      const double normalized = c->lpVtbl->plainParamToNormalized(c, p.id, v);
      EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0) << normalized;
      if (v != v) {
        EXPECT_EQ(bitsOf(plain), bitsOf(p.low));
        EXPECT_EQ(bitsOf(normalized), bitsOf(0.0));
      }
      const Steinberg_tresult set = c->lpVtbl->setParamNormalized(c, p.id, v);
      EXPECT_EQ(set, !known ? Steinberg_kResultFalse : v != v ? Steinberg_kInvalidArgument : Steinberg_kResultOk);
      const double held = c->lpVtbl->getParamNormalized(c, p.id);
      EXPECT_TRUE(held >= 0.0 && held <= 1.0) << held;
      if (!known) continue;
      Steinberg_Vst_String128 text;
      ASSERT_EQ(c->lpVtbl->getParamStringByValue(c, p.id, v, text), Steinberg_kResultOk);
      double back = -1.0;
      ASSERT_EQ(c->lpVtbl->getParamValueByString(c, p.id, text, &back), Steinberg_kResultOk);
      EXPECT_TRUE(back >= 0.0 && back <= 1.0) << back;
    }
  }
}

// The Master tune mappings that the C libraries of two platforms computed
// differently, one ulp apart: every build stores, saves and reads back the
// same bits (the correctly rounded exp and log give them).
TEST_P(HostEdges, MasterTuneMapsToTheSameBitsOnEveryPlatform) {
  Steinberg_Vst_IEditController* c = plugin->controller;
  ASSERT_EQ(c->lpVtbl->setParamNormalized(c, paramIdMasterTune, 0.72), Steinberg_kResultOk);
  EXPECT_EQ(bitsOf(c->lpVtbl->getParamNormalized(c, paramIdMasterTune)), 0x3fe70a3d70a3d707ull);

  ASSERT_TRUE(plugin->activate(kRate));
  auto b = block({kvhost::noteOn(0, 69, 1.0f)});
  b->in.add(paramIdMasterTune, {{0, 0.00046633909002016403}});
  ASSERT_EQ(b->process(plugin->processor), Steinberg_kResultOk);
  kvhost::MemoryStream state;
  ASSERT_EQ(plugin->component->lpVtbl->getState(plugin->component, state.stream()), Steinberg_kResultOk);
  // Volume at its default; Master tune 415.327 Hz, the correctly rounded one.
  EXPECT_EQ(state.bytes(), stateBlobOf(parameterDefaultFloatOf(paramIdVolume), floatOfBits(0x43cfa9ddu)));
}

INSTANTIATE_TEST_SUITE_P(Flavours, HostEdges, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
