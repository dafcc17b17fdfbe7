// A processor created by the plug-in's own factory, on the real engine of the
// flavour this program is linked with.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "descriptor/descriptor.h"
#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "abi/vst3.h"

extern "C" Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void);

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
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->terminate(component);
    processor->lpVtbl->release(processor);
    EXPECT_EQ(component->lpVtbl->release(component), 0u);
  }
  RealProcessor(const RealProcessor&) = delete;

  // initialize, setupProcessing, both buses, setActive(true).
  void bringUp(double rate, Steinberg_int32 maxBlock = 512) {
    ASSERT_EQ(component->lpVtbl->initialize(component, &context), Steinberg_kResultOk);
    Steinberg_Vst_ProcessSetup s = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, maxBlock, rate};
    ASSERT_EQ(processor->lpVtbl->setupProcessing(processor, &s), Steinberg_kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
              Steinberg_kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
              Steinberg_kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), Steinberg_kResultOk);
  }

  Steinberg_Vst_IComponent* component = nullptr;
  Steinberg_Vst_IAudioProcessor* processor = nullptr;
  Steinberg_FUnknown context = {nullptr};
};

// One mono block with its host objects.
struct HostBlock {
  explicit HostBlock(Steinberg_int32 n) : samples(n > 0 ? static_cast<size_t>(n) : 0, 9.0f) {
    channel = samples.data();
    memset(&bus, 0, sizeof bus);
    bus.numChannels = 1;
    bus.channelBuffers32 = &channel;
    memset(&data, 0, sizeof data);
    data.numSamples = n;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = in.changes();
    data.outputParameterChanges = out.changes();
    data.inputEvents = events.list();
  }
  HostBlock(const HostBlock&) = delete;
  Steinberg_tresult process(RealProcessor& p) { return p.processor->lpVtbl->process(p.processor, &data); }

  std::vector<float> samples;
  float* channel;
  Steinberg_Vst_AudioBusBuffers bus;
  kvhost::ParameterChanges in, out;
  kvhost::EventList events;
  Steinberg_Vst_ProcessData data;
};
