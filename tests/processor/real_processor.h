// A processor created by the plug-in's own factory, on the real engine of the
// flavour this program is linked with.
#pragma once

#include <gtest/gtest.h>

#include "descriptor/descriptor.h"
#include "host/process_block.h"
#include "abi/vst3.h"

extern "C" Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void);

// Holds two references to one plug-in object, one through each interface. Construction leaves it
// uninitialized, so a test calls bringUp before it processes blocks.
struct RealProcessor {
  RealProcessor() {
    Steinberg_IPluginFactory3* f = GetPluginFactory();
    void* obj = nullptr;
    EXPECT_EQ(f->lpVtbl->createInstance(f, dataPluginCID, Steinberg_Vst_IComponent_iid, &obj), Steinberg_kResultOk);
    component = static_cast<Steinberg_Vst_IComponent*>(obj);
    EXPECT_EQ(component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid, &obj), Steinberg_kResultOk);
    processor = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
  }
  ~RealProcessor() {
    // Deactivation and terminate come first, while both interface pointers are still held.
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->terminate(component);
    processor->lpVtbl->release(processor);
    // release returns the count that is left. With the processor reference already given back, 0
    // shows that nothing else, such as a test, still holds the object.
    EXPECT_EQ(component->lpVtbl->release(component), 0u);
  }
  // A copy would give back the same two references a second time.
  RealProcessor(const RealProcessor&) = delete;

  // initialize, setupProcessing, both buses, setActive(true).
  void bringUp(double rate, Steinberg_int32 maxBlock = 512) {
    // A failing ASSERT leaves bringUp only, and the calling test runs on. The order matters:
    // initialize first, setActive last, once rate, block size and buses are known.
    ASSERT_EQ(component->lpVtbl->initialize(component, &context), Steinberg_kResultOk);
    Steinberg_Vst_ProcessSetup s = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, maxBlock,
                                    rate};
    ASSERT_EQ(processor->lpVtbl->setupProcessing(processor, &s), Steinberg_kResultOk);
    ASSERT_EQ(
        component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
        Steinberg_kResultOk);
    ASSERT_EQ(
        component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
        Steinberg_kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), Steinberg_kResultOk);
  }

  Steinberg_Vst_IComponent* component = nullptr;
  Steinberg_Vst_IAudioProcessor* processor = nullptr;
  // Only its address is handed to initialize. The vtable pointer is null, so no method can be
  // called through it.
  Steinberg_FUnknown context = {nullptr};
};

// One block with its host objects: an output bus of one channel (or
// several) filled with 9.0.
struct HostBlock : kvhost::ProcessBlock {
  explicit HostBlock(Steinberg_int32 n, Steinberg_int32 channels = 1) : ProcessBlock(n) { addOutput(channels, 9.0f); }
  Steinberg_tresult process(RealProcessor& p) { return ProcessBlock::process(p.processor); }
};
