#include "descriptor/parameters.h"
#include "tests/windows/performance.h"

#include <string.h>

#include <vector>

#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "tests/support/fnv1a.h"
#include "tests/support/state_cases.h"

namespace kvwin {

namespace {

struct Change {
  Steinberg_Vst_ParamID id;
  std::vector<kvhost::ParamPoint> points;
};

using Digest = Fnv1a64;

// Drives one processor through its interfaces and digests what it returns.
class Player {
 public:
  explicit Player(Steinberg_IPluginFactory3* factory) {
    Steinberg_PClassInfo info;
    if (factory->lpVtbl->getClassInfo(factory, 0, &info) != Steinberg_kResultOk) {
      fail("getClassInfo(0)");
      return;
    }
    void* obj = nullptr;
    if (factory->lpVtbl->createInstance(factory, info.cid, Steinberg_Vst_IComponent_iid, &obj) != Steinberg_kResultOk ||
        obj == nullptr) {
      fail("createInstance(processor, IComponent)");
      return;
    }
    component_ = static_cast<Steinberg_Vst_IComponent*>(obj);
    obj = nullptr;
    if (component_->lpVtbl->queryInterface(component_, Steinberg_Vst_IAudioProcessor_iid, &obj) != Steinberg_kResultOk ||
        obj == nullptr) {
      fail("queryInterface(IAudioProcessor)");
      return;
    }
    processor_ = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
    check(component_->lpVtbl->initialize(component_, &context_), "initialize");
  }

  ~Player() {
    if (processor_ != nullptr) processor_->lpVtbl->release(processor_);
    if (component_ != nullptr) {
      component_->lpVtbl->setActive(component_, 0);
      component_->lpVtbl->terminate(component_);
      component_->lpVtbl->release(component_);
    }
  }

  bool ok() const { return result.failure.empty(); }

  // setupProcessing at rate, both buses on, setActive(true).
  void activate(double rate) {
    if (!ok()) return;
    Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, 1024,
                                        rate};
    check(processor_->lpVtbl->setupProcessing(processor_, &setup), "setupProcessing");
    check(component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
          "activateBus(audio)");
    check(component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
          "activateBus(event)");
    check(component_->lpVtbl->setActive(component_, 1), "setActive(true)");
  }

  void deactivate() {
    if (ok()) check(component_->lpVtbl->setActive(component_, 0), "setActive(false)");
  }

  // One process call of numSamples with these events and input changes.
  void block(Steinberg_int32 numSamples, const std::vector<Steinberg_Vst_Event>& events = {},
             const std::vector<Change>& changes = {}) {
    if (!ok()) return;
    kvhost::ProcessBlock b(numSamples);
    b.addOutput(1);
    for (const Change& c : changes) b.in.add(c.id, c.points);
    b.events.events = events;
    check(b.process(processor_), "process");

    const float* out = b.outputChannel(0, 0);
    for (Steinberg_int32 i = 0; i < numSamples; ++i) {
      const float y = out[i];
      digest_.addValue(y);
      if (y > 1e-3f || y < -1e-3f) ++result.audible;
    }
    result.samples += static_cast<uint64_t>(numSamples);
    for (size_t q = 0; q < b.out.size(); ++q) {
      kvhost::ParamValueQueue& queue = b.out.at(q);
      digest_.addValue(queue.id());
      for (const kvhost::ParamPoint& p : queue.points) {
        digest_.addValue(p.sampleOffset);
        digest_.addValue(p.value);
        if (queue.id() == paramIdLevel) ++result.levelPoints;
      }
    }
  }

  // n blocks of numSamples with nothing new.
  void blocks(int n, Steinberg_int32 numSamples) {
    for (int i = 0; i < n; ++i) block(numSamples);
  }

  // getState; the saved Volume and Master tune go into the digest (the
  // values this performance plays: an input saved besides them leaves the
  // digest as it is), and the blob is returned.
  std::vector<uint8_t> saveState() {
    kvhost::MemoryStream stream;
    if (ok()) check(component_->lpVtbl->getState(component_, stream.stream()), "getState");
    const std::vector<uint8_t>& bytes = stream.bytes();
    for (Steinberg_Vst_ParamID id : {paramIdVolume, paramIdMasterTune}) {
      const size_t at = 4 * static_cast<size_t>(statePlaceOfId(id));
      if (bytes.size() >= at + 4) digest_.add(bytes.data() + at, 4);
    }
    return bytes;
  }

  void loadState(const std::vector<uint8_t>& bytes) {
    kvhost::MemoryStream stream(bytes);
    if (ok()) check(component_->lpVtbl->setState(component_, stream.stream()), "setState");
  }

  // Closes the current section of the digest.
  void endSection() {
    result.sections.push_back(digest_.value());
    digest_ = Digest();
  }

  PerformanceDigest result;

 private:
  void fail(const char* what) {
    if (result.failure.empty()) result.failure = what;
  }
  void check(Steinberg_tresult r, const char* what) {
    if (r != Steinberg_kResultOk) fail(what);
  }

  Steinberg_FUnknown context_ = {nullptr};  // stored by initialize, never called
  Steinberg_Vst_IComponent* component_ = nullptr;
  Steinberg_Vst_IAudioProcessor* processor_ = nullptr;
  Digest digest_;
};

using kvhost::noteOff;
using kvhost::noteOn;

}  // namespace

const char* const kPerformanceSections[] = {
    "first note", "volume changes", "notes on channels and pitches", "master tune", "state round trip", "re-activation at 48 kHz",
};
const size_t kPerformanceSectionCount = sizeof kPerformanceSections / sizeof kPerformanceSections[0];

PerformanceDigest playPerformance(Steinberg_IPluginFactory3* factory) {
  Player p(factory);
  p.activate(44100.0);

  // Silence, then A4 from a note-on late in a block (it still starts at the
  // block start), with the volume at its default.
  p.blocks(3, 128);
  p.block(256, {noteOn(0, 69, 0.8f, 17)});
  p.blocks(30, 256);
  p.endSection();

  // Volume at the block start, at 0 and later in one queue, only later, and
  // with points outside the range; blocks of 1, 7 and 0 samples among them.
  p.block(64, {}, {{paramIdVolume, {{0, 0.9}}}});
  p.block(333, {}, {{paramIdVolume, {{0, 0.2}, {100, 0.7}}}});
  p.block(512);
  p.block(1, {}, {{paramIdVolume, {{0, 0.35}}}});
  p.block(7, {}, {{paramIdVolume, {{3, 0.6}}}});
  p.block(0);
  p.block(1024);
  p.block(512, {}, {{paramIdVolume, {{0, 1.5}}}});
  p.blocks(3, 512);
  p.block(256, {}, {{paramIdVolume, {{0, 0.0}}}});
  p.blocks(3, 256);
  p.block(256, {}, {Change{paramIdVolume, {{0, -0.25}}}, Change{paramIdModWheel, {{0, 0.7}}}});
  p.block(256, {}, {{paramIdVolume, {{0, 0.5}}}});
  p.blocks(8, 256);
  p.endSection();

  // Notes on other channels and across the pitch range; note-off of a note
  // not held, note-on and note-off in one block, then the release of the
  // meter after the held note ends.
  p.block(480, {noteOn(3, 60, 1.0f)});
  p.block(480, {noteOn(15, 108, 0.5f, 479)});
  p.block(480, {noteOn(9, 21, 0.003f)});
  p.block(480, {noteOff(9, 50, 0.0f)});
  p.block(200, {noteOn(1, 127, 0.6f)});
  p.block(480, {noteOn(4, 0, 1.0f)});
  p.block(480, {noteOn(2, 64, 1.0f, 10), noteOff(2, 64, 1.0f, 400)});
  p.blocks(2, 480);
  p.block(480, {noteOn(0, 57, 0.7f)});
  p.blocks(4, 480);
  p.block(480, {noteOff(0, 57, 0.4f)});
  p.blocks(40, 512);
  p.endSection();

  // Master tune across and beyond its range (the exponential mapping), a
  // queue with points at 0 and later, while a note plays.
  p.block(256, {noteOn(0, 69, 1.0f)});
  const double tunes[] = {0.0, 1.0, 0.25, 0.731, 1.5, -0.2, 0.5, 0.123456789};
  for (double t : tunes) {
    p.block(512, {}, {{paramIdMasterTune, {{0, t}}}});
    p.blocks(3, 512);
  }
  p.block(512, {}, {{paramIdMasterTune, {{0, 0.9}, {300, 0.1}}}});
  p.blocks(4, 512);
  p.endSection();

  // A saved state, a loaded one (values inside and outside the ranges), then
  // the saved one back.
  const std::vector<uint8_t> saved = p.saveState();
  p.loadState(stateBlobOf(75.0f, 452.0f));
  p.blocks(6, 512);
  p.saveState();
  p.loadState(stateBlobOf(150.0f, 400.0f));
  p.blocks(6, 512);
  p.loadState(saved);
  p.blocks(6, 512);
  p.endSection();

  // Re-activation at another rate rebuilds the test sample; a block of 0
  // samples reports a pending Level change at offset -1.
  p.deactivate();
  p.activate(48000.0);
  p.block(480, {noteOn(2, 72, 0.9f)});
  p.blocks(20, 480);
  p.block(0);
  p.blocks(20, 480);
  p.block(480, {noteOff(2, 72, 0.0f)});
  p.blocks(10, 480);
  p.endSection();

  return p.result;
}

}  // namespace kvwin
