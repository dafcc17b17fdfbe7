#include "session.h"

#include <gtest/gtest.h>
#include <string.h>

#include "descriptor/parameters.h"
#include "host/component_handler.h"
#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "loaded_module.h"
#include "support/parameter_facts.h"

namespace kve2e {

namespace {

// 60 blocks of 256 samples make 15360 samples, 0.32 s at 48 kHz. The tests use the same sizes as
// literals, so a change here must be made there too.
constexpr int kBlockSize = 256;
constexpr int kBlocks = 60;
constexpr double kSampleRate = 48000.0;

// The host context: the plug-in only stores it.
Steinberg_FUnknown hostContext = {nullptr};

// An interface pointer points at an object whose first field is its vtable pointer, so one
// dereference reaches the table. Nothing checks Vtbl: it must match the interface the pointer was
// obtained for.
template <typename Vtbl>
const Vtbl* vtblOf(void* object) {
  return *static_cast<const Vtbl* const*>(object);
}

// What the host sends in each block of the script.
void scriptBlock(int block, kvhost::EventList& events, kvhost::ParameterChanges& changes) {
  switch (block) {
    case 0: events.events.push_back(kvhost::noteOn(0, 69, 0.8f, 0)); break;
    case 8: changes.add(paramIdVolume, {{0, 0.8}}); break;
    case 14:
      changes.add(paramIdMasterTune, {{0, 0.25}, {128, 0.75}});  // the last point goes in after rendering
      changes.add(paramIdPitchBend, {{0, 0.9}});                 // pseudo-parameter: ignored by the processor
      break;
    case 20: events.events.push_back(kvhost::noteOff(0, 69, 0.0f, 40)); break;
    case 24: events.events.push_back(kvhost::noteOn(9, 81, 0.3f, 17)); break;
    case 30:
      // The last Volume change of the script; the tests expect it in the final state as 30.0 and
      // in the controller as 0.3.
      changes.add(paramIdVolume, {{0, 0.3}});
      events.events.push_back(kvhost::noteOn(3, 57, 1.0f, 200));
      break;
    // Ends the last held note at the start of block 45; the tests require exact zeros from block
    // 46 on, sample 11776.
    case 45: events.events.push_back(kvhost::noteOff(3, 57, 0.0f, 0)); break;
    default: break;
  }
}

}  // namespace

SessionRecord runSession(const std::string& path) {
  // Checks here are EXPECT, not ASSERT: a fatal gtest assertion returns without a value, which a
  // function returning a record cannot do.
  SessionRecord record;
  LoadedModule module(path);
  EXPECT_EQ(module.error(), "") << path;
  if (!module.error().empty()) return record;
  Steinberg_IPluginFactory3* factory = module.factory();

  // Creation: the processor as IComponent, the controller as IEditController.
  Steinberg_PClassInfo info[2];
  EXPECT_EQ(factory->lpVtbl->countClasses(factory), 2);
  EXPECT_EQ(factory->lpVtbl->getClassInfo(factory, 0, &info[0]), Steinberg_kResultOk);
  EXPECT_EQ(factory->lpVtbl->getClassInfo(factory, 1, &info[1]), Steinberg_kResultOk);
  void* component = nullptr;
  void* controller = nullptr;
  EXPECT_EQ(factory->lpVtbl->createInstance(factory, info[0].cid, Steinberg_Vst_IComponent_iid, &component), Steinberg_kResultOk);
  EXPECT_EQ(factory->lpVtbl->createInstance(factory, info[1].cid, Steinberg_Vst_IEditController_iid, &controller),
            Steinberg_kResultOk);
  if (component == nullptr || controller == nullptr) return record;
  const auto* comp = vtblOf<Steinberg_Vst_IComponentVtbl>(component);
  const auto* ec = vtblOf<Steinberg_Vst_IEditControllerVtbl>(controller);

  EXPECT_EQ(comp->initialize(component, &hostContext), Steinberg_kResultOk);
  EXPECT_EQ(ec->initialize(controller, &hostContext), Steinberg_kResultOk);
  // Must outlive the controller's use of it; its reference count is checked after the controller's
  // release.
  kvhost::ComponentHandler handler;
  EXPECT_EQ(ec->setComponentHandler(controller, handler.handler()), Steinberg_kResultOk);

  // The processor's state goes to the controller.
  {
    kvhost::MemoryStream stream;
    EXPECT_EQ(comp->getState(component, stream.stream()), Steinberg_kResultOk);
    record.initialState = stream.bytes();
    EXPECT_EQ(record.initialState, defaultStateBlob());
    EXPECT_EQ(ec->setComponentState(controller, stream.stream()), Steinberg_kResultOk);
    EXPECT_EQ(ec->getParamNormalized(controller, paramIdVolume), parameterDefaultNormalizedOf(paramIdVolume));
  }

  // A second interface of the same component, so a successful query adds a reference that must be
  // released separately.
  void* processor = nullptr;
  EXPECT_EQ(comp->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid, &processor), Steinberg_kResultOk);
  if (processor == nullptr) return record;
  const auto* ap = vtblOf<Steinberg_Vst_IAudioProcessorVtbl>(processor);

  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32,
                                      kBlockSize, kSampleRate};
  EXPECT_EQ(ap->setupProcessing(processor, &setup), Steinberg_kResultOk);
  EXPECT_EQ(comp->activateBus(component, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
            Steinberg_kResultOk);
  EXPECT_EQ(comp->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
            Steinberg_kResultOk);
  EXPECT_EQ(comp->setActive(component, 1), Steinberg_kResultOk);
  ap->setProcessing(processor, 1);  // hosts call it; its result carries nothing here

  for (int block = 0; block < kBlocks; ++block) {
    // Built anew for each block, so events and parameter changes from one block cannot leak into
    // the next.
    kvhost::ProcessBlock b(kBlockSize);
    b.addOutput(1, 12345.0f);  // anything not written shows up
    scriptBlock(block, b.events, b.in);
    EXPECT_EQ(ap->process(processor, &b.data), Steinberg_kResultOk) << "block " << block;
    const float* channel = b.outputChannel(0, 0);
    record.audio.insert(record.audio.end(), channel, channel + kBlockSize);
    for (size_t q = 0; q < b.out.size(); ++q) {
      kvhost::ParamValueQueue& queue = b.out.at(q);
      EXPECT_EQ(queue.id(), paramIdLevel) << "block " << block;
      // Offsets count from the start of their block: block 2, offset 255 is sample 767 of the
      // session.
      for (const kvhost::ParamPoint& p : queue.points) record.levels.push_back({block, p.sampleOffset, p.value});
    }
  }

  // Save, restore, save again: the same bytes; and the controller follows.
  {
    kvhost::MemoryStream saved;
    EXPECT_EQ(comp->getState(component, saved.stream()), Steinberg_kResultOk);
    record.finalState = saved.bytes();
    // A separate stream over the saved bytes, so restoring starts from its own beginning whatever
    // position saving left behind.
    kvhost::MemoryStream restore(record.finalState);
    EXPECT_EQ(comp->setState(component, restore.stream()), Steinberg_kResultOk);
    kvhost::MemoryStream again;
    EXPECT_EQ(comp->getState(component, again.stream()), Steinberg_kResultOk);
    EXPECT_EQ(again.bytes(), record.finalState);
    kvhost::MemoryStream toController(record.finalState);
    EXPECT_EQ(ec->setComponentState(controller, toController.stream()), Steinberg_kResultOk);
  }
  // Set after setComponentState, so that loading the state cannot overwrite it before the values
  // are read.
  ec->setParamNormalized(controller, paramIdPitchBend, 0.9);  // the host mirrors what it sent the processor
  for (const Steinberg_Vst_ParameterInfo& p : parameterInfo) {
    record.controllerValues.push_back(ec->getParamNormalized(controller, p.id));
  }

  ap->setProcessing(processor, 0);
  EXPECT_EQ(comp->setActive(component, 0), Steinberg_kResultOk);
  // One reference remains, the one from createInstance; releasing the component below brings the
  // count to 0.
  EXPECT_EQ(ap->release(processor), 1u);
  EXPECT_EQ(comp->terminate(component), Steinberg_kResultOk);
  EXPECT_EQ(ec->terminate(controller), Steinberg_kResultOk);
  EXPECT_EQ(comp->release(component), 0u);
  EXPECT_EQ(ec->release(controller), 0u);
  EXPECT_EQ(handler.refs.outstanding(), 0);  // the last release gave the handler back
  EXPECT_FALSE(module.exit());               // the module's last exit reports false by its contract
  return record;
}

}  // namespace kve2e
