// A processor component built on the engine double, created by the shell's
// own pluginCreate and driven through its interface tables, with the
// host-side objects for process blocks.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "vst3/processor.h"

#include "support/bits.h"

// One process block: one output bus (mono, or several channels) filled with
// kUntouched, parameter changes in and out, an event list.
struct Block : kvhost::ProcessBlock {
  static constexpr float kUntouched = 9.0f;  // what the buffers hold before the call

  explicit Block(Steinberg_int32 numSamples, Steinberg_int32 numChannels = 1) : ProcessBlock(numSamples) {
    addOutput(numChannels, kUntouched);
  }

  bool allEqual(size_t channel, float v) const {
    for (size_t i = 0; i < samples(); ++i)
      if (bitsOf(outputChannel(0, channel)[i]) != bitsOf(v)) return false;
    return true;
  }
};

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p = pluginCreate();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    if (!p) return;
    ASSERT_EQ(p->refCount, 1u) << "a test left references behind";
    component()->lpVtbl->terminate(component());
    component()->lpVtbl->release(component());
  }

  Steinberg_Vst_IComponent* component() { return reinterpret_cast<Steinberg_Vst_IComponent*>(&p->vtblIComponent); }
  Steinberg_Vst_IAudioProcessor* processor() { return reinterpret_cast<Steinberg_Vst_IAudioProcessor*>(&p->vtblIAudioProcessor); }
  Steinberg_Vst_IProcessContextRequirements* requirements() {
    return reinterpret_cast<Steinberg_Vst_IProcessContextRequirements*>(&p->vtblIProcessContextRequirements);
  }
  const Steinberg_Vst_IComponentVtbl& C() { return *p->vtblIComponent; }
  const Steinberg_Vst_IAudioProcessorVtbl& A() { return *p->vtblIAudioProcessor; }

  Steinberg_tresult initialize() { return C().initialize(component(), &hostContext); }
  Steinberg_tresult setup(double rate, Steinberg_int32 sampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32) {
    Steinberg_Vst_ProcessSetup s = {Steinberg_Vst_ProcessModes_kRealtime, sampleSize, 512, rate};
    return A().setupProcessing(processor(), &s);
  }
  void activateBuses(Steinberg_TBool audio = 1, Steinberg_TBool midi = 1) {
    ASSERT_EQ(C().activateBus(component(), Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, audio),
              Steinberg_kResultOk);
    ASSERT_EQ(C().activateBus(component(), Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, midi),
              Steinberg_kResultOk);
  }
  // initialize, setupProcessing, both buses on, setActive(true).
  void bringUp(double rate = 48000.0) {
    ASSERT_EQ(initialize(), Steinberg_kResultOk);
    ASSERT_EQ(setup(rate), Steinberg_kResultOk);
    activateBuses();
    ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
    ASSERT_TRUE(p->active);
  }
  Steinberg_tresult process(Block& b) { return A().process(processor(), &b.data); }
  Steinberg_tresult process(Steinberg_Vst_ProcessData& d) { return A().process(processor(), &d); }

  // The engine calls made since mark (a count from engine().calls).
  std::vector<engineCall> callsSince(uint32_t mark) const {
    std::vector<engineCall> out;
    for (uint32_t i = mark; i < p->engine.calls && i < KV_ENGINE_DOUBLE_LOG; ++i) out.push_back(p->engine.log[i]);
    return out;
  }
  std::vector<engineCall> paramCallsSince(uint32_t mark) const {
    std::vector<engineCall> out;
    for (const engineCall& c : callsSince(mark))
      if (c.kind == engineCall::setParameter) out.push_back(c);
    return out;
  }

  pluginInstance* p = nullptr;
  Steinberg_FUnknown hostContext = {nullptr};  // never called: a null table would crash if it were
};
