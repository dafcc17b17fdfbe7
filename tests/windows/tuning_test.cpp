// Held notes keep their pitch: each note of a table, at each sample rate, is
// rendered through the loaded module as a host plays it, and its frequency is
// measured from the output in the first and in the last second of sound (the
// first and last third for a note that sounds under three seconds). A read
// position that lost precision as the note went on would drift by tens of
// cents over ten seconds; the two measurements must agree within 0.1 cent.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/process_block.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_library.h"
#include "tests/windows/signal_measure.h"

namespace {

// Renders `note` held from sample 0 for `length` samples at `rate`, in blocks
// of 4096 at the default Volume. Empty when a host call was refused.
std::vector<float> renderHeldNote(Steinberg_IPluginFactory3* factory, double rate, Steinberg_int16 note, size_t length) {
  std::vector<float> out;
  Steinberg_PClassInfo info;
  void* obj = nullptr;
  if (factory->lpVtbl->getClassInfo(factory, 0, &info) != Steinberg_kResultOk ||
      factory->lpVtbl->createInstance(factory, info.cid, Steinberg_Vst_IComponent_iid, &obj) != Steinberg_kResultOk)
    return out;
  auto* component = static_cast<Steinberg_Vst_IComponent*>(obj);
  obj = nullptr;
  Steinberg_FUnknown context = {nullptr};
  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kOffline, Steinberg_Vst_SymbolicSampleSizes_kSample32, 4096,
                                      rate};
  if (component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid, &obj) == Steinberg_kResultOk) {
    auto* processor = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
    const bool up = component->lpVtbl->initialize(component, &context) == Steinberg_kResultOk &&
                    processor->lpVtbl->setupProcessing(processor, &setup) == Steinberg_kResultOk &&
                    component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kAudio,
                                                   Steinberg_Vst_BusDirections_kOutput, 0, 1) == Steinberg_kResultOk &&
                    component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput,
                                                   0, 1) == Steinberg_kResultOk &&
                    component->lpVtbl->setActive(component, 1) == Steinberg_kResultOk;
    out.assign(up ? length : 0, 0.0f);
    for (size_t done = 0; done < out.size();) {
      const Steinberg_int32 n = static_cast<Steinberg_int32>(out.size() - done < 4096 ? out.size() - done : 4096);
      kvhost::ProcessBlock block(n);
      block.data.processMode = Steinberg_Vst_ProcessModes_kOffline;
      block.addOutput(1);
      if (done == 0) block.events.events.push_back(kvhost::noteOn(0, note, 1.0f));
      if (block.process(processor) != Steinberg_kResultOk) {
        out.clear();
        break;
      }
      memcpy(out.data() + done, block.outputChannel(0, 0), static_cast<size_t>(n) * sizeof(float));
      done += static_cast<size_t>(n);
    }
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->terminate(component);
    processor->lpVtbl->release(processor);
  }
  component->lpVtbl->release(component);
  return out;
}

class Tuning : public ::testing::TestWithParam<kvwin::ModuleFlavour> {};

TEST_P(Tuning, HeldNotesKeepTheirPitch) {
  kvwin::ModuleLibrary module(GetParam().path);
  ASSERT_TRUE(module.loaded()) << module.error();
  Steinberg_IPluginFactory3* factory = module.factory();
  ASSERT_NE(factory, nullptr);

  const Steinberg_int16 notes[] = {21, 36, 60, 62, 68, 69, 96, 108};
  const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
  for (double rate : rates) {
    for (Steinberg_int16 note : notes) {
      SCOPED_TRACE(testing::Message() << "note " << note << " at " << rate << " Hz");
      // The test sample lasts ten seconds at the speed it was recorded; the
      // note plays it 2^((note - 69) / 12) times as fast. Hold it until a few
      // samples before the sample ends, or for 20 s.
      const double speed = pow(2.0, (note - 69) / 12.0);
      const double sounding = (10.0 * rate - 4.0) / speed;
      const size_t length = static_cast<size_t>(sounding < 20.0 * rate ? sounding : 20.0 * rate);
      const std::vector<float> y = renderHeldNote(factory, rate, note, length);
      ASSERT_EQ(y.size(), length) << "a host call was refused";

      const size_t window = length < static_cast<size_t>(3.0 * rate) ? length / 3 : static_cast<size_t>(rate);
      const double early = kvwin::frequencyOf(y, 0, window, rate);
      const double late = kvwin::frequencyOf(y, length - window, length, rate);
      const double expected = 440.0 * speed;
      ASSERT_GT(early, expected * 0.99);  // the note sounds, near its pitch
      ASSERT_LT(early, expected * 1.01);
      const double drift = 1200.0 * log2(late / early);
      EXPECT_LT(fabs(drift), 0.1) << "early " << early << " Hz, late " << late << " Hz: " << drift << " cents";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, Tuning, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
