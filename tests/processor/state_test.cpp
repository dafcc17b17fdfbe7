// Component state: the 8-byte blob, clamping, refusals, failing and lying
// streams, save and restore.
#include <math.h>

#include "processor_fixture.h"
#include "support/parameter_facts.h"
#include "support/state_cases.h"

namespace {

class StateTest : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    ASSERT_EQ(initialize(), Steinberg_kResultOk);
  }
  Steinberg_tresult setState(kvhost::MemoryStream& s) { return C().setState(component(), s.stream()); }
  Steinberg_tresult getState(kvhost::MemoryStream& s) { return C().getState(component(), s.stream()); }
  std::vector<uint8_t> saved() {
    kvhost::MemoryStream s;
    EXPECT_EQ(getState(s), Steinberg_kResultOk);
    return s.bytes();
  }
  // The hand-off fields, for checking that a refusal changed nothing.
  std::vector<uint8_t> handoffBytes() const {
    std::vector<uint8_t> out;
    auto add = [&](const void* q, size_t n) {
      const uint8_t* b = static_cast<const uint8_t*>(q);
      out.insert(out.end(), b, b + n);
    };
    add(p->paramValues, sizeof p->paramValues);
    add(p->paramValuesSync, sizeof p->paramValuesSync);
    add(&p->syncLock, 1);
    add(&p->synced, 1);
    add(&p->stateLoaded, 1);
    return out;
  }
};

// The bytes themselves are pinned in tests/descriptor/promised_values_test.cpp.
TEST_F(StateTest, AFreshInstanceSavesTheDefaults) {
  EXPECT_EQ(saved(), defaultStateBlob());
  EXPECT_FALSE(p->synced);  // getState clears it
  EXPECT_EQ(p->syncLock, 0);
}

TEST_F(StateTest, LoadedValuesAreClampedAndSavedRightAway) {
  const float tuneMax = static_cast<float>(parameterRecordOf(paramIdMasterTune).maxValue);
  const float tuneMin = static_cast<float>(parameterRecordOf(paramIdMasterTune).minValue);
  struct Case {
    float volume, tune, expectVolume, expectTune;
  } cases[] = {
      {200.0f, 1000.0f, 100.0f, tuneMax},     {-5.0f, 0.0f, 0.0f, tuneMin},
      {INFINITY, -INFINITY, 100.0f, tuneMin}, {-INFINITY, INFINITY, 0.0f, tuneMax},
      {12.5f, 450.0f, 12.5f, 450.0f},         {-0.0f, 415.3047f, -0.0f, 415.3047f},  // inside the range as a double: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.tune);
    kvhost::MemoryStream s(stateBlobOf(c.volume, c.tune));
    ASSERT_EQ(setState(s), Steinberg_kResultOk);
    EXPECT_EQ(bitsOf(p->paramValuesSync[0]), bitsOf(c.expectVolume));
    EXPECT_EQ(bitsOf(p->paramValuesSync[1]), bitsOf(c.expectTune));
    EXPECT_FALSE(p->synced);
    EXPECT_TRUE(p->stateLoaded);
    EXPECT_EQ(p->syncLock, 0);
    EXPECT_EQ(saved(), stateBlobOf(c.expectVolume, c.expectTune));  // before any process
    EXPECT_TRUE(p->stateLoaded);                                    // getState leaves it
  }
}

TEST_F(StateTest, SaveAndRestoreBitForBit) {
  kvhost::MemoryStream first(stateBlobOf(33.333332f, 441.7f));
  ASSERT_EQ(setState(first), Steinberg_kResultOk);
  std::vector<uint8_t> bytes = saved();
  C().terminate(component());
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  kvhost::MemoryStream again(bytes);
  ASSERT_EQ(setState(again), Steinberg_kResultOk);
  EXPECT_EQ(saved(), bytes);
}

TEST_F(StateTest, StreamPositionedLaterIsReadFromItsStart) {
  kvhost::MemoryStream s(stateBlobOf(70.0f, 430.0f));
  s.setPosition(6);
  ASSERT_EQ(setState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->paramValuesSync[0], 70.0f);
  EXPECT_EQ(p->paramValuesSync[1], 430.0f);

  // The whole stream counts: 8 bytes after other data is not a state.
  std::vector<uint8_t> longer = {1, 2, 3, 4};
  std::vector<uint8_t> blob = stateBlobOf(10.0f, 420.0f);
  longer.insert(longer.end(), blob.begin(), blob.end());
  kvhost::MemoryStream after(longer);
  after.setPosition(4);
  EXPECT_EQ(setState(after), Steinberg_kResultFalse);
}

// Every refusal returns kResultFalse and changes nothing: the blobs every
// state reader refuses, then streams that fail or lie.
TEST_F(StateTest, RefusedStatesChangeNothing) {
  const std::vector<uint8_t> before = handoffBytes();
  for (const RefusedStateBlob& c : refusedStateBlobs()) {
    SCOPED_TRACE(c.name);
    kvhost::MemoryStream s(c.bytes);
    EXPECT_EQ(setState(s), Steinberg_kResultFalse);
    EXPECT_EQ(handoffBytes(), before);
  }

  using Faults = kvhost::MemoryStream::Faults;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    void (*fault)(Faults&);
  } cases[] = {
      {"seek to end fails", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.seekEndFails = true; }},
      {"seek to start fails", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.seekSetFails = true; }},
      {"tell fails", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.tellFails = true; }},
      {"short read", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.readLimit = 5; }},
      {"nothing read", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.readLimit = 0; }},
      {"claims 8 bytes more", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = 8; }},
      {"claims 8 of 4", {1, 2, 3, 4}, [](Faults& f) { f.tellLie = 4; }},
      {"claims a negative length", stateBlobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = -100; }},
      {"claims an impossible length", stateBlobOf(60.0f, 430.0f),
       [](Faults& f) { f.tellLie = INT64_MAX - static_cast<int64_t>(stateBlobSize); }},
      {"claims 2^31 bytes", stateBlobOf(60.0f, 430.0f),
       [](Faults& f) { f.tellLie = (int64_t(1) << 31) - static_cast<int64_t>(stateBlobSize); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvhost::MemoryStream s(c.bytes);
    c.fault(s.faults);
    EXPECT_EQ(setState(s), Steinberg_kResultFalse);
    EXPECT_EQ(handoffBytes(), before);
  }
  EXPECT_EQ(C().setState(component(), nullptr), Steinberg_kResultFalse);
  EXPECT_EQ(handoffBytes(), before);
}

// The read result itself is not examined, only the count.
TEST_F(StateTest, ReadResultIsNotExamined) {
  kvhost::MemoryStream s(stateBlobOf(20.0f, 450.0f));
  s.faults.readResult = Steinberg_kResultFalse;
  EXPECT_EQ(setState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->paramValuesSync[0], 20.0f);
}

TEST_F(StateTest, GetStateSucceedsOnlyWhenAllEightBytesAreWritten) {
  EXPECT_EQ(C().getState(component(), nullptr), Steinberg_kResultFalse);
  for (int32_t limit : {0, 4, 7}) {
    SCOPED_TRACE(limit);
    kvhost::MemoryStream s;
    s.faults.writeLimit = limit;
    p->synced = true;
    EXPECT_EQ(getState(s), Steinberg_kResultFalse);
    EXPECT_EQ(s.writeCalls, 1);  // not retried
    EXPECT_FALSE(p->synced);     // cleared all the same
    EXPECT_EQ(p->syncLock, 0);
  }
  kvhost::MemoryStream s;
  s.faults.writeResult = Steinberg_kResultFalse;  // only the count matters
  EXPECT_EQ(getState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->stateStream, s.stream());
}

// After an accepted setState the next process gives the engine the loaded
// values and takes them into paramValues.
TEST_F(StateTest, LoadedValuesReachTheEngineAtTheNextProcess) {
  ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
  activateBuses();
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  kvhost::MemoryStream s(stateBlobOf(25.0f, 460.0f));
  ASSERT_EQ(setState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->engine.params[0], parameterDefaultFloatOf(paramIdVolume));  // not yet
  Block b(32);
  const uint32_t mark = p->engine.calls;
  process(b);
  std::vector<engineCall> calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), parameterInCount);  // every input, in slot order
  EXPECT_EQ(calls[0].value, 25.0f);
  EXPECT_EQ(calls[1].value, 460.0f);
  EXPECT_EQ(p->paramValues[0], 25.0f);
  EXPECT_EQ(p->paramValues[1], 460.0f);
  EXPECT_TRUE(p->synced);
  EXPECT_FALSE(p->stateLoaded);
}

// A stream that reports 4 GiB is refused after reading one byte past the
// blob, never the rest.
TEST_F(StateTest, AHugeStreamIsRefusedWithoutReadingIt) {
  const std::vector<uint8_t> before = handoffBytes();
  HugeStream huge;
  EXPECT_EQ(C().setState(component(), huge.stream()), Steinberg_kResultFalse);
  EXPECT_EQ(huge.bytesRequested, static_cast<int64_t>(stateBlobSize + 1));
  EXPECT_EQ(handoffBytes(), before);
}

// stateRead on its own: the whole of a stream that fits the buffer; of a
// longer one only `capacity` bytes, with the length it reports; nothing read
// from an empty one; a short read fails.
TEST(StateRead, ReadsAtMostTheBuffer) {
  uint8_t buffer[5];
  memset(buffer, 0xEE, sizeof buffer);
  Steinberg_int64 length = -1;
  kvhost::MemoryStream s(std::vector<uint8_t>{1, 2, 3});
  ASSERT_EQ(stateRead(s.stream(), buffer, 4, &length), 0);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(memcmp(buffer, "\1\2\3\xEE", 4), 0);

  kvhost::MemoryStream longer(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7});
  memset(buffer, 0xEE, sizeof buffer);
  ASSERT_EQ(stateRead(longer.stream(), buffer, 4, &length), 0);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(memcmp(buffer, "\1\2\3\4\xEE", 5), 0);
  EXPECT_EQ(longer.readCalls, 1);

  kvhost::MemoryStream empty;
  ASSERT_EQ(stateRead(empty.stream(), buffer, 4, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(empty.readCalls, 0);

  kvhost::MemoryStream shortRead(std::vector<uint8_t>(100, 7));
  shortRead.faults.readLimit = 3;
  EXPECT_EQ(stateRead(shortRead.stream(), buffer, 4, &length), -1);
}

}  // namespace
