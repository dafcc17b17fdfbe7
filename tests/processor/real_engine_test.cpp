// The processor on the real engine, created by the plug-in's factory: its
// output is the engine's own, bit for bit, and the Level it reports is the
// engine's meter.
#include <math.h>
#include <stdlib.h>

#include "engine/synth_engine.h"
#include "host/memory_stream.h"
#include "support/engine_defaults.h"
#include "support/state_cases.h"
#include "real_processor.h"
#include "vst3/denormals.h"

namespace {

uint32_t bitsOf(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

// The engine driven directly the way the processor should drive it.
struct DirectEngine {
  explicit DirectEngine(float rate) {
    engineInit(&e);
    engineSetProductDefaults(&e);
    engineSetSampleRate(&e, rate);
    mem = malloc(static_cast<size_t>(engineMemReq(&e)));
    engineMemSet(&e, mem);
    engineReset(&e);
  }
  ~DirectEngine() {
    engineFini(&e);
    free(mem);
  }
  synthEngine e;
  void* mem;
};

// A scripted performance: notes, volume and tune changes at block starts and
// later offsets, blocks of changing size.
TEST(RealEngine, OutputEqualsTheEngineAloneBitForBit) {
  RealProcessor plugin;
  plugin.bringUp(48000.0);
  DirectEngine direct(48000.0f);
  const Steinberg_int32 sizes[] = {64, 17, 512, 1, 128, 300, 64, 256};
  int mismatches = 0, levelReports = 0, soundingBlocks = 0;
  for (int block = 0; block < 80; ++block) {
    const Steinberg_int32 n = sizes[block % 8];
    HostBlock b(n);
    std::vector<uint8_t> midi;
    if (block % 20 == 0) b.events.events.push_back(kvhost::noteOn(0, static_cast<Steinberg_int16>(57 + block / 20 * 5), 0.9f, 3));
    if (block % 20 == 15) b.events.events.push_back(kvhost::noteOff(0, static_cast<Steinberg_int16>(57 + block / 20 * 5), 0.0f));
    const double volume = (block % 9) / 8.0, tune = (block % 5) / 4.0;
    b.in.add(paramIdVolume, {{0, volume}});
    if (n > 1) b.in.add(paramIdMasterTune, {{n - 1, tune}});
    ASSERT_EQ(b.process(plugin), Steinberg_kResultOk);

    // The same through the engine alone, under the same denormal modes.
    std::vector<float> expected(static_cast<size_t>(n));
    float* out[1] = {expected.data()};
    const uint32_t saved = denormalsOn();
    const float v = static_cast<float>(paramStoredValue(parameterInData[0], volume));
    if (block == 0 || v != static_cast<float>(paramStoredValue(parameterInData[0], ((block - 1) % 9) / 8.0))) {
      engineSetParameter(&direct.e, 0, v);
    }
    for (const Steinberg_Vst_Event& ev : b.events.events) {
      const bool on = ev.type == Steinberg_Vst_Event_kNoteOnEvent;
      const uint8_t msg[3] = {
          static_cast<uint8_t>(on ? 0x90 : 0x80), static_cast<uint8_t>(on ? ev.noteOn.pitch : ev.noteOff.pitch),
          static_cast<uint8_t>(static_cast<int32_t>((on ? ev.noteOn.velocity : ev.noteOff.velocity) * 127.0f))};
      engineMidiMessage(&direct.e, msg);
    }
    engineProcess(&direct.e, out, static_cast<uint64_t>(n));
    if (n > 1) engineSetParameter(&direct.e, 1, static_cast<float>(paramStoredValue(parameterInData[1], tune)));
    const float level = engineGetParameter(&direct.e, 2);
    denormalsRestore(saved);

    for (Steinberg_int32 i = 0; i < n; ++i)
      if (bitsOf(b.outputChannel(0, 0)[i]) != bitsOf(expected[static_cast<size_t>(i)])) ++mismatches;
    ASSERT_EQ(mismatches, 0) << "block " << block;
    for (float x : expected)
      if (x != 0.0f) {
        ++soundingBlocks;
        break;
      }

    // Level: the clamped meter at the last sample, when it changed.
    kvhost::ParamValueQueue* q = b.out.find(paramIdLevel);
    if (q) {
      ++levelReports;
      ASSERT_EQ(q->points.size(), 1u);
      const double clamped = level < -60.0f ? -60.0 : level > 0.0f ? 0.0 : static_cast<double>(level);
      EXPECT_EQ(q->points[0].sampleOffset, n - 1);
      EXPECT_EQ(q->points[0].value, (clamped + 60.0) / 60.0);
    }
  }
  EXPECT_GT(levelReports, 20);
  EXPECT_GT(soundingBlocks, 20);
}

TEST(RealEngine, NoteRendersSoundAndTheLevelRises) {
  RealProcessor plugin;
  plugin.bringUp(44100.0);
  HostBlock b(512);
  b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
  b.in.add(paramIdVolume, {{0, 1.0}});
  b.process(plugin);
  float peak = 0.0f;
  for (float s : b.outputSamples(0, 0)) peak = fabsf(s) > peak ? fabsf(s) : peak;
  EXPECT_GT(peak, 0.1f);
  kvhost::ParamValueQueue* q = b.out.find(paramIdLevel);
  ASSERT_NE(q, nullptr);
  EXPECT_GT(q->points.at(0).value, 0.5);
}

// Activation at rate 0 gives an empty sample: a held note renders silence.
TEST(RealEngine, RateZeroRendersSilence) {
  RealProcessor plugin;
  plugin.bringUp(0.0);
  HostBlock b(64);
  b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
  b.process(plugin);
  for (float s : b.outputSamples(0, 0)) EXPECT_EQ(bitsOf(s), 0u);
}

// A host that activates and processes before initialize: the engine is set up
// from creation, so the processor plays exactly as an initialized one does.
TEST(RealEngine, ActivationBeforeInitializePlaysAsAfterIt) {
  RealProcessor early, usual;
  usual.bringUp(48000.0);
  Steinberg_Vst_ProcessSetup s = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, 512,
                                  48000.0};
  ASSERT_EQ(early.processor->lpVtbl->setupProcessing(early.processor, &s), Steinberg_kResultOk);
  for (Steinberg_Vst_MediaType type : {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_MediaTypes_kEvent}) {
    const Steinberg_Vst_BusDirection dir =
        type == Steinberg_Vst_MediaTypes_kAudio ? Steinberg_Vst_BusDirections_kOutput : Steinberg_Vst_BusDirections_kInput;
    ASSERT_EQ(early.component->lpVtbl->activateBus(early.component, type, dir, 0, 1), Steinberg_kResultOk);
  }
  ASSERT_EQ(early.component->lpVtbl->setActive(early.component, 1), Steinberg_kResultOk);
  for (int block = 0; block < 4; ++block) {
    SCOPED_TRACE(block);
    HostBlock a(256), b(256);
    for (HostBlock* h : {&a, &b}) {
      if (block == 0) h->events.events = {kvhost::noteOn(0, 72, 1.0f)};
      if (block == 2) h->in.add(paramIdVolume, {{0, 0.8}});
    }
    a.process(early);
    b.process(usual);
    for (size_t i = 0; i < a.samples(); ++i)
      ASSERT_EQ(bitsOf(a.outputChannel(0, 0)[i]), bitsOf(b.outputChannel(0, 0)[i])) << "sample " << i;
  }
}

}  // namespace

namespace {

// Layouts real hosts send, on the real engine (AddressSanitizer and
// UndefinedBehaviorSanitizer watch): no samples and no buffers just to
// deliver parameters, a missing first channel, extra channels.
TEST(RealEngine, HostLayoutsOnTheRealEngine) {
  RealProcessor plugin;
  plugin.bringUp(48000.0);
  {
    HostBlock b(0);
    b.data.numOutputs = 0;
    b.data.outputs = nullptr;
    b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
    b.in.add(paramIdVolume, {{0, 0.9}});
    EXPECT_EQ(b.process(plugin), Steinberg_kResultOk);
    kvhost::ParamValueQueue* q = b.out.find(paramIdLevel);
    if (q) {
      EXPECT_EQ(q->points.at(0).sampleOffset, 0);
    }
  }
  {
    HostBlock b(64);
    b.output(0).channelBuffers32[0] = nullptr;
    EXPECT_EQ(b.process(plugin), Steinberg_kResultOk);
  }
  {
    HostBlock b(64, 3);
    EXPECT_EQ(b.process(plugin), Steinberg_kResultOk);
    float peak = 0.0f;
    for (float s : b.outputSamples(0, 0)) peak = fabsf(s) > peak ? fabsf(s) : peak;
    EXPECT_GT(peak, 0.0f);  // the note is still held from the first block
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(bitsOf(b.outputChannel(0, 1)[i]), 0u);
      EXPECT_EQ(bitsOf(b.outputChannel(0, 2)[i]), 0u);
    }
  }
  {
    HostBlock b(16);
    b.data.numSamples = -16;
    EXPECT_EQ(b.process(plugin), Steinberg_kResultOk);
    for (float s : b.outputSamples(0, 0)) EXPECT_EQ(s, 9.0f);
  }
}

}  // namespace

namespace {

// setState with a state of these plain values (any other saved input at its
// default).
Steinberg_tresult restore(RealProcessor& plugin, float volume, float tune) {
  kvhost::MemoryStream stream(stateBlobOf(volume, tune));
  return plugin.component->lpVtbl->setState(plugin.component, stream.stream());
}

// initialize, setupProcessing, both buses, then a restored state, then
// setActive(true): the order of a host opening a saved project.
void bringUpRestored(RealProcessor& plugin, double rate, float volume) {
  ASSERT_EQ(plugin.component->lpVtbl->initialize(plugin.component, &plugin.context), Steinberg_kResultOk);
  Steinberg_Vst_ProcessSetup s = {Steinberg_Vst_ProcessModes_kOffline, Steinberg_Vst_SymbolicSampleSizes_kSample32, 512, rate};
  ASSERT_EQ(plugin.processor->lpVtbl->setupProcessing(plugin.processor, &s), Steinberg_kResultOk);
  for (Steinberg_Vst_MediaType type : {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_MediaTypes_kEvent}) {
    const Steinberg_Vst_BusDirection dir =
        type == Steinberg_Vst_MediaTypes_kAudio ? Steinberg_Vst_BusDirections_kOutput : Steinberg_Vst_BusDirections_kInput;
    ASSERT_EQ(plugin.component->lpVtbl->activateBus(plugin.component, type, dir, 0, 1), Steinberg_kResultOk);
  }
  ASSERT_EQ(restore(plugin, volume, 440.0f), Steinberg_kResultOk);
  ASSERT_EQ(plugin.component->lpVtbl->setActive(plugin.component, 1), Steinberg_kResultOk);
}

// The first 512 samples of note 69 at 48 kHz after a state of this Volume was
// restored before activation.
std::vector<float> firstBlockAfterRestoring(float volume) {
  RealProcessor plugin;
  bringUpRestored(plugin, 48000.0, volume);
  HostBlock b(512);
  b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
  EXPECT_EQ(b.process(plugin), Steinberg_kResultOk);
  return b.outputSamples(0, 0);
}

// A state restored before activation is heard from the first sample: Volume
// 0 is silent at once, Volume 100 plays the tone at gain 1 from sample 0,
// with no glide from the default Volume in either case.
TEST(RealEngine, StateRestoredBeforeActivationIsHeardFromTheFirstSample) {
  {
    SCOPED_TRACE("Volume 0");
    // Gain 0 times the tone: +0 or, where the tone is negative, -0.
    const std::vector<float> y = firstBlockAfterRestoring(0.0f);
    for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(bitsOf(y[i]) & 0x7FFFFFFFu, 0u) << "sample " << i;
  }
  {
    SCOPED_TRACE("Volume 100");
    const std::vector<float> y = firstBlockAfterRestoring(100.0f);
    // The engine alone, reset at Volume 100: its smoothed gain starts at the
    // target, 1, so the tone is multiplied by exactly 1.0 from sample 0.
    DirectEngine direct(48000.0f);
    engineSetParameter(&direct.e, 0, 100.0f);
    engineReset(&direct.e);
    const uint8_t on[3] = {0x90, 69, 127};
    engineMidiMessage(&direct.e, on);
    std::vector<float> tone(512);
    float* out[1] = {tone.data()};
    const uint32_t saved = denormalsOn();
    engineProcess(&direct.e, out, tone.size());
    denormalsRestore(saved);
    ASSERT_NE(bitsOf(tone[0]), 0u);
    ASSERT_EQ(y.size(), tone.size());
    for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(bitsOf(y[i]), bitsOf(tone[i])) << "sample " << i;
  }
}

// A state restored while active still glides to its values: Volume 0 fades
// the held note out over the smoothing time instead of cutting it.
TEST(RealEngine, StateRestoredWhileActiveGlides) {
  RealProcessor plugin;
  plugin.bringUp(48000.0);
  {
    HostBlock b(512);
    b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
    ASSERT_EQ(b.process(plugin), Steinberg_kResultOk);
  }
  ASSERT_EQ(restore(plugin, 0.0f, 440.0f), Steinberg_kResultOk);
  HostBlock next(512);
  ASSERT_EQ(next.process(plugin), Steinberg_kResultOk);
  float peak = 0.0f;
  for (float s : next.outputSamples(0, 0)) peak = fabsf(s) > peak ? fabsf(s) : peak;
  EXPECT_GT(peak, 0.01f);                     // still sounding 10 ms after the restore
  for (int block = 0; block < 94; ++block) {  // one second
    HostBlock b(512);
    ASSERT_EQ(b.process(plugin), Steinberg_kResultOk);
    peak = 0.0f;
    for (float s : b.outputSamples(0, 0)) peak = fabsf(s) > peak ? fabsf(s) : peak;
  }
  EXPECT_LT(peak, 1e-6f);  // and faded out a second later
}

}  // namespace
