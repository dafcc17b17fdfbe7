// Component state: the 8-byte blob, clamping, refusals, failing and lying
// streams, save and restore.
#include <math.h>

#include "processor_fixture.h"

namespace {

std::vector<uint8_t> blobOf(float volume, float tune) {
  std::vector<uint8_t> b(8);
  memcpy(b.data(), &volume, 4);
  memcpy(b.data() + 4, &tune, 4);
  return b;
}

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

TEST_F(StateTest, DefaultsAreTheKnownEightBytes) {
  EXPECT_EQ(saved(), (std::vector<uint8_t>{0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0xdc, 0x43}));
  EXPECT_FALSE(p->synced);  // getState clears it
  EXPECT_EQ(p->syncLock, 0);
}

TEST_F(StateTest, LoadedValuesAreClampedAndSavedRightAway) {
  const float tuneMax = static_cast<float>(466.1637615180899), tuneMin = static_cast<float>(415.304697579945);
  struct Case {
    float volume, tune, expectVolume, expectTune;
  } cases[] = {
      {200.0f, 1000.0f, 100.0f, tuneMax},
      {-5.0f, 0.0f, 0.0f, tuneMin},
      {INFINITY, -INFINITY, 100.0f, tuneMin},
      {-INFINITY, INFINITY, 0.0f, tuneMax},
      {12.5f, 450.0f, 12.5f, 450.0f},
      {-0.0f, 415.3047f, -0.0f, 415.3047f},  // inside the range as a double: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.tune);
    kvhost::MemoryStream s(blobOf(c.volume, c.tune));
    ASSERT_EQ(setState(s), Steinberg_kResultOk);
    EXPECT_EQ(bitsOf(p->paramValuesSync[0]), bitsOf(c.expectVolume));
    EXPECT_EQ(bitsOf(p->paramValuesSync[1]), bitsOf(c.expectTune));
    EXPECT_FALSE(p->synced);
    EXPECT_TRUE(p->stateLoaded);
    EXPECT_EQ(p->syncLock, 0);
    EXPECT_EQ(saved(), blobOf(c.expectVolume, c.expectTune));  // before any process
    EXPECT_TRUE(p->stateLoaded);                                 // getState leaves it
  }
}

TEST_F(StateTest, SaveAndRestoreBitForBit) {
  kvhost::MemoryStream first(blobOf(33.333332f, 441.7f));
  ASSERT_EQ(setState(first), Steinberg_kResultOk);
  std::vector<uint8_t> bytes = saved();
  C().terminate(component());
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  kvhost::MemoryStream again(bytes);
  ASSERT_EQ(setState(again), Steinberg_kResultOk);
  EXPECT_EQ(saved(), bytes);
}

TEST_F(StateTest, StreamPositionedLaterIsReadFromItsStart) {
  kvhost::MemoryStream s(blobOf(70.0f, 430.0f));
  s.setPosition(6);
  ASSERT_EQ(setState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->paramValuesSync[0], 70.0f);
  EXPECT_EQ(p->paramValuesSync[1], 430.0f);

  // The whole stream counts: 8 bytes after other data is not a state.
  std::vector<uint8_t> longer = {1, 2, 3, 4};
  std::vector<uint8_t> blob = blobOf(10.0f, 420.0f);
  longer.insert(longer.end(), blob.begin(), blob.end());
  kvhost::MemoryStream after(longer);
  after.setPosition(4);
  EXPECT_EQ(setState(after), Steinberg_kResultFalse);
}

// Every refusal returns kResultFalse and changes nothing.
TEST_F(StateTest, RefusedStatesChangeNothing) {
  using Faults = kvhost::MemoryStream::Faults;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    void (*fault)(Faults&);
  } cases[] = {
      {"empty", {}, [](Faults&) {}},
      {"7 bytes", std::vector<uint8_t>(7, 0), [](Faults&) {}},
      {"9 bytes", std::vector<uint8_t>(9, 0), [](Faults&) {}},
      {"NaN volume", blobOf(NAN, 440.0f), [](Faults&) {}},
      {"NaN tune", blobOf(50.0f, -NAN), [](Faults&) {}},
      {"seek to end fails", blobOf(60.0f, 430.0f), [](Faults& f) { f.seekEndFails = true; }},
      {"seek to start fails", blobOf(60.0f, 430.0f), [](Faults& f) { f.seekSetFails = true; }},
      {"tell fails", blobOf(60.0f, 430.0f), [](Faults& f) { f.tellFails = true; }},
      {"short read", blobOf(60.0f, 430.0f), [](Faults& f) { f.readLimit = 5; }},
      {"nothing read", blobOf(60.0f, 430.0f), [](Faults& f) { f.readLimit = 0; }},
      {"claims 16 bytes", blobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = 8; }},
      {"claims 8 of 4", {1, 2, 3, 4}, [](Faults& f) { f.tellLie = 4; }},
      {"claims a negative length", blobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = -100; }},
      {"claims an impossible length", blobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = INT64_MAX - 8; }},
      {"claims 2^31 bytes", blobOf(60.0f, 430.0f), [](Faults& f) { f.tellLie = (int64_t(1) << 31) - 8; }},
  };
  const std::vector<uint8_t> before = handoffBytes();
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
  kvhost::MemoryStream s(blobOf(20.0f, 450.0f));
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
    EXPECT_FALSE(p->synced);      // cleared all the same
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
  kvhost::MemoryStream s(blobOf(25.0f, 460.0f));
  ASSERT_EQ(setState(s), Steinberg_kResultOk);
  EXPECT_EQ(p->engine.params[0], 50.0f);  // not yet
  Block b(32);
  const uint32_t mark = p->engine.calls;
  process(b);
  std::vector<engineCall> calls = paramCallsSince(mark);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].value, 25.0f);
  EXPECT_EQ(calls[1].value, 460.0f);
  EXPECT_EQ(p->paramValues[0], 25.0f);
  EXPECT_EQ(p->paramValues[1], 460.0f);
  EXPECT_TRUE(p->synced);
  EXPECT_FALSE(p->stateLoaded);
}

// stateRead on its own: the buffer belongs to the caller; the empty stream
// gives no buffer; reads go in chunks of at most 2^31 - 1 bytes.
TEST(StateRead, ResultsAndOwnership) {
  kvhost::MemoryStream s(std::vector<uint8_t>{1, 2, 3});
  void* buffer = reinterpret_cast<void*>(0x1);
  Steinberg_int64 length = -1;
  ASSERT_EQ(stateRead(s.stream(), &buffer, &length), 0);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(memcmp(buffer, "\1\2\3", 3), 0);
  free(buffer);

  kvhost::MemoryStream empty;
  buffer = reinterpret_cast<void*>(0x1);
  ASSERT_EQ(stateRead(empty.stream(), &buffer, &length), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0);

  kvhost::MemoryStream shortRead(std::vector<uint8_t>(100, 7));
  shortRead.faults.readLimit = 99;
  EXPECT_EQ(stateRead(shortRead.stream(), &buffer, &length), -1);  // the block is freed (LeakSanitizer)
}

}  // namespace
