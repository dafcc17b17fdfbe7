// Identity, reference counting, initialize/terminate, buses, arrangements and
// activation of the processor component.
#include <math.h>

#include "processor_fixture.h"
#include "support/parameter_facts.h"

namespace {

using LifecycleTest = ProcessorTest;

// The fields creation and initialize set: the hand-off at the input defaults,
// no Level sent yet, no rate, inactive, no bus, no sample block.
void expectRecordDefaults(const pluginInstance* p) {
  // Slot 0 of both arrays holds Volume and slot 1 Master Tune. Both copies must start equal,
  // because a synced record has nothing waiting to be carried between them.
  EXPECT_EQ(p->paramValues[0], parameterDefaultFloatOf(paramIdVolume));
  EXPECT_EQ(p->paramValues[1], parameterDefaultFloatOf(paramIdMasterTune));
  EXPECT_EQ(p->paramValuesSync[0], parameterDefaultFloatOf(paramIdVolume));
  EXPECT_EQ(p->paramValuesSync[1], parameterDefaultFloatOf(paramIdMasterTune));
  // Zero means no state call holds the flag, so the first block can take it. With synced true and
  // stateLoaded false, that block has no values to carry over.
  EXPECT_EQ(p->syncLock, 0);
  EXPECT_TRUE(p->synced);
  EXPECT_FALSE(p->stateLoaded);
  EXPECT_EQ(p->levelSent, parameterDefaultFloatOf(paramIdLevel));
  // A rate of 0 is also what an activation sees when no setup came first, and it then asks for no
  // memory.
  EXPECT_EQ(p->sampleRate, 0.0f);
  EXPECT_FALSE(p->active);
  EXPECT_EQ(p->outputBusActive, 0);
  EXPECT_EQ(p->midiBusActive, 0);
  EXPECT_EQ(p->sampleMem, nullptr);
}

// The second half compares the whole record byte for byte. The engine lies inside the record, so a
// refused call that still reached the engine would show up too, through its call counter and log.
TEST_F(LifecycleTest, InitializeSetsDefaultsAndRefusesASecondTime) {
  // Garbage in every field from sampleRate up to the sample block, so that
  // nothing here relies on what creation left.
  memset(static_cast<void*>(&p->sampleRate), 0xA5, offsetof(pluginInstance, sampleMem) - offsetof(pluginInstance, sampleRate));
  // The garbage stops short of sampleMem on purpose: initialize frees a block it finds there, so a
  // garbage pointer would go to the deallocator.
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  EXPECT_EQ(p->hostContext, &hostContext);
  expectRecordDefaults(p);

  // Change things, then a second initialize must leave every byte alone.
  ASSERT_EQ(setup(44100.0), Steinberg_kResultOk);
  // Rate, buses and sample block now all differ from the defaults, so a second initialize that
  // reset even one of them would change the snapshot taken below.
  activateBuses();
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(p), reinterpret_cast<unsigned char*>(p) + sizeof *p);
  Steinberg_FUnknown other = {nullptr};
  EXPECT_EQ(C().initialize(component(), &other), Steinberg_kResultFalse);
  EXPECT_EQ(memcmp(before.data(), p, sizeof *p), 0);
}

// pluginCreate (what the fixture and the factory call) leaves the record as
// initialize does: a fresh engine given every input's default, the hand-off
// at the defaults, no context, no block.
TEST_F(LifecycleTest, CreationGivesTheDefaultsInitializeGives) {
  // An ASSERT inside a lambda returns from the lambda only, so the lambda must return void and the
  // test body carries on after a failure. The argument is the log position from which calls are
  // examined.
  auto expectDefaults = [&](uint32_t mark) {
    expectRecordDefaults(p);
    const std::vector<engineCall> calls = callsSince(mark);
    // This has to be an ASSERT: the loop below indexes calls up to parameterInCount, which a
    // shorter list would not cover.
    ASSERT_EQ(calls.size(), 1 + parameterInCount);  // engineInit, then each input in slot order
    EXPECT_EQ(calls[0].kind, engineCall::init);
    for (size_t slot = 0; slot < parameterInCount; ++slot) {
      EXPECT_EQ(calls[1 + slot].kind, engineCall::setParameter);
      EXPECT_EQ(calls[1 + slot].index, parameterInData[slot].engineIndex);
      EXPECT_EQ(calls[1 + slot].value, static_cast<float>(parameterInData[slot].defaultValue));
    }
  };
  // Creation hands its single reference to the caller, so one release is enough to free the
  // record.
  EXPECT_EQ(p->refCount, 1u);
  EXPECT_EQ(p->hostContext, nullptr);
  EXPECT_EQ(p->stateStream, nullptr);
  {
    SCOPED_TRACE("created");
    expectDefaults(0);
  }
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  {
    SCOPED_TRACE("initialized");
    expectDefaults(0);  // the double's engineInit starts its log afresh
  }
}

// Terminate is called here while the component is still active, so it has to do the work of the
// missing setActive(0) as well: free the block and clear the active flag.
TEST_F(LifecycleTest, TerminateThenInitializeRestoresDefaults) {
  bringUp();
  Block b(64);
  // Normalized 1.0 maps to 100 percent. The point lies at offset 0, so it is applied before
  // rendering and both copies move away from the default.
  b.in.add(paramIdVolume, {{0, 1.0}});
  process(b);
  ASSERT_EQ(p->paramValues[0], 100.0f);

  EXPECT_EQ(C().terminate(component()), Steinberg_kResultOk);
  EXPECT_EQ(p->hostContext, nullptr);
  EXPECT_EQ(p->sampleMem, nullptr);
  EXPECT_FALSE(p->active);
  // The last log entry is at calls - 1 only while fewer than KV_ENGINE_DOUBLE_LOG + 1 calls were
  // made. Fini being last also shows that nothing touches the engine after it.
  EXPECT_EQ(p->engine.log[p->engine.calls - 1].kind, engineCall::fini);

  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  EXPECT_EQ(p->paramValues[0], parameterDefaultFloatOf(paramIdVolume));
  EXPECT_EQ(p->paramValuesSync[0], parameterDefaultFloatOf(paramIdVolume));
  EXPECT_EQ(p->engine.params[0], parameterDefaultFloatOf(paramIdVolume));  // a fresh engine, given the defaults again
  // The rate and the bus flags do not survive, so a host has to repeat setupProcessing and
  // activateBus before the component can render again.
  EXPECT_EQ(p->sampleRate, 0.0f);
  EXPECT_EQ(p->outputBusActive, 0);
}

// A null context is stored and the record still counts as not initialized;
// initializing it again must not leak the block of the activation in between.
TEST_F(LifecycleTest, InitializeAfterNullContextAndActivationFreesTheBlock) {
  ASSERT_EQ(C().initialize(component(), nullptr), Steinberg_kResultOk);
  ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
  // No bus was activated, so the component stays inactive, yet the block is allocated all the
  // same: allocation follows the rate, not the buses. The double asks for 48000 × 40 = 1920000
  // bytes.
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  ASSERT_NE(p->sampleMem, nullptr);
  ASSERT_EQ(initialize(), Steinberg_kResultOk);  // accepted: hostContext was null
  EXPECT_EQ(p->sampleMem, nullptr);              // freed (LeakSanitizer would see a leak otherwise)
}

// The host forgets setActive(false) and terminate: the last release frees the block.
TEST_F(LifecycleTest, LastReleaseFreesABlockLeftAllocated) {
  bringUp();
  ASSERT_NE(p->sampleMem, nullptr);
  EXPECT_EQ(C().release(component()), 0u);
  p = nullptr;  // gone; LeakSanitizer checks the block went with it
}

TEST_F(LifecycleTest, ActivationWithoutBothBusesRendersSilence) {
  struct Case {
    // The flags are bytes and any nonzero value counts as on. The last case tells a logical test
    // from a bitwise one: 2 and 0x80 are both on, but 2 & 0x80 is 0.
    Steinberg_TBool audio, midi;
    bool active;
  } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}, {2, 0x80, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "audio " << int(c.audio) << " midi " << int(c.midi));
    // The terminate at the end of each round makes this initialize acceptable. It also clears the
    // bus flags, so no case inherits them from the one before.
    ASSERT_EQ(initialize(), Steinberg_kResultOk);
    ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
    activateBuses(c.audio, c.midi);
    EXPECT_EQ(p->outputBusActive, c.audio);  // the byte as given
    // Missing buses are not an error to the host: the call succeeds and only the active flag stays
    // false.
    ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
    EXPECT_EQ(p->active, c.active);
    Block b(32);
    b.events.events.push_back(kvhost::noteOn(0, 69, 1.0f));
    process(b);
    EXPECT_TRUE(b.allEqual(0, c.active ? KV_ENGINE_DOUBLE_MARK : 0.0f));
    ASSERT_EQ(C().terminate(component()), Steinberg_kResultOk);
  }
}

// The active flag is worked out from the two bus bytes inside setActive and then kept. Switching
// the audio bus off therefore leaves the running component rendering, and only the next
// setActive(1) sees the change.
TEST_F(LifecycleTest, BusChangesAfterActivationWaitForTheNextActivation) {
  bringUp();
  activateBuses(0, 1);
  EXPECT_TRUE(p->active);
  Block b(16);
  process(b);
  EXPECT_TRUE(b.allEqual(0, KV_ENGINE_DOUBLE_MARK));
  // No setActive(0) comes in between: a repeated activation evaluates the buses afresh, and with
  // audio at 0 the result is inactive.
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  EXPECT_FALSE(p->active);
}

// Activation order and ownership: rate, request, block, reset; repeated
// activation replaces the block; deactivation frees it.
TEST_F(LifecycleTest, ActivationSequence) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
  EXPECT_EQ(p->sampleRate, 48000.0f);
  EXPECT_EQ(p->engine.sampleRate, 0.0f);  // not before setActive
  activateBuses();
  uint32_t mark = p->engine.calls;
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  std::vector<engineCall> calls = callsSince(mark);
  // The memory request does not appear among the three calls, because engineMemReq takes a const
  // engine and records nothing.
  ASSERT_EQ(calls.size(), 3u);
  // The rate has to come first because the size requested depends on it: at 48000 the double
  // answers 1920000 bytes, but before any rate it would answer 0.
  EXPECT_EQ(calls[0].kind, engineCall::setSampleRate);
  EXPECT_EQ(calls[0].value, 48000.0f);
  EXPECT_EQ(calls[1].kind, engineCall::memSet);
  EXPECT_EQ(calls[1].mem, p->sampleMem);
  // Reset has to follow memSet, since the double's reset fills the whole requested block. A block
  // shorter than the request would be overrun at this point, which a memory checker can report.
  EXPECT_EQ(calls[2].kind, engineCall::reset);

  ASSERT_EQ(setup(96000.0), Steinberg_kResultOk);
  // The request doubles to 96000 × 40 = 3840000 bytes, so the block of the first activation is too
  // small to be used again and has to be replaced.
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);  // again, no setActive(false)
  EXPECT_EQ(p->engine.sampleRate, 96000.0f);
  EXPECT_NE(p->sampleMem, nullptr);
  ASSERT_EQ(C().setActive(component(), 0), Steinberg_kResultOk);
  EXPECT_EQ(p->sampleMem, nullptr);
  EXPECT_FALSE(p->active);
}

// setupProcessing stores the rate for the next activation; a rate from which
// the engine would make NaN (not a number, negative, beyond float32, or so
// small that the test tone's phase step 440 / rate overflows) is refused and
// the stored rate kept, and so is a setup for samples other than 32-bit.
TEST_F(LifecycleTest, SetupProcessingStoresUsableRatesAndRefusesTheRest) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  const Steinberg_int32 k64 = Steinberg_Vst_SymbolicSampleSizes_kSample64;
  const struct {
    const char* name;
    // The limits come from float32, in which the rate is stored. For the phase step, 440 / 1.3e-36
    // is about 3.38e38 and still fits below the largest float32, about 3.40e38, whereas 440 /
    // 1.2e-36 is about 3.67e38 and does not.
    double rate;
    Steinberg_tresult result;
    float stored;
    // Rows that leave this out are set up for 32-bit samples, so only the last four rows name a
    // size.
    Steinberg_int32 sampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32;
  } cases[] = {
      {"usual", 48000.0, Steinberg_kResultOk, 48000.0f},
      {"zero: an empty sample, silence", 0.0, Steinberg_kResultOk, 0.0f},
      {"largest float32", 3.4028234663852886e38, Steinberg_kResultOk, 3.40282347e38f},
      {"smallest whose phase step fits", 1.3e-36, Steinberg_kResultOk, 1.3e-36f},
      {"positive, but 0 in float32: as 0", 4.9e-324, Steinberg_kResultOk, 0.0f},
      {"NaN", NAN, Steinberg_kInvalidArgument, 44100.0f},
      {"negative", -44100.0, Steinberg_kInvalidArgument, 44100.0f},
      {"infinity", INFINITY, Steinberg_kInvalidArgument, 44100.0f},
      {"beyond float32", 3.5e38, Steinberg_kInvalidArgument, 44100.0f},
      {"so small the phase step overflows", 1.2e-36, Steinberg_kInvalidArgument, 44100.0f},
      {"64-bit samples", 96000.0, Steinberg_kResultFalse, 44100.0f, k64},
      {"64-bit samples at a NaN rate", NAN, Steinberg_kResultFalse, 44100.0f, k64},
      {"an unknown sample size", 96000.0, Steinberg_kResultFalse, 44100.0f, 2},
      {"a negative sample size", 96000.0, Steinberg_kResultFalse, 44100.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a known good rate, so a refusal shows as 44100 still being stored.
    ASSERT_EQ(setup(44100.0), Steinberg_kResultOk);
    // The sample size is judged before the rate: 64-bit samples at a NaN rate give kResultFalse,
    // not the kInvalidArgument that NaN gets with 32-bit samples.
    EXPECT_EQ(setup(c.rate, c.sampleSize), c.result);
    EXPECT_EQ(bitsOf(p->sampleRate), bitsOf(c.stored));
  }
}

// Without a setup the rate is still 0, so the double requests 0 × 40 = 0 bytes. That is a valid
// activation and not a failed allocation, and reset still runs.
TEST_F(LifecycleTest, ActivationAtRateZeroAllocatesNothing) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  activateBuses();
  uint32_t mark = p->engine.calls;
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  EXPECT_EQ(p->sampleMem, nullptr);
  std::vector<engineCall> calls = callsSince(mark);
  ASSERT_EQ(calls.size(), 2u);  // no memSet
  EXPECT_EQ(calls[0].kind, engineCall::setSampleRate);
  EXPECT_EQ(calls[1].kind, engineCall::reset);
  // An active component may thus have a null sampleMem, so the active flag must not be read as
  // proof that a block exists.
  EXPECT_TRUE(p->active);
}

TEST_F(LifecycleTest, ActivationThatCannotAllocateFailsAndStaysSilent) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  ASSERT_EQ(setup(48000.0), Steinberg_kResultOk);
  activateBuses();
  // This first activation succeeds, so the failing one below has a real block to give up and a
  // true flag to clear.
  ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  // Without this flag, the engineSetSampleRate call inside setActive would overwrite the size set
  // on the next line with 1920000.
  p->engine.memBytesFixed = true;
  p->engine.memBytes = UINT64_MAX;  // what the engine reports when the size does not fit
  uint32_t mark = p->engine.calls;
  EXPECT_EQ(C().setActive(component(), 1), Steinberg_kOutOfMemory);
  EXPECT_EQ(p->sampleMem, nullptr);
  EXPECT_FALSE(p->active);
  std::vector<engineCall> calls = callsSince(mark);
  ASSERT_EQ(calls.size(), 1u);  // the rate only: no memSet, no reset
  Block b(32);
  process(b);
  EXPECT_TRUE(b.allEqual(0, 0.0f));
  // The count runs from engineInit and no earlier block was processed here, so 0 shows that the
  // silence was written without calling the engine.
  EXPECT_EQ(p->engine.samplesRendered, 0u);
  // The call may be repeated once memory is there.
  p->engine.memBytesFixed = false;
  // With the size no longer fixed, the rate call in setActive computes 1920000 again, so no new
  // setup or initialize is needed after the failure.
  EXPECT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
  EXPECT_TRUE(p->active);
}

TEST_F(LifecycleTest, QueryInterfaceAcrossTheThreeInterfacesSharesOneCount) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  void* const ic = component();
  void* const ap = processor();
  void* const pcr = requirements();
  struct Case {
    const char* name;
    const char* iid;
    // The answer must not depend on the interface asked through. FUnknown gives the component
    // pointer from all three, which is how COM-style callers tell that two interfaces belong to
    // one object.
    void* expected;
  } cases[] = {
      {"FUnknown", Steinberg_FUnknown_iid, ic},
      {"IPluginBase", Steinberg_IPluginBase_iid, ic},
      {"IComponent", Steinberg_Vst_IComponent_iid, ic},
      {"IAudioProcessor", Steinberg_Vst_IAudioProcessor_iid, ap},
      {"IProcessContextRequirements", Steinberg_Vst_IProcessContextRequirements_iid, pcr},
      {"IEditController", Steinberg_Vst_IEditController_iid, nullptr},
      {"IConnectionPoint", Steinberg_Vst_IConnectionPoint_iid, nullptr},
      {"IUnitInfo", Steinberg_Vst_IUnitInfo_iid, nullptr},
      {"IMidiMapping", Steinberg_Vst_IMidiMapping_iid, nullptr},
      {"IBStream", Steinberg_IBStream_iid, nullptr},
  };
  // The cast works for each interface because every vtable begins with queryInterface, addRef and
  // release. The pointer passed as self must be the one whose vtable was used.
  auto qiOf = [&](void* iface) { return static_cast<Steinberg_FUnknown*>(iface)->lpVtbl->queryInterface; };
  for (void* via : {ic, ap, pcr}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A non-null start value shows that a refused query writes null itself and does not merely
      // leave the caller's pointer alone.
      void* obj = reinterpret_cast<void*>(0x1);
      const Steinberg_uint32 before = p->refCount;
      const Steinberg_tresult r = qiOf(via)(via, c.iid, &obj);
      EXPECT_EQ(obj, c.expected);
      if (c.expected) {
        EXPECT_EQ(r, Steinberg_kResultOk);
        EXPECT_EQ(p->refCount, before + 1);
        // A successful query hands the caller a reference of its own. It is released through the
        // returned pointer, which brings the count back for the next case.
        EXPECT_EQ(static_cast<Steinberg_FUnknown*>(obj)->lpVtbl->release(obj), before);
      } else {
        EXPECT_EQ(r, Steinberg_kNoInterface);
        EXPECT_EQ(p->refCount, before);
      }
    }
  }
  // addRef through one interface, release through another.
  EXPECT_EQ(static_cast<Steinberg_FUnknown*>(pcr)->lpVtbl->addRef(pcr), 2u);
  EXPECT_EQ(static_cast<Steinberg_FUnknown*>(ap)->lpVtbl->addRef(ap), 3u);
  EXPECT_EQ(static_cast<Steinberg_FUnknown*>(ic)->lpVtbl->release(ic), 2u);
  EXPECT_EQ(static_cast<Steinberg_FUnknown*>(ap)->lpVtbl->release(ap), 1u);
}

TEST_F(LifecycleTest, TheLastReleaseThroughAnyInterfaceFreesTheRecord) {
  for (int last = 0; last < 3; ++last) {
    // The first round uses the fixture's record; later rounds need a new one because the previous
    // round freed it.
    if (!p) p = pluginCreate();
    ASSERT_EQ(initialize(), Steinberg_kResultOk);
    void* ifaces[3] = {component(), processor(), requirements()};
    void* obj = nullptr;
    // The pointer written to obj is not needed: the two queries only add references, taking the
    // count from 1 to 3, one for each release below.
    ASSERT_EQ(C().queryInterface(component(), Steinberg_Vst_IAudioProcessor_iid, &obj), Steinberg_kResultOk);
    ASSERT_EQ(C().queryInterface(component(), Steinberg_Vst_IProcessContextRequirements_iid, &obj), Steinberg_kResultOk);
    ASSERT_EQ(p->refCount, 3u);
    C().terminate(component());
    for (int i = 0; i < 3; ++i) {
      // The rotation puts ifaces[last] at the end. For last = 0 the order is 1, 2, 0, and the
      // counts returned are 2, 1, 0.
      void* via = ifaces[(last + 1 + i) % 3];
      const Steinberg_uint32 left = static_cast<Steinberg_FUnknown*>(via)->lpVtbl->release(via);
      EXPECT_EQ(left, static_cast<Steinberg_uint32>(2 - i));
    }
    p = nullptr;  // freed by the last release (LeakSanitizer checks)
  }
}

TEST_F(LifecycleTest, ControllerClassId) {
  EXPECT_EQ(C().getControllerClassId(component(), nullptr), Steinberg_kResultFalse);
  Steinberg_TUID id;
  memset(id, 0, sizeof id);
  EXPECT_EQ(C().getControllerClassId(component(), id), Steinberg_kResultOk);
  EXPECT_TRUE(uidEquals(id, dataControllerCID));
}

TEST_F(LifecycleTest, BusQueries) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  const Steinberg_int32 kAudio = Steinberg_Vst_MediaTypes_kAudio, kEvent = Steinberg_Vst_MediaTypes_kEvent;
  const Steinberg_int32 kIn = Steinberg_Vst_BusDirections_kInput, kOut = Steinberg_Vst_BusDirections_kOutput;
  EXPECT_EQ(C().getBusCount(component(), kAudio, kOut), 1);
  EXPECT_EQ(C().getBusCount(component(), kEvent, kIn), 1);
  EXPECT_EQ(C().getBusCount(component(), kAudio, kIn), 0);
  EXPECT_EQ(C().getBusCount(component(), kEvent, kOut), 0);
  EXPECT_EQ(C().getBusCount(component(), 7, kOut), 0);

  Steinberg_Vst_BusInfo info;
  ASSERT_EQ(C().getBusInfo(component(), kAudio, kOut, 0, &info), Steinberg_kResultOk);
  // Comparing the whole struct also covers padding and the unused tail of the name, so getBusInfo
  // has to copy the constant as a whole rather than fill in single fields.
  EXPECT_EQ(memcmp(&info, &busInfoAudioOutput, sizeof info), 0);
  ASSERT_EQ(C().getBusInfo(component(), kEvent, kIn, 0, &info), Steinberg_kResultOk);
  EXPECT_EQ(memcmp(&info, &busInfoMidiInput, sizeof info), 0);

  struct Case {
    Steinberg_int32 type, dir, index;
  } refused[] = {{kAudio, kOut, 1}, {kAudio, kIn, 0}, {kEvent, kOut, 0}, {kEvent, kIn, -1}, {kAudio, kOut, -1}, {2, kOut, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.dir << "/" << c.index);
    memset(&info, 0x77, sizeof info);
    EXPECT_EQ(C().getBusInfo(component(), c.type, c.dir, c.index, &info), Steinberg_kInvalidArgument);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&info)[0], 0x77);  // untouched
    // activateBus must refuse the same combinations as getBusInfo, and a refusal must not switch
    // on either of the real buses.
    EXPECT_EQ(C().activateBus(component(), c.type, c.dir, c.index, 1), Steinberg_kInvalidArgument);
    EXPECT_EQ(p->outputBusActive, 0);
    EXPECT_EQ(p->midiBusActive, 0);
  }
  Steinberg_Vst_RoutingInfo in = {}, out = {};
  EXPECT_EQ(C().getRoutingInfo(component(), &in, &out), Steinberg_kNotImplemented);
  EXPECT_EQ(C().setIoMode(component(), 0), Steinberg_kNotImplemented);
}

TEST_F(LifecycleTest, ArrangementsAndProcessorQueries) {
  ASSERT_EQ(initialize(), Steinberg_kResultOk);
  Steinberg_Vst_SpeakerArrangement mono = Steinberg_Vst_SpeakerArr_kMono, stereo = Steinberg_Vst_SpeakerArr_kStereo;
  Steinberg_Vst_SpeakerArrangement monos[2] = {mono, mono};
  struct Case {
    const char* name;
    Steinberg_Vst_SpeakerArrangement* ins;
    // Counts are checked for a negative value before the layout is judged. One input with output
    // count -1 gives kInvalidArgument, although one input alone would give kResultFalse. The
    // arrays may be null when their count is 0.
    Steinberg_int32 numIns;
    Steinberg_Vst_SpeakerArrangement* outs;
    Steinberg_int32 numOuts;
    Steinberg_tresult expected;
  } cases[] = {
      {"mono out", nullptr, 0, &mono, 1, Steinberg_kResultOk},
      {"no outputs", nullptr, 0, nullptr, 0, Steinberg_kResultFalse},
      {"stereo out", nullptr, 0, &stereo, 1, Steinberg_kResultFalse},
      {"mono in and out", &mono, 1, &mono, 1, Steinberg_kResultFalse},
      {"two mono outs", nullptr, 0, monos, 2, Steinberg_kResultFalse},
      {"input count -1", nullptr, -1, &mono, 1, Steinberg_kInvalidArgument},
      {"output count -1", nullptr, 0, nullptr, -1, Steinberg_kInvalidArgument},
      {"input 1 output -1", &mono, 1, nullptr, -1, Steinberg_kInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(A().setBusArrangements(processor(), c.ins, c.numIns, c.outs, c.numOuts), c.expected);
  }
  // The odd start value shows that the three refused queries leave the caller's variable
  // unwritten.
  Steinberg_Vst_SpeakerArrangement arr = 12345;
  EXPECT_EQ(A().getBusArrangement(processor(), Steinberg_Vst_BusDirections_kInput, 0, &arr), Steinberg_kInvalidArgument);
  EXPECT_EQ(A().getBusArrangement(processor(), Steinberg_Vst_BusDirections_kOutput, 1, &arr), Steinberg_kInvalidArgument);
  EXPECT_EQ(A().getBusArrangement(processor(), Steinberg_Vst_BusDirections_kOutput, -1, &arr), Steinberg_kInvalidArgument);
  EXPECT_EQ(arr, 12345u);
  EXPECT_EQ(A().getBusArrangement(processor(), Steinberg_Vst_BusDirections_kOutput, 0, &arr), Steinberg_kResultOk);
  // This is the mono arrangement, bit 19, written as a literal. The refused stereo and two-bus
  // requests above have not changed it.
  EXPECT_EQ(arr, 0x80000u);

  EXPECT_EQ(A().canProcessSampleSize(processor(), Steinberg_Vst_SymbolicSampleSizes_kSample32), Steinberg_kResultOk);
  EXPECT_EQ(A().canProcessSampleSize(processor(), Steinberg_Vst_SymbolicSampleSizes_kSample64), Steinberg_kNotImplemented);
  EXPECT_EQ(A().canProcessSampleSize(processor(), -3), Steinberg_kNotImplemented);
  EXPECT_EQ(A().getLatencySamples(processor()), 0u);
  EXPECT_EQ(A().getTailSamples(processor()), 0u);
  // Rendering does not depend on this call; it follows the active flag alone, as the activation
  // cycles below show.
  EXPECT_EQ(A().setProcessing(processor(), 1), Steinberg_kNotImplemented);
  EXPECT_EQ(requirements()->lpVtbl->getProcessContextRequirements(requirements()), 0u);
}

// What real hosts do: toggle activation many times, with and without
// setProcessing, and terminate/initialize again, processing in between.
TEST_F(LifecycleTest, ActivationCyclesWithAndWithoutSetProcessing) {
  bringUp();
  for (int i = 0; i < 50; ++i) {
    const bool useSetProcessing = i % 2 == 0;
    if (useSetProcessing) {
      EXPECT_EQ(A().setProcessing(processor(), 1), Steinberg_kNotImplemented);
    }
    // Block sizes grow from 1 to 1 + 49 × 7 = 344 samples, so each activation is followed by a
    // different length.
    Block b(1 + i * 7);
    b.events.events.push_back(kvhost::noteOn(0, 60, 0.8f));
    process(b);
    EXPECT_TRUE(b.allEqual(0, KV_ENGINE_DOUBLE_MARK));
    if (useSetProcessing) {
      EXPECT_EQ(A().setProcessing(processor(), 0), Steinberg_kNotImplemented);
    }
    ASSERT_EQ(C().setActive(component(), 0), Steinberg_kResultOk);
    Block silent(33);
    process(silent);
    EXPECT_TRUE(silent.allEqual(0, 0.0f));
    // This runs at i = 9, 19, 29, 39 and 49, after the component was deactivated, so terminate
    // finds no block left to free.
    if (i % 10 == 9) {
      ASSERT_EQ(C().terminate(component()), Steinberg_kResultOk);
      ASSERT_EQ(initialize(), Steinberg_kResultOk);
      ASSERT_EQ(setup(44100.0), Steinberg_kResultOk);
      // Initialize cleared the bus flags, so without this call the setActive below would succeed
      // but leave the component inactive.
      activateBuses();
    }
    ASSERT_EQ(C().setActive(component(), 1), Steinberg_kResultOk);
    ASSERT_TRUE(p->active);
  }
}

}  // namespace
