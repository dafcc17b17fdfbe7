// The process call: note events to MIDI bytes, rendering and silence, odd
// buffer layouts, the Level report, the caller's MXCSR.
#include <math.h>

#include "processor_fixture.h"

namespace {

class ProcessTest : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    bringUp();
  }
  std::vector<engineCall> midiOf(Block& b) {
    const uint32_t mark = p->engine.calls;
    process(b);
    std::vector<engineCall> out;
    for (const engineCall& c : callsSince(mark))
      if (c.kind == engineCall::midi) out.push_back(c);
    return out;
  }
};

TEST_F(ProcessTest, NoteEventsBecomeMidiMessagesInListOrder) {
  struct Case {
    Steinberg_Vst_Event event;
    uint8_t status, pitch, velocity;
  } cases[] = {
      {kvhost::noteOn(0, 69, 1.0f), 0x90, 69, 127},
      {kvhost::noteOn(3, 60, 0.5f), 0x93, 60, 63},
      {kvhost::noteOn(15, 127, 1.0f / 128.0f), 0x9F, 127, 1},  // below 1/127: still a note-on
      {kvhost::noteOff(2, 69, 0.0f), 0x82, 69, 0},
      {kvhost::noteOff(0, 64, 1.0f), 0x80, 64, 127},
      {kvhost::noteOff(0, 64, 1.0f / 128.0f), 0x80, 64, 0},  // a note-off's byte as it comes
      {kvhost::noteOn(0, 60, 2.0f), 0x90, 60, 254},          // 254: low 8 bits of 254
      {kvhost::noteOn(0, 60, 2.016f), 0x90, 60, 1},          // 256 wraps to 0: held at 1
      {kvhost::noteOn(0, 60, -1.0f), 0x90, 60, 0x81},        // -127 truncated, low 8 bits
      {kvhost::noteOn(0, 60, -0.005f), 0x90, 60, 0},         // negative: a release as it comes
      {kvhost::noteOn(0, 60, NAN), 0x90, 60, 0},             // the conversion's defined 0x80000000
      {kvhost::noteOn(0, 60, 1e20f), 0x90, 60, 1},           // the same 0x80000000, but a loud note
      {kvhost::noteOn(0, 60, 1e10f), 0x90, 60, 1},
      {kvhost::noteOn(0, 60, -1e10f), 0x90, 60, 0},
      {kvhost::noteOn(0, 60, 0.0f), 0x90, 60, 0},
      {kvhost::noteOn(0, 60, 1e-40f), 0x90, 60, 0},  // denormal: 0 while denormals are zero
  };
  Block b(32);
  for (const Case& c : cases) b.events.events.push_back(c.event);
  Steinberg_Vst_Event other = kvhost::noteOn(0, 1, 1.0f);
  other.type = Steinberg_Vst_Event_kPolyPressureEvent;
  b.events.events.insert(b.events.events.begin() + 1, other);
  std::vector<engineCall> midi = midiOf(b);
  ASSERT_EQ(midi.size(), std::size(cases));
  for (size_t i = 0; i < midi.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(midi[i].bytes[0], cases[i].status);
    EXPECT_EQ(midi[i].bytes[1], cases[i].pitch);
    EXPECT_EQ(midi[i].bytes[2], cases[i].velocity);
  }
}

// The event bus has channels 0 to 15; an event on any other channel is
// skipped, whatever its low bits, and the events after it still arrive.
TEST_F(ProcessTest, EventsOnChannelsTheBusLacksAreSkipped) {
  const struct {
    Steinberg_int16 channel;
    bool taken;
  } cases[] = {
      {INT16_MIN, false}, {-1, false}, {0, true},    {1, true},    {15, true},   {16, false},  {17, false},
      {32, false},        {48, false}, {112, false}, {127, false}, {128, false}, {256, false}, {INT16_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    Block b(32);
    b.events.events = {kvhost::noteOn(c.channel, 60, 1.0f), kvhost::noteOff(c.channel, 60, 1.0f), kvhost::noteOn(2, 61, 1.0f)};
    std::vector<engineCall> midi = midiOf(b);
    ASSERT_EQ(midi.size(), c.taken ? 3u : 1u);
    if (c.taken) {
      EXPECT_EQ(midi[0].bytes[0], 0x90 | c.channel);
      EXPECT_EQ(midi[1].bytes[0], 0x80 | c.channel);
    }
    EXPECT_EQ(midi.back().bytes[0], 0x92);
    EXPECT_EQ(midi.back().bytes[1], 61);
  }
}

// MIDI notes are 0 to 127; a note-on or note-off of any other pitch is
// skipped (its low bits would name a real note: 325 and -187 are 69), and
// the events after it still arrive.
TEST_F(ProcessTest, PitchesOutsideTheMidiNotesAreSkipped) {
  const struct {
    Steinberg_int16 pitch;
    bool taken;
  } cases[] = {
      {INT16_MIN, false}, {-187, false}, {-1, false},  {0, true},    {69, true},     {127, true},
      {128, false},       {255, false},  {256, false}, {325, false}, {0x1C5, false}, {INT16_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    Block b(32);
    b.events.events = {kvhost::noteOn(1, c.pitch, 1.0f), kvhost::noteOff(1, c.pitch, 1.0f), kvhost::noteOn(2, 61, 1.0f)};
    std::vector<engineCall> midi = midiOf(b);
    ASSERT_EQ(midi.size(), c.taken ? 3u : 1u);
    if (c.taken) {
      EXPECT_EQ(midi[0].bytes[1], c.pitch);
      EXPECT_EQ(midi[1].bytes[1], c.pitch);
    }
    EXPECT_EQ(midi.back().bytes[0], 0x92);
    EXPECT_EQ(midi.back().bytes[1], 61);
  }
}

TEST_F(ProcessTest, EventsComeBeforeRenderingAndFailedFetchesAreSkipped) {
  Block b(32);
  b.events.events = {kvhost::noteOn(0, 60, 1.0f, 31), kvhost::noteOff(0, 60, 0.0f, 5), kvhost::noteOn(0, 62, 1.0f, 7)};
  b.events.failAt = {1};
  b.events.countLies = true;
  b.events.lyingCount = 6;  // indices 3 … 5 are refused by the list
  const uint32_t mark = p->engine.calls;
  process(b);
  std::vector<engineCall> calls = callsSince(mark);
  std::vector<engineCall::Kind> kinds;
  for (const engineCall& c : calls) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<engineCall::Kind>{engineCall::midi, engineCall::midi, engineCall::process}));
  EXPECT_EQ(calls[1].bytes[1], 62);

  Block none(8);
  none.data.inputEvents = nullptr;
  EXPECT_TRUE(midiOf(none).empty());
  Block negative(8);
  negative.events.events = {kvhost::noteOn(0, 60, 1.0f)};
  negative.events.countLies = true;
  negative.events.lyingCount = -2;
  EXPECT_TRUE(midiOf(negative).empty());
}

// Block size changing from call to call, rendering exactly numSamples.
TEST_F(ProcessTest, RendersExactlyTheBlockWhateverItsSize) {
  for (Steinberg_int32 n : {1, 64, 13, 512, 2, 4096, 0, 100}) {
    SCOPED_TRACE(n);
    Block b(n);
    const uint32_t mark = p->engine.calls;
    EXPECT_EQ(process(b), Steinberg_kResultOk);
    std::vector<engineCall> calls = callsSince(mark);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, engineCall::process);
    EXPECT_EQ(calls.back().index, static_cast<uint64_t>(n));
    EXPECT_TRUE(b.allEqual(0, KV_ENGINE_DOUBLE_MARK));
  }
}

// Inactive: zeros on every channel of every bus, events and parameters
// still taken, the engine not asked to render.
TEST_F(ProcessTest, InactiveBlockWritesZerosEverywhere) {
  ASSERT_EQ(C().setActive(component(), 0), Steinberg_kResultOk);
  Block b(48, 2);
  b.addOutput(0);  // skipped
  b.addOutput(1, Block::kUntouched);
  b.events.events = {kvhost::noteOn(0, 60, 1.0f)};
  b.in.add(paramIdVolume, {{0, 0.1}});
  p->engine.level = -20.0f;
  const uint32_t mark = p->engine.calls;
  process(b);
  for (const auto& [bus, channel] : {std::pair<size_t, size_t>{0, 0}, {0, 1}, {2, 0}})
    for (float s : b.outputSamples(bus, channel)) EXPECT_EQ(bitsOf(s), 0u);
  bool rendered = false, midi = false, param = false;
  for (const engineCall& call : callsSince(mark)) {
    rendered |= call.kind == engineCall::process;
    midi |= call.kind == engineCall::midi;
    param |= call.kind == engineCall::setParameter;
  }
  EXPECT_FALSE(rendered);
  EXPECT_TRUE(midi);
  EXPECT_TRUE(param);
  ASSERT_NE(b.out.find(paramIdLevel), nullptr);  // still reported
}

// Layouts a host may send. Nothing is written outside the buffers given
// (AddressSanitizer watches), no pointer of an earlier block is rendered
// into, and channels beyond the one the engine renders are silenced.
TEST_F(ProcessTest, OddOutputLayouts) {
  // First, a normal block, so that outputs[0] holds a pointer that must not be reused.
  {
    Block b(32);
    process(b);
  }
  std::vector<float> stale(32, 9.0f);
  {
    Block b(32);
    b.output(0).channelBuffers32[0] = stale.data();
    process(b);
  }
  std::fill(stale.begin(), stale.end(), 9.0f);

  struct Case {
    const char* name;
    Steinberg_int32 numOutputs;
    bool nullOutputs, nullChannelArray, nullFirstChannel;
    Steinberg_int32 numChannels;
    bool renders;
  } cases[] = {
      {"no buses", 0, false, false, false, 1, false},          {"null outputs with one bus", 1, true, false, false, 1, false},
      {"null channel array", 1, false, true, false, 1, false}, {"null first channel", 1, false, false, true, 1, false},
      {"zero channels", 1, false, false, false, 0, false},     {"negative channels", 1, false, false, false, -4, false},
      {"three channels", 1, false, false, false, 3, true},     {"negative bus count", -1, false, false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b(32, c.numChannels > 0 ? c.numChannels : 1);
    b.output(0).numChannels = c.numChannels;
    b.data.numOutputs = c.numOutputs;
    if (c.nullOutputs) b.data.outputs = nullptr;
    if (c.nullChannelArray) b.output(0).channelBuffers32 = nullptr;
    if (c.nullFirstChannel) b.output(0).channelBuffers32[0] = nullptr;
    const uint64_t rendered = p->engine.samplesRendered;
    EXPECT_EQ(process(b), Steinberg_kResultOk);
    EXPECT_EQ(p->engine.samplesRendered - rendered, c.renders ? 32u : 0u);
    if (c.renders) {
      EXPECT_TRUE(b.allEqual(0, KV_ENGINE_DOUBLE_MARK));
      for (size_t ch = 1; ch < b.outputChannelCount(0); ++ch) EXPECT_TRUE(b.allEqual(ch, 0.0f));
    }
    for (float s : stale) ASSERT_EQ(s, 9.0f);
  }
}

// A bus with no channel array has no channel, whatever count it claims:
// two of INT32_MAX channels are passed over (not walked channel by channel,
// nor counted past the int32 range), and the bus after them is the one
// rendered into, or silenced while inactive.
TEST_F(ProcessTest, BusesWithoutAChannelArrayAreSkippedWhateverTheirCount) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    ASSERT_EQ(C().setActive(component(), active), Steinberg_kResultOk);
    Block b(32);
    b.addOutput(1, Block::kUntouched);
    b.addOutput(1, Block::kUntouched);
    for (size_t bus : {0, 1}) {
      b.output(bus).numChannels = INT32_MAX;
      b.output(bus).channelBuffers32 = nullptr;
    }
    const uint64_t rendered = p->engine.samplesRendered;
    EXPECT_EQ(process(b), Steinberg_kResultOk);
    EXPECT_EQ(p->engine.samplesRendered - rendered, active ? 32u : 0u);
    for (float s : b.outputSamples(2, 0)) EXPECT_EQ(bitsOf(s), bitsOf(active ? KV_ENGINE_DOUBLE_MARK : 0.0f));
  }
}

// Hosts that send a block of no samples and no buffers just to deliver
// parameter changes.
TEST_F(ProcessTest, ZeroSampleBlockWithoutBuffersDeliversParameters) {
  kvhost::ProcessBlock b(0);
  b.in.add(paramIdVolume, {{0, 0.9}});
  const uint32_t mark = p->engine.calls;
  EXPECT_EQ(process(b.data), Steinberg_kResultOk);
  EXPECT_EQ(p->paramValues[0], 90.0f);
  std::vector<engineCall> calls = callsSince(mark);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, engineCall::process);
  EXPECT_EQ(calls[1].index, 0u);
  EXPECT_EQ(calls[1].out0, nullptr);
}

// A negative sample count is a block of no samples: nothing written, and a
// pending Level change goes at offset 0.
TEST_F(ProcessTest, NegativeNumSamplesIsAnEmptyBlock) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    ASSERT_EQ(C().setActive(component(), active), Steinberg_kResultOk);
    Block b(16);
    b.data.numSamples = -5;
    p->engine.level = active ? -12.0f : -24.0f;
    const uint32_t mark = p->engine.calls;
    process(b);
    EXPECT_TRUE(b.allEqual(0, Block::kUntouched));
    for (const engineCall& c : callsSince(mark)) {
      if (c.kind == engineCall::process) {
        EXPECT_EQ(c.index, 0u);
      }
    }
    kvhost::ParamValueQueue* q = b.out.find(paramIdLevel);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->points.size(), 1u);
    EXPECT_EQ(q->points[0].sampleOffset, 0);
  }
}

TEST_F(ProcessTest, LevelReport) {
  struct Case {
    float engineLevel;
    bool reported;
    float levelSent;
    double normalized;
  } cases[] = {
      {-600.0f, false, -60.0f, 0},  // right after activation: clamps to the initial -60, nothing
      {-60.0f, false, -60.0f, 0},
      {-30.0f, true, -30.0f, 0.5},
      {-30.0f, false, -30.0f, 0},  // unchanged
      {-61.0f, true, -60.0f, 0.0},
      {-90.0f, false, -60.0f, 0},  // below the floor again: nothing
      {3.0f, true, 0.0f, 1.0},
      {NAN, true, -60.0f, 0.0},
      {INFINITY, true, 0.0f, 1.0},
      {-INFINITY, true, -60.0f, 0.0},
      {-6.5f, true, -6.5f, (-6.5 + 60.0) / 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engineLevel);
    Block b(64);
    p->engine.level = c.engineLevel;
    process(b);
    EXPECT_EQ(p->levelSent, c.levelSent);
    kvhost::ParamValueQueue* q = b.out.find(paramIdLevel);
    if (!c.reported) {
      EXPECT_EQ(b.out.addParameterDataCalls, 0);
      continue;
    }
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->points.size(), 1u);
    EXPECT_EQ(q->points[0].sampleOffset, 63);
    EXPECT_EQ(bitsOf(q->points[0].value), bitsOf(c.normalized));
  }
}

// A reading the host could not take (no output list, no queue, a refused
// point) counts as not sent: each following block reports it again, and the
// first block that can take it gets the current Level.
TEST_F(ProcessTest, LevelTheHostCouldNotTakeIsReportedAgain) {
  p->engine.level = -10.0f;
  Block noList(16);
  noList.data.outputParameterChanges = nullptr;
  process(noList);
  EXPECT_EQ(p->levelSent, -60.0f);

  Block noQueue(16);
  noQueue.out.addParameterDataFails = true;
  process(noQueue);
  EXPECT_EQ(noQueue.out.addParameterDataCalls, 1);
  EXPECT_EQ(p->levelSent, -60.0f);

  p->engine.level = -20.0f;
  Block refusing(16);
  kvhost::ParamValueQueue& q = refusing.out.add(paramIdLevel, {});
  q.addPointFails = true;
  process(refusing);
  EXPECT_EQ(q.addPointCalls, 1);
  EXPECT_TRUE(q.points.empty());
  EXPECT_EQ(p->levelSent, -60.0f);

  Block working(16);
  process(working);
  kvhost::ParamValueQueue* got = working.out.find(paramIdLevel);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->points.size(), 1u);
  EXPECT_EQ(got->points[0].sampleOffset, 15);
  EXPECT_EQ(bitsOf(got->points[0].value), bitsOf((-20.0 + 60.0) / 60.0));
  EXPECT_EQ(p->levelSent, -20.0f);

  Block after(16);
  process(after);
  EXPECT_EQ(after.out.addParameterDataCalls, 0);
}

// A block of 64-bit (or any other non-32-bit) samples is refused untouched:
// no buffer written, no event or parameter taken, no Level reported.
TEST_F(ProcessTest, BlockOfAnotherSampleSizeIsRefusedUntouched) {
  for (Steinberg_int32 size : {static_cast<Steinberg_int32>(Steinberg_Vst_SymbolicSampleSizes_kSample64), 7, -1}) {
    SCOPED_TRACE(size);
    Block b(32);
    b.data.symbolicSampleSize = size;
    b.events.events = {kvhost::noteOn(0, 60, 1.0f)};
    b.in.add(paramIdVolume, {{0, 0.1}});
    p->engine.level = -20.0f;
    const uint32_t mark = p->engine.calls;
    EXPECT_EQ(process(b), Steinberg_kResultFalse);
    EXPECT_TRUE(b.allEqual(0, Block::kUntouched));
    EXPECT_TRUE(callsSince(mark).empty());
    EXPECT_EQ(b.in.getParameterCountCalls, 0);
    EXPECT_EQ(b.out.addParameterDataCalls, 0);
  }
}

// The caller's control register comes back as it was, whatever combination
// of the flush modes it had; inside the call they are on; rounding (and on
// x86 the exception masks) untouched.
TEST_F(ProcessTest, CallersDenormalModesAreRestored) {
#if defined(__aarch64__)
  const uint32_t callerModes[] = {0u, KV_FPCR_FZ};
  const uint32_t towardZero = 3u << 22;  // FPCR.RMode
  const uint32_t flags = 0u;             // the exception flags are in FPSR
#else
  const uint32_t callerModes[] = {0u, KV_MXCSR_FTZ, KV_MXCSR_DAZ, KV_FP_FLUSH_BITS};
  const uint32_t towardZero = 0x6000u;
  const uint32_t flags = 0x3Fu;
#endif
  const uint32_t original = fpControlGet();
  for (uint32_t r : {0u, towardZero}) {
    for (uint32_t m : callerModes) {
      SCOPED_TRACE(testing::Message() << std::hex << r << " " << m);
      const uint32_t caller = (original & ~(KV_FP_FLUSH_BITS | towardZero | flags)) | r | m;
      fpControlSet(caller);
      Block b(64);
      process(b);
      const uint32_t after = fpControlGet();
      fpControlSet(original);
      EXPECT_EQ(p->engine.controlAtProcess & KV_FP_FLUSH_BITS, KV_FP_FLUSH_BITS);
      EXPECT_EQ(p->engine.controlAtProcess & ~(KV_FP_FLUSH_BITS | flags), caller & ~(KV_FP_FLUSH_BITS | flags));
      EXPECT_EQ(after & ~flags, caller & ~flags);  // exception flags may be raised, nothing else moves
    }
  }
}

}  // namespace
