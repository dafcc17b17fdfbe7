// Stress: 64 processors in one process, each processed on its own thread at
// its own sample rate and block size, while further threads save and restore
// their states. Meant for the tsan preset (a data race is a report there),
// and a plain correctness check in the others.
//
// Every instance first takes a state of its own (Volume and Master tune) and
// then plays a sequence of notes; the state threads keep saving that state
// (it must read back unchanged) and loading the very same values again. So
// whatever the interleaving, each instance must give exactly the output, bit
// for bit, and the Level reports that it gives when processed alone.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "descriptor/descriptor.h"
#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "tests/support/state_cases.h"
#include "abi/vst3.h"

extern "C" Steinberg_IPluginFactory3* GetPluginFactory(void);

namespace {

constexpr int kInstances = 64;
constexpr int kStateThreads = 4;
constexpr size_t kSamplesPerInstance = 16384;

// What one instance is given: its rate, block size, state and note sequence.
struct Plan {
  double sampleRate;
  Steinberg_int32 blockSize;
  float volume;  // %, plain
  float tune;    // Hz, plain
  int index;
};

Plan planOf(int i) {
  static const double rates[] = {8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0};
  return Plan{rates[i % 8], 1 + (i * 37) % 509, 20.0f + static_cast<float>(i), 420.0f + 0.5f * static_cast<float>(i), i};
}

std::vector<uint8_t> blobOf(const Plan& p) { return stateBlobOf(p.volume, p.tune); }

struct Result {
  std::vector<float> audio;
  std::vector<kvhost::ParamPoint> levels;
};

class Instance {
 public:
  explicit Instance(const Plan& plan) : plan_(plan) {
    Steinberg_IPluginFactory3* f = GetPluginFactory();
    void* obj = nullptr;
    EXPECT_EQ(f->lpVtbl->createInstance(f, reinterpret_cast<Steinberg_FIDString>(dataPluginCID),
                                        reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IComponent_iid), &obj),
              Steinberg_kResultOk);
    component_ = static_cast<Steinberg_Vst_IComponent*>(obj);
    EXPECT_EQ(component_->lpVtbl->queryInterface(component_, Steinberg_Vst_IAudioProcessor_iid, &obj), Steinberg_kResultOk);
    processor_ = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
    EXPECT_EQ(component_->lpVtbl->initialize(component_, reinterpret_cast<Steinberg_FUnknown*>(this)), Steinberg_kResultOk);
    Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32,
                                        plan.blockSize, plan.sampleRate};
    EXPECT_EQ(processor_->lpVtbl->setupProcessing(processor_, &setup), Steinberg_kResultOk);
    EXPECT_EQ(
        component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
        Steinberg_kResultOk);
    EXPECT_EQ(
        component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
        Steinberg_kResultOk);
    EXPECT_EQ(component_->lpVtbl->setActive(component_, 1), Steinberg_kResultOk);
    EXPECT_TRUE(setState()) << "instance " << plan.index;
    // A block of no samples takes the state into the engine before any state
    // thread can hold the hand-off flag (which would delay it by a pass).
    kvhost::ProcessBlock empty(0);
    EXPECT_EQ(empty.process(processor_), Steinberg_kResultOk);
  }
  ~Instance() {
    component_->lpVtbl->setActive(component_, 0);
    component_->lpVtbl->terminate(component_);
    processor_->lpVtbl->release(processor_);
    component_->lpVtbl->release(component_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Loads the instance's own state again. [state thread]
  bool setState() {
    kvhost::MemoryStream s(blobOf(plan_));
    return component_->lpVtbl->setState(component_, s.stream()) == Steinberg_kResultOk;
  }

  // Saves the state; true when it is the instance's own. [state thread]
  bool stateIsOwn() {
    kvhost::MemoryStream s;
    if (component_->lpVtbl->getState(component_, s.stream()) != Steinberg_kResultOk) return false;
    return s.bytes() == blobOf(plan_);
  }

  // Plays the note sequence block by block. [processing thread]
  void render() {
    result_.audio.assign(kSamplesPerInstance, 0.0f);
    Steinberg_int32 note = -1;
    for (size_t done = 0, block = 0; done < kSamplesPerInstance; ++block) {
      const size_t n = std::min(static_cast<size_t>(plan_.blockSize), kSamplesPerInstance - done);
      kvhost::ProcessBlock b(static_cast<Steinberg_int32>(n));
      b.addOutput(1).channelBuffers32[0] = result_.audio.data() + done;  // rendered in place
      if (block % 7 == 0) {
        note = 48 + static_cast<Steinberg_int32>((static_cast<size_t>(plan_.index) + block) % 36);
        b.events.events.push_back(kvhost::noteOn(0, static_cast<Steinberg_int16>(note), 0.8f));
      } else if (block % 11 == 5 && note >= 0) {
        b.events.events.push_back(kvhost::noteOff(0, static_cast<Steinberg_int16>(note), 0.0f));
      }
      EXPECT_EQ(b.process(processor_), Steinberg_kResultOk);
      if (kvhost::ParamValueQueue* q = b.out.find(paramIdLevel)) {
        for (const kvhost::ParamPoint& p : q->points) result_.levels.push_back(p);
      }
      done += n;
    }
  }

  const Result& result() const { return result_; }

 private:
  Plan plan_;
  Steinberg_Vst_IComponent* component_ = nullptr;
  Steinberg_Vst_IAudioProcessor* processor_ = nullptr;
  Result result_;
};

bool sameBits(const Result& a, const Result& b) {
  if (a.audio.size() != b.audio.size() || a.levels.size() != b.levels.size()) return false;
  if (memcmp(a.audio.data(), b.audio.data(), a.audio.size() * sizeof(float)) != 0) return false;
  for (size_t i = 0; i < a.levels.size(); ++i) {
    if (a.levels[i].sampleOffset != b.levels[i].sampleOffset) return false;
    if (memcmp(&a.levels[i].value, &b.levels[i].value, sizeof(double)) != 0) return false;
  }
  return true;
}

TEST(Stress, SixtyFourInstancesOnTheirOwnThreadsWithStateCallsGiveTheirSoloOutput) {
  // Alone: each instance rendered by itself, one after the other.
  std::vector<Result> solo;
  for (int i = 0; i < kInstances; ++i) {
    Instance inst(planOf(i));
    inst.render();
    solo.push_back(inst.result());
  }

  // Together: one processing thread per instance, state threads throughout.
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < kInstances; ++i) instances.emplace_back(new Instance(planOf(i)));

  std::atomic<int> waiting{kInstances + kStateThreads};
  std::atomic<int> rendering{kInstances};
  std::atomic<long> stateCalls{0};
  std::atomic<int> stateFailures{0};
  auto startTogether = [&] {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) std::this_thread::yield();
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kStateThreads; ++t) {
    // Each state thread owns every kStateThreads-th instance: one getState
    // at a time per instance, as the processor requires.
    threads.emplace_back([&, t] {
      startTogether();
      while (rendering.load() > 0) {
        for (int i = t; i < kInstances; i += kStateThreads) {
          if (!instances[static_cast<size_t>(i)]->stateIsOwn()) stateFailures.fetch_add(1);
          if (!instances[static_cast<size_t>(i)]->setState()) stateFailures.fetch_add(1);
          stateCalls.fetch_add(2);
        }
      }
    });
  }
  for (int i = 0; i < kInstances; ++i) {
    threads.emplace_back([&, i] {
      startTogether();
      instances[static_cast<size_t>(i)]->render();
      rendering.fetch_sub(1);
    });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(stateFailures.load(), 0);
  EXPECT_GT(stateCalls.load(), 0);
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_TRUE(sameBits(instances[static_cast<size_t>(i)]->result(), solo[static_cast<size_t>(i)])) << "instance " << i;
    EXPECT_FALSE(solo[static_cast<size_t>(i)].levels.empty()) << "instance " << i << " reported no Level";
  }
}

}  // namespace
