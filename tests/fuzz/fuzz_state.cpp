// Fuzz target: the component state from hostile streams. The processor's
// setState and the controller's setComponentState get arbitrary contents
// through streams whose seek, tell and read may fail or lie; getState writes
// into streams that may come up short; empty process blocks take loaded
// values into the engine in between.
//
// Invariants, beyond no sanitizer report: each call answers kResultOk or
// kResultFalse; a well-behaved stream gives exactly the blob's clamped values
// (or a refusal that changes nothing); any stream gives either a refusal
// that changes nothing or values within range; getState always saves a
// valid blob, bit for bit what was loaded; no state call allocates, and a
// failing allocator changes no result.
#include "tests/fuzz/plugin_under_test.h"

#include "host/memory_stream.h"
#include "host/process_block.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/state_streams.h"

namespace {

// Makes the plug-in's next allocation fail when `fail`; undone by allocOk.
// The state calls allocate nothing, so their results must not depend on it.
void failNextAlloc(bool fail) { fuzzPluginMallocFailAt = fail ? fuzzPluginMallocCalls + 1 : 0; }
void allocOk() { fuzzPluginMallocFailAt = 0; }

struct Objects {
  Steinberg_Vst_IComponent* component = nullptr;
  Steinberg_Vst_IAudioProcessor* processor = nullptr;
  Steinberg_Vst_IEditController* controller = nullptr;
  Steinberg_FUnknown* context = reinterpret_cast<Steinberg_FUnknown*>(&context);  // stored, never called
};

void create(Objects& o) {
  Steinberg_IPluginFactory3* f = GetPluginFactory();
  void* obj = nullptr;
  KV_FUZZ_CHECK(f->lpVtbl->createInstance(f, reinterpret_cast<Steinberg_FIDString>(dataPluginCID),
                                          reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IComponent_iid),
                                          &obj) == Steinberg_kResultOk);
  o.component = static_cast<Steinberg_Vst_IComponent*>(obj);
  KV_FUZZ_CHECK(o.component->lpVtbl->queryInterface(o.component, Steinberg_Vst_IAudioProcessor_iid, &obj) == Steinberg_kResultOk);
  o.processor = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
  KV_FUZZ_CHECK(f->lpVtbl->createInstance(f, reinterpret_cast<Steinberg_FIDString>(dataControllerCID),
                                          reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IEditController_iid),
                                          &obj) == Steinberg_kResultOk);
  o.controller = static_cast<Steinberg_Vst_IEditController*>(obj);
  KV_FUZZ_CHECK(o.component->lpVtbl->initialize(o.component, o.context) == Steinberg_kResultOk);
  KV_FUZZ_CHECK(o.controller->lpVtbl->initialize(o.controller, o.context) == Steinberg_kResultOk);
}

void destroy(Objects& o) {
  o.component->lpVtbl->terminate(o.component);
  o.controller->lpVtbl->terminate(o.controller);
  KV_FUZZ_CHECK(o.processor->lpVtbl->release(o.processor) == 1);
  KV_FUZZ_CHECK(o.component->lpVtbl->release(o.component) == 0);
  KV_FUZZ_CHECK(o.controller->lpVtbl->release(o.controller) == 0);
}

// getState into a stream that may accept less than a whole blob; with a
// full write, the blob is valid and equal to `expected`.
void checkGetState(Objects& o, FuzzInput& in, const FuzzState& expected) {
  const int32_t blob = static_cast<int32_t>(stateBlobSize);
  kvhost::MemoryStream out;
  if (in.rarely(4)) out.faults.writeLimit = static_cast<int32_t>(in.range(0, blob));
  if (in.rarely(4)) out.faults.writeResult = Steinberg_kResultFalse;
  const bool noMemory = in.rarely(8);
  failNextAlloc(noMemory);
  const unsigned long allocations = fuzzPluginMallocCalls;
  const Steinberg_tresult r = o.component->lpVtbl->getState(o.component, out.stream());
  KV_FUZZ_CHECK(fuzzPluginMallocCalls == allocations);
  allocOk();
  // The state calls allocate nothing: a failing allocator changes nothing.
  const bool full = out.faults.writeLimit < 0 || out.faults.writeLimit >= blob;
  KV_FUZZ_CHECK(r == (full ? Steinberg_kResultOk : Steinberg_kResultFalse));
  KV_FUZZ_CHECK(out.writeCalls == 1);
  if (!full) return;
  FuzzState saved;
  fuzzCheckBlob(out.bytes(), saved);
  KV_FUZZ_CHECK(fuzzSameState(saved, expected));
}

void processEmptyBlock(Objects& o) {
  kvhost::ProcessBlock empty(0);
  KV_FUZZ_CHECK(empty.process(o.processor) == Steinberg_kResultOk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Objects o;
  create(o);
  FuzzState procState = fuzzDefaultState();  // what the processor's state must hold
  double ctrlNormalized[stateValueCount];    // what the controller must report for each place, normalized
  for (size_t place = 0; place < stateValueCount; ++place)
    ctrlNormalized[place] = o.controller->lpVtbl->getParamNormalized(o.controller, fuzzStateId(place));
  for (int step = 0; step < 16 && !in.empty(); ++step) {
    switch (in.byte() % 4) {
      case 0: {
        const FuzzStreamPlan plan = fuzzStreamPlan(in);
        kvhost::MemoryStream s(plan.bytes);
        plan.applyTo(s);
        const bool noMemory = in.rarely(8);
        failNextAlloc(noMemory);
        const unsigned long allocations = fuzzPluginMallocCalls;
        const Steinberg_tresult r = o.component->lpVtbl->setState(o.component, s.stream());
        KV_FUZZ_CHECK(fuzzPluginMallocCalls == allocations);
        allocOk();
        KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
        FuzzState loaded = {};
        const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
        if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
        if (r == Steinberg_kResultOk) {
          // From a lying stream the values are whatever it let through; the
          // saved blob shows them, and they must be valid.
          kvhost::MemoryStream peek;
          KV_FUZZ_CHECK(o.component->lpVtbl->getState(o.component, peek.stream()) == Steinberg_kResultOk);
          fuzzCheckBlob(peek.bytes(), procState);
          if (plan.clean) KV_FUZZ_CHECK(fuzzSameState(procState, loaded));
        }
        break;
      }
      case 1: {
        const FuzzStreamPlan plan = fuzzStreamPlan(in);
        kvhost::MemoryStream s(plan.bytes);
        plan.applyTo(s);
        const bool noMemory = in.rarely(8);
        failNextAlloc(noMemory);
        const unsigned long allocations = fuzzPluginMallocCalls;
        const Steinberg_tresult r = o.controller->lpVtbl->setComponentState(o.controller, s.stream());
        KV_FUZZ_CHECK(fuzzPluginMallocCalls == allocations);
        allocOk();
        KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
        FuzzState loaded = {};
        const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
        if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
        for (size_t place = 0; place < stateValueCount; ++place) {
          const double n = o.controller->lpVtbl->getParamNormalized(o.controller, fuzzStateId(place));
          KV_FUZZ_CHECK(n >= 0.0 && n <= 1.0);
          if (r == Steinberg_kResultOk) {
            ctrlNormalized[place] = n;
            if (plan.clean) {
              // The controller keeps the clamped value in double precision;
              // a place an older blob lacks takes the plain default.
              const parameterData& rec = fuzzStateRecord(place);
              float raw;
              double v = rec.defaultValue;
              if (fuzzStoredValue(plan.bytes, place, raw)) {
                v = raw;
                if (v < rec.minValue) v = rec.minValue;
                if (v > rec.maxValue) v = rec.maxValue;
              }
              KV_FUZZ_CHECK(bitsOf(n) == bitsOf(paramMapToNormalized(rec, v)));
            }
          } else {
            KV_FUZZ_CHECK(bitsOf(n) == bitsOf(ctrlNormalized[place]));
          }
        }
        break;
      }
      case 2: checkGetState(o, in, procState); break;
      default: processEmptyBlock(o); break;
    }
  }
  checkGetState(o, in, procState);
  destroy(o);
  return 0;
}
