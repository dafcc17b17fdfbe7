// Parameter hand-off: which points reach the engine, when, and in what form.
#include <math.h>

#include "processor_fixture.h"
#include "support/parameter_facts.h"

namespace {

class HandoffTest : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    bringUp();
  }
  // Engine parameter calls of one block, split at the engine's process call.
  struct Split {
    std::vector<engineCall> before, after;
  };
  Split processAndSplit(Block& b) {
    const uint32_t mark = p->engine.calls;
    process(b);
    Split s;
    bool rendered = false;
    for (const engineCall& c : callsSince(mark)) {
      if (c.kind == engineCall::process) rendered = true;
      if (c.kind == engineCall::setParameter) (rendered ? s.after : s.before).push_back(c);
    }
    EXPECT_TRUE(rendered);
    return s;
  }
};

TEST_F(HandoffTest, FirstPointAtZeroBeforeRenderingLastPointAfter) {
  Block b(128);
  b.in.add(paramIdVolume, {{0, 0.2}, {50, 0.4}, {100, 0.6}});
  Split s = processAndSplit(b);
  ASSERT_EQ(s.before.size(), 1u);
  EXPECT_EQ(s.before[0].index, 0u);
  EXPECT_EQ(s.before[0].value, 20.0f);
  ASSERT_EQ(s.after.size(), 1u);  // 50 is never applied
  EXPECT_EQ(s.after[0].value, 60.0f);
  EXPECT_EQ(p->paramValues[0], 60.0f);
  EXPECT_EQ(p->paramValuesSync[0], 60.0f);
}

TEST_F(HandoffTest, OffsetDecidesThePass) {
  struct Case {
    const char* name;
    std::vector<kvhost::ParamPoint> points;
    int before, after;  // Volume percent applied in each pass, -1 none
  } cases[] = {
      {"only point at 10", {{10, 0.3}}, -1, 30},          {"only point at 0", {{0, 0.4}}, 40, -1},
      {"first point at 5", {{5, 0.1}, {9, 0.7}}, -1, 70}, {"last point at 0", {{0, 0.2}, {0, 0.9}}, 20, -1},
      {"negative offset", {{-4, 0.9}}, -1, -1},
  };
  float current = parameterDefaultFloatOf(paramIdVolume);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b(64);
    b.in.add(paramIdVolume, c.points);
    Split s = processAndSplit(b);
    ASSERT_EQ(s.before.size(), c.before < 0 ? 0u : 1u);
    ASSERT_EQ(s.after.size(), c.after < 0 ? 0u : 1u);
    if (c.before >= 0) {
      EXPECT_EQ(s.before[0].value, static_cast<float>(c.before));
      current = static_cast<float>(c.before);
    }
    if (c.after >= 0) {
      EXPECT_EQ(s.after[0].value, static_cast<float>(c.after));
      current = static_cast<float>(c.after);
    }
    EXPECT_EQ(p->paramValues[0], current);
  }
}

// Each queue is judged on its own in each pass, whatever the queues around
// it hold: a queue with a later point is taken after rendering even when
// every other queue has its only point at offset 0, in any order.
TEST_F(HandoffTest, EveryQueueWithALaterPointReachesTheAfterPass) {
  const float tuneMax = static_cast<float>(parameterRecordOf(paramIdMasterTune).maxValue);
  const float tuneMin = static_cast<float>(parameterRecordOf(paramIdMasterTune).minValue);
  struct Queue {
    Steinberg_Vst_ParamID id;
    std::vector<kvhost::ParamPoint> points;
  };
  struct Case {
    const char* name;
    std::vector<Queue> queues;
    std::vector<float> before, after;  // values applied in each pass, in order
  } cases[] = {
      {"later one last", {{paramIdVolume, {{0, 0.4}}}, {paramIdMasterTune, {{30, 1.0}}}}, {40.0f}, {tuneMax}},
      {"later one first", {{paramIdMasterTune, {{30, 0.0}}}, {paramIdVolume, {{0, 0.3}}}}, {30.0f}, {tuneMin}},
      {"later point behind one at 0",
       {{paramIdMasterTune, {{0, 0.5}}}, {paramIdVolume, {{0, 0.2}, {7, 0.6}}}},
       {440.0f, 20.0f},
       {60.0f}},
      {"none later",
       {{paramIdVolume, {{0, 0.1}}}, {paramIdLevel, {{0, 0.5}}}, {paramIdMasterTune, {{0, 1.0}}}},
       {10.0f, tuneMax},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b(64);
    for (const Queue& q : c.queues) b.in.add(q.id, q.points);
    Split s = processAndSplit(b);
    ASSERT_EQ(s.before.size(), c.before.size());
    for (size_t i = 0; i < c.before.size(); ++i) EXPECT_EQ(s.before[i].value, c.before[i]);
    ASSERT_EQ(s.after.size(), c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(s.after[i].value, c.after[i]);
  }
}

TEST_F(HandoffTest, MappingAndClampingPerParameter) {
  const float tuneMax = static_cast<float>(parameterRecordOf(paramIdMasterTune).maxValue);
  const float tuneMin = static_cast<float>(parameterRecordOf(paramIdMasterTune).minValue);
  struct Case {
    Steinberg_Vst_ParamID id;
    double normalized;
    uint64_t engineIndex;
    float expected;
  } cases[] = {
      {paramIdVolume, 1.0, 0, 100.0f},
      {paramIdVolume, 0.0, 0, 0.0f},
      {paramIdVolume, 1.5, 0, 100.0f},
      {paramIdVolume, -0.5, 0, 0.0f},
      {paramIdVolume, INFINITY, 0, 100.0f},
      {paramIdMasterTune, 0.5, 1, 440.0f},
      {paramIdMasterTune, 1.0, 1, tuneMax},
      {paramIdMasterTune, 2.0, 1, tuneMax},
      {paramIdMasterTune, -1.0, 1, tuneMin},
      {paramIdMasterTune, -INFINITY, 1, tuneMin},
      {paramIdMasterTune, INFINITY, 1, tuneMax},
      {paramIdMasterTune, 1e300, 1, tuneMax},
      {paramIdMasterTune, -1.7976931348623157e308, 1, tuneMin},
      {paramIdMasterTune, 4.9e-324, 1, tuneMin},
      {paramIdVolume, -1.7976931348623157e308, 0, 0.0f},
      {paramIdVolume, -0.0, 0, 0.0f},
      {paramIdVolume, 4.9e-324, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.normalized);
    // Move away first so that every case is a change.
    Block away(8);
    away.in.add(c.id, {{0, 0.25}});
    process(away);
    Block b(8);
    b.in.add(c.id, {{0, c.normalized}});
    const uint32_t mark = p->engine.calls;
    process(b);
    std::vector<engineCall> calls = paramCallsSince(mark);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, c.engineIndex);
    EXPECT_EQ(bitsOf(calls[0].value), bitsOf(c.expected));
  }
}

TEST_F(HandoffTest, RepeatedValueMakesNoEngineCallExceptTheTuneMinimum) {
  Block b(16);
  b.in.add(paramIdVolume, {{0, 0.7}});
  process(b);
  uint32_t mark = p->engine.calls;
  process(b);  // same value again
  EXPECT_TRUE(paramCallsSince(mark).empty());

  // The default arrives as a change: it maps to the stored default.
  Block tune(16);
  tune.in.add(paramIdMasterTune, {{0, parameterDefaultNormalizedOf(paramIdMasterTune)}});
  mark = p->engine.calls;
  process(tune);
  EXPECT_TRUE(paramCallsSince(mark).empty());

  // The minimum, 415.304697579945 Hz, cannot be held by float32, so it
  // differs from the stored value every time and is applied every time.
  const float tuneMin = static_cast<float>(parameterRecordOf(paramIdMasterTune).minValue);
  Block low(16);
  low.in.add(paramIdMasterTune, {{0, 0.0}});
  for (int i = 0; i < 3; ++i) {
    mark = p->engine.calls;
    process(low);
    std::vector<engineCall> calls = paramCallsSince(mark);
    ASSERT_EQ(calls.size(), 1u) << "pass " << i;
    EXPECT_EQ(calls[0].value, tuneMin);
  }
}

TEST_F(HandoffTest, OtherIdsChangeNothing) {
  const Steinberg_Vst_ParamID ids[] = {paramIdLevel, paramIdChannelPressure, paramIdPitchBend, paramIdModWheel, 0, 0xFFFFFFFFu,
                                       12345};
  for (Steinberg_Vst_ParamID id : ids) {
    SCOPED_TRACE(id);
    Block b(16);
    b.in.add(id, {{0, 0.9}, {8, 0.1}});
    const uint32_t mark = p->engine.calls;
    process(b);
    EXPECT_TRUE(paramCallsSince(mark).empty());
    EXPECT_EQ(p->paramValues[0], parameterDefaultFloatOf(paramIdVolume));
    EXPECT_EQ(p->paramValues[1], parameterDefaultFloatOf(paramIdMasterTune));
  }
}

// A NaN would pass the clamp and poison the gain smoother; it is ignored in
// either pass, and the queue's other pass still works.
TEST_F(HandoffTest, NaNPointsAreIgnored) {
  Block b(16);
  b.in.add(paramIdVolume, {{0, NAN}, {8, 0.3}});
  b.in.add(paramIdMasterTune, {{0, 0.75}, {8, -NAN}});
  Split s = processAndSplit(b);
  ASSERT_EQ(s.before.size(), 1u);
  EXPECT_EQ(s.before[0].index, 1u);
  ASSERT_EQ(s.after.size(), 1u);
  EXPECT_EQ(s.after[0].index, 0u);
  EXPECT_EQ(s.after[0].value, 30.0f);
  EXPECT_FALSE(isnan(p->paramValues[0]) || isnan(p->paramValues[1]));
  EXPECT_FALSE(isnan(p->paramValuesSync[0]) || isnan(p->paramValuesSync[1]));
}

// Queues that lie or fail are skipped, the rest of the list still applies.
TEST_F(HandoffTest, MisbehavingQueuesAreSkipped) {
  Block b(16);
  b.in.add(paramIdVolume, {{0, 0.1}}).getPointFails = true;
  kvhost::ParamValueQueue& empty = b.in.add(paramIdVolume, {});
  (void)empty;
  kvhost::ParamValueQueue& negative = b.in.add(paramIdVolume, {{0, 0.2}});
  negative.pointCountLies = true;
  negative.lyingPointCount = -3;
  kvhost::ParamValueQueue& tooMany = b.in.add(paramIdVolume, {{0, 0.3}});
  tooMany.pointCountLies = true;
  tooMany.lyingPointCount = 5;  // the after pass asks for point 4: refused
  b.in.add(paramIdMasterTune, {{0, 0.0}});
  b.in.nullAt = {1};
  b.in.countLies = true;
  b.in.lyingCount = 9;  // indices 5 … 8 give null queues
  Split s = processAndSplit(b);
  ASSERT_EQ(s.before.size(), 2u);
  EXPECT_EQ(s.before[0].value, 30.0f);  // point 0 of the queue with the lying count
  EXPECT_EQ(s.before[1].index, 1u);
  EXPECT_TRUE(s.after.empty());

  Block negativeCount(16);
  negativeCount.in.add(paramIdVolume, {{0, 0.9}});
  negativeCount.in.countLies = true;
  negativeCount.in.lyingCount = -1;
  const uint32_t mark = p->engine.calls;
  process(negativeCount);
  EXPECT_TRUE(paramCallsSince(mark).empty());
}

TEST_F(HandoffTest, NullInputParameterChangesRunsOnlyTheSyncStep) {
  Block b(16);
  b.data.inputParameterChanges = nullptr;
  p->synced = false;
  p->paramValues[0] = 70.0f;  // as if a change had reached only paramValues
  const uint32_t mark = p->engine.calls;
  process(b);
  std::vector<engineCall> calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, 70.0f);
  EXPECT_EQ(p->paramValuesSync[0], 70.0f);
  EXPECT_TRUE(p->synced);
}

// With the flag held elsewhere, changes reach only paramValues; the next pass
// that gets the flag carries them over (after getState) or drops them in
// favour of loaded values (after setState).
TEST_F(HandoffTest, ChangesWhileAStateCallHoldsTheFlag) {
  // As getState leaves things while it holds the flag.
  p->syncLock = 1;
  p->synced = false;
  Block b(16);
  b.in.add(paramIdVolume, {{0, 0.8}});
  uint32_t mark = p->engine.calls;
  process(b);
  EXPECT_TRUE(paramCallsSince(mark).empty());
  EXPECT_EQ(p->paramValues[0], 80.0f);
  EXPECT_EQ(p->paramValuesSync[0], parameterDefaultFloatOf(paramIdVolume));
  EXPECT_FALSE(p->synced);
  EXPECT_EQ(p->syncLock, 1);  // not ours: left alone
  p->syncLock = 0;
  Block next(16);
  mark = p->engine.calls;
  process(next);
  std::vector<engineCall> calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, 80.0f);
  EXPECT_EQ(p->paramValuesSync[0], 80.0f);
  EXPECT_TRUE(p->synced);

  // As setState leaves things: loaded values win over a pending change.
  p->syncLock = 1;
  p->synced = false;
  p->stateLoaded = true;
  p->paramValuesSync[0] = 10.0f;
  p->paramValuesSync[1] = 460.0f;
  Block pending(16);
  pending.in.add(paramIdVolume, {{0, 0.9}});
  process(pending);
  EXPECT_EQ(p->paramValues[0], 90.0f);
  p->syncLock = 0;
  mark = p->engine.calls;
  process(next);
  calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), parameterInCount);  // every input, in slot order
  EXPECT_EQ(calls[0].index, 0u);
  EXPECT_EQ(calls[0].value, 10.0f);
  EXPECT_EQ(calls[1].index, 1u);
  EXPECT_EQ(calls[1].value, 460.0f);
  EXPECT_EQ(p->paramValues[0], 10.0f);
  EXPECT_EQ(p->paramValues[1], 460.0f);
  EXPECT_TRUE(p->synced);
  EXPECT_FALSE(p->stateLoaded);
}

// A getState that holds the flag through the before pass and lets go of it
// while the block renders: the after pass takes the flag and carries the
// change over at once, not a block later.
TEST_F(HandoffTest, FlagFreedDuringTheBlockIsTakenByTheAfterPass) {
  p->syncLock = 1;
  p->synced = false;
  p->engine.clearAtProcess = &p->syncLock;
  Block b(16);
  b.in.add(paramIdVolume, {{0, 0.8}});
  Split s = processAndSplit(b);
  p->engine.clearAtProcess = nullptr;
  EXPECT_TRUE(s.before.empty());
  ASSERT_EQ(s.after.size(), 1u);
  EXPECT_EQ(s.after[0].value, 80.0f);
  EXPECT_EQ(p->paramValuesSync[0], 80.0f);
  EXPECT_TRUE(p->synced);
  EXPECT_EQ(p->syncLock, 0);
}

}  // namespace
