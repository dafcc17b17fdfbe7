// The state calls on other threads while the audio thread processes with
// parameter changes. Meant for ThreadSanitizer as much as for the checks.
#include <atomic>
#include <chrono>
#include <thread>

#include "processor_fixture.h"

namespace {

using ConcurrencyTest = ProcessorTest;

std::vector<uint8_t> blobOf(float volume, float tune) {
  std::vector<uint8_t> b(8);
  memcpy(b.data(), &volume, 4);
  memcpy(b.data() + 4, &tune, 4);
  return b;
}

TEST_F(ConcurrencyTest, StateCallsDuringProcessingKeepTheHandOffConsistent) {
  bringUp();
  // Each side keeps going until the other has done its share, so that they
  // overlap for most of the run.
  const int kBlocks = 500, kCalls = 2000;
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, loaded{0}, saved{0};

  std::thread audio([&] {
    for (int i = 0; !stop.load() || i < kBlocks; ++i) {
      Block b(64);
      b.in.add(paramIdVolume, {{0, (i % 11) / 10.0}, {40, (i % 7) / 6.0}});
      if (i % 3 == 0) b.in.add(paramIdMasterTune, {{i % 2 ? 0 : 20, (i % 5) / 4.0}});
      b.events.events = {kvhost::noteOn(0, static_cast<Steinberg_int16>(60 + i % 12), 1.0f)};
      process(b);
      blocks.fetch_add(1);
    }
  });
  std::thread restorer([&] {
    for (int i = 0; i < kCalls || blocks.load() < kBlocks; ++i) {
      kvhost::MemoryStream s(blobOf(static_cast<float>(i % 101), 420.0f + static_cast<float>(i % 40)));
      if (C().setState(component(), s.stream()) != Steinberg_kResultOk) loaded.fetch_add(1000000);
      loaded.fetch_add(1);
    }
  });
  std::thread saver([&] {
    for (int i = 0; i < kCalls || blocks.load() < kBlocks; ++i) {
      kvhost::MemoryStream s;
      if (C().getState(component(), s.stream()) != Steinberg_kResultOk) saved.fetch_add(1000000);
      saved.fetch_add(1);
      float v[2];
      memcpy(v, s.bytes().data(), 8);
      EXPECT_TRUE(v[0] >= 0.0f && v[0] <= 100.0f);
      EXPECT_TRUE(v[1] >= 415.0f && v[1] <= 467.0f);
    }
  });
  restorer.join();
  saver.join();
  stop.store(true);
  audio.join();
  EXPECT_GE(loaded.load(), kCalls);
  EXPECT_LT(loaded.load(), 1000000) << "a setState was refused";
  EXPECT_GE(saved.load(), kCalls);
  EXPECT_LT(saved.load(), 1000000) << "a getState was refused";

  // One quiet block with the flag free: everything agrees afterwards.
  Block quiet(64);
  process(quiet);
  EXPECT_EQ(p->syncLock, 0);
  EXPECT_TRUE(p->synced);
  EXPECT_FALSE(p->stateLoaded);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bitsOf(p->paramValues[i]), bitsOf(p->paramValuesSync[i]));
    EXPECT_EQ(bitsOf(p->engine.params[i]), bitsOf(p->paramValues[i]));
  }

  // A last setState wins over everything before it.
  kvhost::MemoryStream last(blobOf(77.0f, 444.0f));
  ASSERT_EQ(C().setState(component(), last.stream()), Steinberg_kResultOk);
  process(quiet);
  EXPECT_EQ(p->engine.params[0], 77.0f);
  EXPECT_EQ(p->engine.params[1], 444.0f);
}

// A state call waits (yielding) while the audio thread holds the flag, and
// goes through once it is released.
TEST_F(ConcurrencyTest, StateCallsWaitForTheFlag) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  __atomic_store_n(&p->syncLock, 1, __ATOMIC_SEQ_CST);  // as if processParams held it
  std::atomic<bool> done{false};
  kvhost::MemoryStream s;
  std::thread saver([&] {
    EXPECT_EQ(C().getState(component(), s.stream()), Steinberg_kResultOk);
    done.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  __atomic_store_n(&p->syncLock, 0, __ATOMIC_SEQ_CST);
  saver.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(s.bytes().size(), stateBlobSize);
}

// Processing from a thread other than the one that activated.
TEST_F(ConcurrencyTest, ProcessOnAnotherThreadThanActivation) {
  bringUp();
  std::thread audio([&] {
    Block b(128);
    b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
    process(b);
    EXPECT_TRUE(b.allEqual(0, KV_ENGINE_DOUBLE_MARK));
  });
  audio.join();
}

}  // namespace
