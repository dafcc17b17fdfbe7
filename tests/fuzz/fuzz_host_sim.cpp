// Fuzz target: a host simulator driven by the fuzzer's bytes. Each run enters
// the module, then plays any sequence of host calls on at most one processor
// and one controller: creation through the factory, initialize and
// terminate, setupProcessing at any rate (0, negative, NaN, infinite, huge),
// bus activation, setActive, process blocks of any size (negative and zero
// included) with any bus layout, any events and any parameter queues
// (known and unknown IDs, any point counts, offsets and values), state calls
// on misbehaving streams, queryInterface, addRef and release, and the
// controller's calls. Then it releases what it holds and leaves the module.
//
// The host keeps the VST 3 rules the plug-in relies on and cannot check:
// buffers and arrays are as large as the counts it gives, process and
// setActive(true) come only after a successful initialize and before
// terminate, and it releases only the references it holds.
//
// Invariants, beyond no sanitizer report (address, undefined, leak): every
// call gives the result its arguments call for; process refuses a block of
// samples other than 32-bit (kResultFalse, every buffer as it was) and
// otherwise returns kResultOk, writes every sample of every channel it is
// given, each finite and of magnitude at most 1.000001 (zeros while not
// rendering); it leaves the caller's flush-to-zero and denormals-are-zero
// bits as they were, and
// reports Level only as normalized values in 0 … 1; setActive(true) fails
// (kOutOfMemory) exactly when the test sample cannot be allocated; a saved
// state is always a valid blob; reference counts follow the references
// held; the module's entry count returns to zero.
//
// This file holds the run (the usual start, the steps, the release); the
// calls are grouped in host_sim/ by the object they drive: sim.h (the
// objects held, the choices, reference counting), factory_calls.h,
// processor_calls.h, process_calls.h (the process block) and
// controller_calls.h. All of them make one translation unit with the
// plug-in.
//
// KV_FUZZ_DEBUG=1 in the environment traces the steps, sample rates, saved
// states and any bad sample of a run, for reading a finding.
#include "tests/fuzz/plugin_under_test.h"

#include "host/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/host_sim/controller_calls.h"
#include "tests/fuzz/host_sim/factory_calls.h"
#include "tests/fuzz/host_sim/process_calls.h"
#include "tests/fuzz/host_sim/processor_calls.h"
#include "tests/fuzz/host_sim/sim.h"
#include "tests/fuzz/state_streams.h"

namespace {

using namespace hostsim;

void step(Sim& s) {
  const uint8_t op = s.in.byte();
  if (getenv("KV_FUZZ_DEBUG")) fprintf(stderr, "step %d\n", op % 22);
  switch (op % 22) {
    case 0: createObject(s); break;
    case 1: factoryCalls(s); break;
    case 2: processorInitialize(s); break;
    case 3: processorTerminate(s); break;
    case 4: processorSetup(s); break;
    case 5: processorActivateBus(s); break;
    case 6: processorSetActive(s); break;
    case 7:
    case 8:
    case 9: processBlock(s); break;
    case 10: processorGetState(s); break;
    case 11: processorSetState(s); break;
    case 12: processorQueries(s); break;
    case 13: checkedQueryInterface(s, s.proc.held, true); break;
    case 14: checkedQueryInterface(s, s.ctrl.held, false); break;
    case 15: checkedAddRef(s, s.in.flag() ? s.proc.held : s.ctrl.held); break;
    case 16: releaseSome(s); break;
    case 17: controllerLifecycle(s); break;
    case 18: controllerComponentState(s); break;
    case 19: controllerValues(s); break;
    case 20: controllerHandler(s); break;
    default: controllerMidiMapping(s); break;
  }
}

// A host that starts the usual way: both objects created and initialized,
// buses on, 2 kHz (a short test tone keeps runs fast), active. About one run
// in eight skips it (second byte 7 modulo 8).
void usualStart(Sim& s) {
  void* obj = nullptr;
  KV_FUZZ_CHECK(s.factory->lpVtbl->createInstance(s.factory, reinterpret_cast<Steinberg_FIDString>(dataPluginCID),
                                                  reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IComponent_iid),
                                                  &obj) == Steinberg_kResultOk);
  s.proc.held.record = obj;
  s.proc.held.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
  KV_FUZZ_CHECK(s.factory->lpVtbl->createInstance(s.factory, reinterpret_cast<Steinberg_FIDString>(dataControllerCID),
                                                  reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IEditController_iid),
                                                  &obj) == Steinberg_kResultOk);
  s.ctrl.held.record = obj;
  s.ctrl.held.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
  Processor& p = s.proc;
  KV_FUZZ_CHECK(p.component()->lpVtbl->initialize(p.component(), s.context()) == Steinberg_kResultOk);
  p.hasContext = p.engineReady = true;
  KV_FUZZ_CHECK(s.ctrl.edit()->lpVtbl->initialize(s.ctrl.edit(), s.context()) == Steinberg_kResultOk);
  s.ctrl.hasContext = true;
  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, 512,
                                      2000.0};
  KV_FUZZ_CHECK(p.audio()->lpVtbl->setupProcessing(p.audio(), &setup) == Steinberg_kResultOk);
  p.sampleRate = 2000.0f;
  KV_FUZZ_CHECK(p.component()->lpVtbl->activateBus(p.component(), Steinberg_Vst_MediaTypes_kAudio,
                                                   Steinberg_Vst_BusDirections_kOutput, 0, 1) == Steinberg_kResultOk);
  KV_FUZZ_CHECK(p.component()->lpVtbl->activateBus(p.component(), Steinberg_Vst_MediaTypes_kEvent,
                                                   Steinberg_Vst_BusDirections_kInput, 0, 1) == Steinberg_kResultOk);
  p.outputBus = p.midiBus = true;
  KV_FUZZ_CHECK(p.component()->lpVtbl->setActive(p.component(), 1) == Steinberg_kResultOk);
  p.renders = true;
}

void releaseAll(Sim& s) {
  if (s.proc.held.alive()) {
    // Whatever the run did, the state the processor saves now is valid.
    kvhost::MemoryStream out;
    KV_FUZZ_CHECK(s.proc.component()->lpVtbl->getState(s.proc.component(), out.stream()) == Steinberg_kResultOk);
    FuzzState values;
    fuzzCheckBlob(out.bytes(), values);
  }
  while (s.proc.held.alive()) checkedRelease(s.proc.held, s.proc.held.refs.size() - 1);
  while (s.ctrl.held.alive()) checkedRelease(s.ctrl.held, s.ctrl.held.refs.size() - 1);
  s.ctrl.handler = -1;
  checkHandlerRefs(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sim s(data, size);
  const int entries = 1 + s.in.byte() % 3;
  for (int i = 0; i < entries; ++i) KV_FUZZ_CHECK(ModuleEntry(nullptr));
  KV_FUZZ_CHECK(refs == entries && bindir != nullptr && datadir != nullptr);
  s.factory = GetPluginFactory();
  if (!s.in.rarely(8)) usualStart(s);
  for (int i = 0; i < 64 && !s.in.empty(); ++i) step(s);
  releaseAll(s);
  for (int i = entries; i > 0; --i) KV_FUZZ_CHECK(ModuleExit() == (i > 1));
  KV_FUZZ_CHECK(refs == 0 && bindir == nullptr && datadir == nullptr);
  return 0;
}
