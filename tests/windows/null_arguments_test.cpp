// Null pointers where a host should have passed something, into every slot
// of every interface that takes a pointer, through each built module loaded
// as a host loads it (on Linux, and under Wine in the Windows build): each
// call returns its result code (kInvalidArgument wherever a record, an ID or
// an out-pointer is missing, the codes of their own contracts for streams,
// contexts and handlers), clears an out-pointer that is there, adds no
// reference, and leaves the objects working.
#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "descriptor/parameters.h"
#include "host/process_block.h"
#include "tests/support/parameter_facts.h"
#include "tests/windows/instance_test.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_instance.h"
#include "tests/windows/module_library.h"
#include "tests/windows/signal_measure.h"

namespace {

class NullArguments : public kvwin::InstanceTest {
 protected:
  // References an object holds, read as a host can: one more and one less.
  template <typename I>
  static Steinberg_uint32 referencesOf(I* object) {
    // release returns the count that remains, which after the matching addRef is the count from
    // before the call: with 2 held, addRef makes 3 and release returns 2. The caller must itself
    // hold a reference, or this release would be the last one and end the object.
    object->lpVtbl->addRef(object);
    return object->lpVtbl->release(object);
  }
};

TEST_P(NullArguments, EverySlotThatTakesAPointerRefusesNull) {
  Steinberg_Vst_IComponent* c = plugin->component;
  Steinberg_Vst_IAudioProcessor* a = plugin->processor;
  Steinberg_Vst_IEditController* e = plugin->controller;
  void* obj = nullptr;
  // This query and the one for m each add a reference, which the test gives back at its very end.
  ASSERT_EQ(c->lpVtbl->queryInterface(c, Steinberg_Vst_IProcessContextRequirements_iid, &obj), Steinberg_kResultOk);
  auto* r = static_cast<Steinberg_Vst_IProcessContextRequirements*>(obj);
  ASSERT_EQ(e->lpVtbl->queryInterface(e, Steinberg_Vst_IMidiMapping_iid, &obj), Steinberg_kResultOk);
  auto* m = static_cast<Steinberg_Vst_IMidiMapping*>(obj);
  // Read after both queries, so the references behind r and m are part of the baseline. The
  // comparison after the table has to come before they are released, or the counts would differ
  // for that reason alone.
  const Steinberg_uint32 processorRefs = referencesOf(c), controllerRefs = referencesOf(e);

  // The class IDs are taken from the module's own listing, so the same test runs on each flavour
  // without a table of IDs.
  Steinberg_PClassInfo processorInfo, controllerInfo;
  ASSERT_EQ(factory->lpVtbl->getClassInfo(factory, 0, &processorInfo), Steinberg_kResultOk);
  ASSERT_EQ(factory->lpVtbl->getClassInfo(factory, 1, &controllerInfo), Steinberg_kResultOk);
  // Points into processorInfo, which therefore has to stay alive and unchanged until the table has
  // run. The same goes for controllerCid and controllerInfo.
  const char* processorCid = processorInfo.cid;
  const char* controllerCid = controllerInfo.cid;
  Steinberg_Vst_SpeakerArrangement mono = Steinberg_Vst_SpeakerArr_kMono;
  // Serves twice: as the valid text beside a null value pointer in the table, and as the input of
  // the real conversion at the end.
  Steinberg_Vst_String128 text = u"50";
  Steinberg_Vst_ParamValue normalized = 0.0;
  const Steinberg_int32 kAudio = Steinberg_Vst_MediaTypes_kAudio, kEvent = Steinberg_Vst_MediaTypes_kEvent;
  const Steinberg_int32 kIn = Steinberg_Vst_BusDirections_kInput, kOut = Steinberg_Vst_BusDirections_kOutput;
  // Shorthands for the function tables only. Each call still needs the matching object as its
  // first argument, since these are C interfaces with no implicit this.
  const auto& F = *factory->lpVtbl;
  const auto& C = *c->lpVtbl;
  const auto& A = *a->lpVtbl;
  const auto& E = *e->lpVtbl;
  const auto& M = *m->lpVtbl;

  void* out = nullptr;
  struct Case {
    const char* what;
    // Runs in the loop below and not where it is written, with the locals captured by reference,
    // so all rows share the same out variable and the same two initialized objects.
    std::function<Steinberg_tresult()> call;
    // Two rows pass a null context to initialize and expect Steinberg_kResultFalse because the
    // object is already initialized. They say nothing about a null context on a fresh object.
    Steinberg_tresult expected;
    // Must be true exactly for the rows that pass &out. In the other rows out keeps its preset
    // value, and a check for null would fail.
    bool clearsOut;  // the call has an out-pointer (out) that must come back null
  };
  // Every queryInterface is tried with the out-pointer missing, the ID missing and both missing;
  // the last shows that the out-pointer is tested before it is cleared. Elsewhere the other
  // arguments are valid, such as bus 0 or class 1, so the null is the only reason to refuse. The
  // two setBusArrangements rows differ in kind: one output announced without an array is an
  // invalid argument, while one announced input gets Steinberg_kResultFalse, the answer for an
  // arrangement that is not accepted. setComponentHandler takes null as a legal value and returns
  // Steinberg_kResultOk.
  const Case cases[] = {
      // Factory
      {"factory queryInterface(iid, null)", [&] { return F.queryInterface(factory, Steinberg_FUnknown_iid, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"factory queryInterface(null, obj)", [&] { return F.queryInterface(factory, nullptr, &out); }, Steinberg_kInvalidArgument,
       true},
      {"factory queryInterface(null, null)", [&] { return F.queryInterface(factory, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"getFactoryInfo(null)", [&] { return F.getFactoryInfo(factory, nullptr); }, Steinberg_kInvalidArgument, false},
      {"getClassInfo(0, null)", [&] { return F.getClassInfo(factory, 0, nullptr); }, Steinberg_kInvalidArgument, false},
      {"getClassInfo(1, null)", [&] { return F.getClassInfo(factory, 1, nullptr); }, Steinberg_kInvalidArgument, false},
      {"getClassInfo2(0, null)", [&] { return F.getClassInfo2(factory, 0, nullptr); }, Steinberg_kInvalidArgument, false},
      {"getClassInfoUnicode(1, null)", [&] { return F.getClassInfoUnicode(factory, 1, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"createInstance(processor, IComponent, null)",
       [&] { return F.createInstance(factory, processorCid, Steinberg_Vst_IComponent_iid, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"createInstance(controller, IEditController, null)",
       [&] { return F.createInstance(factory, controllerCid, Steinberg_Vst_IEditController_iid, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"createInstance(null, IComponent, obj)",
       [&] { return F.createInstance(factory, nullptr, Steinberg_Vst_IComponent_iid, &out); }, Steinberg_kInvalidArgument, true},
      {"createInstance(processor, null, obj)", [&] { return F.createInstance(factory, processorCid, nullptr, &out); },
       Steinberg_kInvalidArgument, true},
      {"createInstance(controller, null, obj)", [&] { return F.createInstance(factory, controllerCid, nullptr, &out); },
       Steinberg_kInvalidArgument, true},
      {"createInstance(processor, null, null)", [&] { return F.createInstance(factory, processorCid, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"createInstance(null, null, null)", [&] { return F.createInstance(factory, nullptr, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"setHostContext(null)", [&] { return F.setHostContext(factory, nullptr); }, Steinberg_kNotImplemented, false},
      // Processor: the three interfaces' queryInterface
      {"IComponent queryInterface(iid, null)", [&] { return C.queryInterface(c, Steinberg_Vst_IComponent_iid, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"IComponent queryInterface(null, obj)", [&] { return C.queryInterface(c, nullptr, &out); }, Steinberg_kInvalidArgument,
       true},
      {"IComponent queryInterface(null, null)", [&] { return C.queryInterface(c, nullptr, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"IAudioProcessor queryInterface(iid, null)",
       [&] { return A.queryInterface(a, Steinberg_Vst_IAudioProcessor_iid, nullptr); }, Steinberg_kInvalidArgument, false},
      {"IAudioProcessor queryInterface(null, obj)", [&] { return A.queryInterface(a, nullptr, &out); },
       Steinberg_kInvalidArgument, true},
      {"IAudioProcessor queryInterface(null, null)", [&] { return A.queryInterface(a, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"IProcessContextRequirements queryInterface(iid, null)",
       [&] { return r->lpVtbl->queryInterface(r, Steinberg_FUnknown_iid, nullptr); }, Steinberg_kInvalidArgument, false},
      {"IProcessContextRequirements queryInterface(null, obj)", [&] { return r->lpVtbl->queryInterface(r, nullptr, &out); },
       Steinberg_kInvalidArgument, true},
      {"IProcessContextRequirements queryInterface(null, null)", [&] { return r->lpVtbl->queryInterface(r, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      // Processor: IComponent
      {"initialize(null) when initialized", [&] { return C.initialize(c, nullptr); }, Steinberg_kResultFalse, false},
      {"getControllerClassId(null)", [&] { return C.getControllerClassId(c, nullptr); }, Steinberg_kResultFalse, false},
      {"getBusInfo(audio output 0, null)", [&] { return C.getBusInfo(c, kAudio, kOut, 0, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"getBusInfo(event input 0, null)", [&] { return C.getBusInfo(c, kEvent, kIn, 0, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"getRoutingInfo(null, null)", [&] { return C.getRoutingInfo(c, nullptr, nullptr); }, Steinberg_kNotImplemented, false},
      {"setState(null)", [&] { return C.setState(c, nullptr); }, Steinberg_kResultFalse, false},
      {"getState(null)", [&] { return C.getState(c, nullptr); }, Steinberg_kResultFalse, false},
      // Processor: IAudioProcessor
      {"setBusArrangements(null, 0, null, 1)", [&] { return A.setBusArrangements(a, nullptr, 0, nullptr, 1); },
       Steinberg_kInvalidArgument, false},
      {"setBusArrangements(null, 1, mono, 1)", [&] { return A.setBusArrangements(a, nullptr, 1, &mono, 1); },
       Steinberg_kResultFalse, false},
      {"getBusArrangement(output 0, null)", [&] { return A.getBusArrangement(a, kOut, 0, nullptr); }, Steinberg_kInvalidArgument,
       false},
      {"setupProcessing(null)", [&] { return A.setupProcessing(a, nullptr); }, Steinberg_kInvalidArgument, false},
      {"process(null)", [&] { return A.process(a, nullptr); }, Steinberg_kInvalidArgument, false},
      // Controller: both interfaces' queryInterface
      {"IEditController queryInterface(iid, null)",
       [&] { return E.queryInterface(e, Steinberg_Vst_IEditController_iid, nullptr); }, Steinberg_kInvalidArgument, false},
      {"IEditController queryInterface(null, obj)", [&] { return E.queryInterface(e, nullptr, &out); },
       Steinberg_kInvalidArgument, true},
      {"IEditController queryInterface(null, null)", [&] { return E.queryInterface(e, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"IMidiMapping queryInterface(iid, null)", [&] { return M.queryInterface(m, Steinberg_Vst_IMidiMapping_iid, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"IMidiMapping queryInterface(null, obj)", [&] { return M.queryInterface(m, nullptr, &out); }, Steinberg_kInvalidArgument,
       true},
      {"IMidiMapping queryInterface(null, null)", [&] { return M.queryInterface(m, nullptr, nullptr); },
       Steinberg_kInvalidArgument, false},
      // Controller: IEditController, IMidiMapping
      {"controller initialize(null) when initialized", [&] { return E.initialize(e, nullptr); }, Steinberg_kResultFalse, false},
      {"setComponentState(null)", [&] { return E.setComponentState(e, nullptr); }, Steinberg_kResultFalse, false},
      {"controller setState(null)", [&] { return E.setState(e, nullptr); }, Steinberg_kNotImplemented, false},
      {"controller getState(null)", [&] { return E.getState(e, nullptr); }, Steinberg_kNotImplemented, false},
      {"getParameterInfo(0, null)", [&] { return E.getParameterInfo(e, 0, nullptr); }, Steinberg_kInvalidArgument, false},
      {"getParamStringByValue(Volume, 0.5, null)", [&] { return E.getParamStringByValue(e, paramIdVolume, 0.5, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"getParamValueByString(Volume, null, value)",
       [&] { return E.getParamValueByString(e, paramIdVolume, nullptr, &normalized); }, Steinberg_kInvalidArgument, false},
      {"getParamValueByString(Volume, text, null)", [&] { return E.getParamValueByString(e, paramIdVolume, text, nullptr); },
       Steinberg_kInvalidArgument, false},
      {"setComponentHandler(null)", [&] { return E.setComponentHandler(e, nullptr); }, Steinberg_kResultOk, false},
      {"getMidiControllerAssignment(mod wheel, null)",
       [&] { return M.getMidiControllerAssignment(m, 0, 0, Steinberg_Vst_ControllerNumbers_kCtrlModWheel, nullptr); },
       Steinberg_kInvalidArgument, false},
  };
  for (const Case& k : cases) {
    // Any non-null value would do, as it is only compared and never followed. It is set again for
    // every row so that a null stored by one call cannot pass for the work of the next.
    out = reinterpret_cast<void*>(0x5A5A);
    // Compared as unsigned so that failure codes print as plain positive numbers. The call is made
    // exactly once per row, inside this expression.
    EXPECT_EQ(static_cast<uint32_t>(k.call()), static_cast<uint32_t>(k.expected)) << k.what;
    if (k.clearsOut) {
      // A host that sees a pointer left uncleared after a refusal might use or release it, which
      // is why the result code alone is not enough.
      EXPECT_EQ(out, nullptr) << k.what;
    }
  }
  // Kept out of the table because it returns a view pointer and not a result code.
  EXPECT_EQ(E.createView(e, nullptr), nullptr);

  // No reference was added or taken, and both objects still work.
  EXPECT_EQ(referencesOf(c), processorRefs);
  EXPECT_EQ(referencesOf(e), controllerRefs);
  // The table has already sent a null to setupProcessing and to process. A proper setup must still
  // be accepted afterwards, and everything below depends on it, hence the ASSERT.
  ASSERT_TRUE(plugin->activate(44100.0));
  // 512 samples at 44100 Hz last about 11.6 ms. Note 69 is 440 Hz in standard tuning, so the block
  // has room for about five periods, enough for a peak to show.
  kvhost::ProcessBlock b(512);
  b.addOutput(1, 0.0f);
  b.events.events = {kvhost::noteOn(0, 69, 1.0f)};
  ASSERT_EQ(b.process(a), Steinberg_kResultOk);
  // The result code does not tell whether the note was played, since a silent block could return
  // Steinberg_kResultOk as well. The measured peak does.
  EXPECT_GT(kvwin::peakOf(b.outputChannel(0, 0), b.samples()), soundingPeak());
  Steinberg_Vst_ParamValue volume = 0.0;
  // The function that refused a null text and a null value now gets both. volume starts at 0.0, so
  // the 0.5 expected for "50" can only come from this call, and 0.5 is exact in binary, which
  // allows a plain equality check.
  EXPECT_EQ(E.getParamValueByString(e, paramIdVolume, text, &volume), Steinberg_kResultOk);
  EXPECT_EQ(volume, 0.5);

  // r and m are this test's own references, which the fixture's plugin object knows nothing about.
  // Left unreleased, they would keep the processor and the controller alive after the plugin
  // object has dropped its own.
  r->lpVtbl->release(r);
  m->lpVtbl->release(m);
}

// The flavour list and the name function come from the shared header, so a flavour added there is
// tested here with no change to this line.
INSTANTIATE_TEST_SUITE_P(Flavours, NullArguments, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
