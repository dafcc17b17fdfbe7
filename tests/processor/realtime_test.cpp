// process is real-time safe: not one heap call during many blocks of every
// kind. This program replaces malloc, calloc, realloc and free with counting
// wrappers around the C library's own, counting only on a thread that has
// armed them, so gtest and the host objects (prepared beforehand) stay out of
// the count. Not built under sanitizers, which bring their own allocator.
#include <math.h>
#include <stddef.h>

#include "real_processor.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
thread_local bool armed = false;
thread_local long heapCalls = 0;
inline void countCall() {
  if (armed) ++heapCalls;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  countCall();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  countCall();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  countCall();
  return __libc_realloc(p, n);
}
void free(void* p) {
  countCall();
  __libc_free(p);
}
}

namespace {

// Host objects for one block, built before counting starts; the Level queue
// exists already and has room for its points, so that recording the
// plug-in's report allocates nothing on the host side either.
struct PreparedBlock : HostBlock {
  explicit PreparedBlock(Steinberg_int32 n) : HostBlock(n) { out.add(paramIdLevel, {}).points.reserve(256); }
};

TEST(RealTime, ProcessMakesNoHeapCall) {
  // The counter itself works.
  armed = true;
  void* probe = malloc(16);
  free(probe);
  armed = false;
  ASSERT_EQ(heapCalls, 2);
  heapCalls = 0;

  RealProcessor plugin;
  plugin.bringUp(48000.0);
  // ... and sees the plug-in's own calls: activation allocates the sample.
  armed = true;
  plugin.component->lpVtbl->setActive(plugin.component, 1);
  armed = false;
  ASSERT_EQ(heapCalls, 2);  // the old block freed, the new one allocated
  heapCalls = 0;
  std::vector<PreparedBlock*> blocks;
  const Steinberg_int32 sizes[] = {64, 1, 512, 0, 33, -8, 4096, 128};
  for (int i = 0; i < 64; ++i) {
    PreparedBlock* b = new PreparedBlock(sizes[i % 8]);
    switch (i % 8) {
      case 0: b->events.events = {kvhost::noteOn(0, 60, 1.0f)}; break;
      case 1: b->in.add(paramIdVolume, {{0, 0.3}, {0, 0.4}}); break;
      case 2: b->in.add(paramIdMasterTune, {{0, 0.1}, {300, 0.9}}); break;  // exp in both passes
      case 3:
        b->data.outputs = nullptr;
        b->data.numOutputs = 0;
        b->in.add(paramIdVolume, {{0, 0.8}});
        break;
      case 4:
        b->in.add(paramIdVolume, {{0, NAN}});
        b->events.events = {kvhost::noteOff(0, 60, 0.0f), kvhost::noteOn(0, 72, 0.5f)};
        break;
      case 5: b->in.add(paramIdLevel, {{0, 0.5}}); break;
      case 6:
        b->events.events = {kvhost::noteOn(3, 64, 1.0f)};
        b->data.outputParameterChanges = nullptr;
        break;
      case 7: b->in.add(paramIdMasterTune, {{0, 0.0}}); break;
    }
    blocks.push_back(b);
  }

  for (int pass = 0; pass < 2; ++pass) {  // active, then inactive
    armed = true;
    for (int repeat = 0; repeat < 20; ++repeat)
      for (PreparedBlock* b : blocks) b->process(plugin);
    armed = false;
    EXPECT_EQ(heapCalls, 0) << (pass == 0 ? "active" : "inactive");
    heapCalls = 0;
    ASSERT_EQ(plugin.component->lpVtbl->setActive(plugin.component, 0), Steinberg_kResultOk);
  }
  for (PreparedBlock* b : blocks) delete b;
}

}  // namespace
