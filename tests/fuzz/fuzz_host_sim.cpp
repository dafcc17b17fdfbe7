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
// call gives the result its arguments call for; process returns kResultOk,
// writes every sample of every channel it is given, each finite and of
// magnitude at most 1.000001 (zeros while not rendering), leaves the
// caller's flush-to-zero and denormals-are-zero bits as they were, and
// reports Level only as normalized values in 0 … 1; setActive(true) fails
// (kOutOfMemory) exactly when the test sample cannot be allocated; a saved
// state is always a valid blob; reference counts follow the references
// held; the module's entry count returns to zero.
//
// KV_FUZZ_DEBUG=1 in the environment traces the steps, sample rates, saved
// states and any bad sample of a run, for reading a finding.
#include "tests/fuzz/plugin_under_test.h"

#include <vector>

#include "host/component_handler.h"
#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/state_streams.h"

namespace {

// ---- Choices -----------------------------------------------------------------

const Steinberg_Vst_ParamID kParamIds[] = {paramIdVolume,          paramIdMasterTune, paramIdLevel,
                                           paramIdChannelPressure, paramIdPitchBend,  paramIdModWheel};

Steinberg_Vst_ParamID pickParamId(FuzzInput& in) {
  const uint8_t k = in.byte();
  if (k < 192) return kParamIds[k % 6];
  return in.u32();
}

int paramIndexOf(Steinberg_Vst_ParamID id) {
  for (int i = 0; i < 6; ++i)
    if (kParamIds[i] == id) return i;
  return -1;
}

// An interface ID: one the objects serve, one they do not, or 16 bytes.
struct Iid {
  Steinberg_TUID bytes;
};
Iid pickIid(FuzzInput& in) {
  static const char* const known[] = {
      Steinberg_FUnknown_iid,           Steinberg_IPluginBase_iid,
      Steinberg_Vst_IComponent_iid,     Steinberg_Vst_IAudioProcessor_iid,
      Steinberg_Vst_IProcessContextRequirements_iid,
      Steinberg_Vst_IEditController_iid, Steinberg_Vst_IMidiMapping_iid,
      Steinberg_Vst_IEditController2_iid, Steinberg_Vst_IConnectionPoint_iid,
      Steinberg_Vst_IUnitInfo_iid,      Steinberg_IBStream_iid,
      Steinberg_IPluginFactory_iid,
  };
  Iid id;
  const uint8_t k = in.byte();
  if (k < 240) {
    memcpy(id.bytes, known[k % (sizeof known / sizeof known[0])], 16);
  } else {
    in.bytes(id.bytes, 16);
  }
  return id;
}
bool iidIs(const Iid& id, const Steinberg_TUID other) { return memcmp(id.bytes, other, 16) == 0; }

double pickSampleRate(FuzzInput& in) {
  static const double table[] = {8000.0, 0.0,    -0.0,    -44100.0, NAN,     INFINITY, -INFINITY, 1.0,    0.5,
                                 100.0,  1000.0,  8000.0,   22050.0, 44100.0,  48000.0,   96000.0, 192000.0,
                                 209715.0, 209716.0, 384000.0, 1e6,   1e9,      1e20,      3.4e38, 3.5e38,
                                 1e300,  DBL_MAX, 5e-324,   1e-40,   -1e300,   1e-37,     1.2e-36, 1.3e-36};
  if (in.rarely(8)) return in.rawDouble();
  return in.pick(table);
}

Steinberg_int32 pickNumSamples(FuzzInput& in) {
  static const Steinberg_int32 table[] = {64, 0,  -1, INT32_MIN, 1,   2,   3,   4,    5,    7,    8,   15,
                                          16, 17, 63,        64,  100, 128, 256,  512,  1024, 4096, 8192};
  if (in.rarely(6)) return static_cast<Steinberg_int32>(in.range(-1000, 8192));
  return in.pick(table);
}

Steinberg_int32 pickSmallInt(FuzzInput& in) {
  static const Steinberg_int32 table[] = {0, 1, -1, 2, 3, 15, 16, 127, 128, 255, 256, INT32_MAX, INT32_MIN, 0, 1, 0};
  return in.rarely(8) ? in.i32() : in.pick(table);
}

// ---- The objects the host holds ------------------------------------------------

// A processor or controller record and the interface pointers the host holds
// on it, one reference each. The record is alive while `refs` is not empty.
struct Held {
  void* record = nullptr;
  std::vector<Steinberg_FUnknown*> refs;
  bool alive() const { return !refs.empty(); }
  void* at(size_t offset) const { return static_cast<char*>(record) + offset; }
};

struct Processor {
  Held held;
  bool hasContext = false;   // initialize stored a non-null context
  bool engineReady = false;  // an initialize ran since creation or the last terminate
  float sampleRate = 0.0f;
  bool outputBus = false, midiBus = false;
  bool renders = false;      // the last setActive(true) succeeded with both buses active
  Steinberg_Vst_IComponent* component() const { return static_cast<Steinberg_Vst_IComponent*>(held.at(0)); }
  Steinberg_Vst_IAudioProcessor* audio() const {
    return static_cast<Steinberg_Vst_IAudioProcessor*>(held.at(offsetof(pluginInstance, vtblIAudioProcessor)));
  }
  Steinberg_Vst_IProcessContextRequirements* requirements() const {
    return static_cast<Steinberg_Vst_IProcessContextRequirements*>(
        held.at(offsetof(pluginInstance, vtblIProcessContextRequirements)));
  }
};

struct Controller {
  Held held;
  bool hasContext = false;
  double midiValues[3] = {0.0, 0.5, 0.0};  // what the pseudo-parameters must read back
  int handler = -1;                         // index of the handler held, or -1
  Steinberg_Vst_IEditController* edit() const { return static_cast<Steinberg_Vst_IEditController*>(held.at(0)); }
  Steinberg_Vst_IMidiMapping* midi() const {
    return static_cast<Steinberg_Vst_IMidiMapping*>(held.at(offsetof(controllerInstance, vtblIMidiMapping)));
  }
};

struct Sim {
  explicit Sim(const uint8_t* data, size_t size) : in(data, size) {}
  FuzzInput in;
  Steinberg_IPluginFactory3* factory = nullptr;
  Processor proc;
  Controller ctrl;
  kvhost::ComponentHandler handlers[2];
  std::vector<uint8_t> lastBlob;  // the last state the processor saved
  int contextDummy = 0;
  Steinberg_FUnknown* context() { return reinterpret_cast<Steinberg_FUnknown*>(&contextDummy); }
};

void failNextAlloc(bool fail) { fuzzPluginMallocFailAt = fail ? fuzzPluginMallocCalls + 1 : 0; }
void allocOk() { fuzzPluginMallocFailAt = 0; }

// ---- Reference counting, shared by both objects ------------------------------

void checkedQueryInterface(Sim& s, Held& h, bool isProcessor) {
  if (!h.alive()) return;
  Steinberg_FUnknown* via = h.refs[s.in.byte() % h.refs.size()];
  const Iid iid = pickIid(s.in);
  void* obj = reinterpret_cast<void*>(&s);  // must be overwritten
  const Steinberg_tresult r = via->lpVtbl->queryInterface(via, iid.bytes, &obj);
  void* expected = nullptr;
  const bool base = iidIs(iid, Steinberg_FUnknown_iid) || iidIs(iid, Steinberg_IPluginBase_iid);
  if (isProcessor) {
    if (base || iidIs(iid, Steinberg_Vst_IComponent_iid)) expected = h.at(0);
    if (iidIs(iid, Steinberg_Vst_IAudioProcessor_iid)) expected = h.at(offsetof(pluginInstance, vtblIAudioProcessor));
    if (iidIs(iid, Steinberg_Vst_IProcessContextRequirements_iid))
      expected = h.at(offsetof(pluginInstance, vtblIProcessContextRequirements));
  } else {
    if (base || iidIs(iid, Steinberg_Vst_IEditController_iid)) expected = h.at(0);
    if (iidIs(iid, Steinberg_Vst_IMidiMapping_iid)) expected = h.at(offsetof(controllerInstance, vtblIMidiMapping));
  }
  KV_FUZZ_CHECK(r == (expected ? Steinberg_kResultOk : Steinberg_kNoInterface));
  KV_FUZZ_CHECK(obj == expected);
  if (expected) h.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
}

void checkedAddRef(Sim& s, Held& h) {
  if (!h.alive()) return;
  Steinberg_FUnknown* via = h.refs[s.in.byte() % h.refs.size()];
  KV_FUZZ_CHECK(via->lpVtbl->addRef(via) == h.refs.size() + 1);
  h.refs.push_back(via);
}

// Releases one held reference; true when it was the last (the record is gone).
bool checkedRelease(Held& h, size_t which) {
  Steinberg_FUnknown* via = h.refs[which];
  h.refs.erase(h.refs.begin() + static_cast<std::ptrdiff_t>(which));
  KV_FUZZ_CHECK(via->lpVtbl->release(via) == h.refs.size());
  if (h.alive()) return false;
  h.record = nullptr;
  return true;
}

void checkHandlerRefs(Sim& s) {
  for (int i = 0; i < 2; ++i) KV_FUZZ_CHECK(s.handlers[i].refs.outstanding() == (s.ctrl.handler == i ? 1 : 0));
}

void releaseSome(Sim& s) {
  const bool ofProcessor = s.in.flag();
  Held& h = ofProcessor ? s.proc.held : s.ctrl.held;
  if (!h.alive()) return;
  if (checkedRelease(h, s.in.byte() % h.refs.size())) {
    if (ofProcessor) {
      s.proc = Processor();
    } else {
      s.ctrl = Controller();  // the record gave up its handler reference
      checkHandlerRefs(s);
    }
  }
}

// ---- Factory --------------------------------------------------------------------

void factoryCalls(Sim& s) {
  Steinberg_IPluginFactory3* f = s.factory;
  FuzzInput& in = s.in;
  const Steinberg_int32 index = pickSmallInt(in);
  const bool known = index == 0 || index == 1;
  switch (in.byte() % 5) {
    case 0: {
      Steinberg_PFactoryInfo info;
      KV_FUZZ_CHECK(f->lpVtbl->getFactoryInfo(f, &info) == Steinberg_kResultOk);
      KV_FUZZ_CHECK(f->lpVtbl->countClasses(f) == 2);
      break;
    }
    case 1: {
      Steinberg_PClassInfo info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfo(f, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    case 2: {
      Steinberg_PClassInfo2 info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfo2(f, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    case 3: {
      Steinberg_PClassInfoW info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfoUnicode(f, index, &info) ==
                    (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    default:
      KV_FUZZ_CHECK(f->lpVtbl->setHostContext(f, s.context()) == Steinberg_kNotImplemented);
      break;
  }
}

void createObject(Sim& s) {
  FuzzInput& in = s.in;
  Steinberg_TUID cid;
  const uint8_t which = in.byte() % 8;
  if (which < 4) {
    memcpy(cid, dataPluginCID, 16);
  } else if (which < 7) {
    memcpy(cid, dataControllerCID, 16);
  } else {
    in.bytes(cid, 16);
  }
  const bool isProcessor = memcmp(cid, dataPluginCID, 16) == 0;
  const bool isController = memcmp(cid, dataControllerCID, 16) == 0;
  const Iid iid = pickIid(in);
  const bool base = iidIs(iid, Steinberg_FUnknown_iid) || iidIs(iid, Steinberg_IPluginBase_iid);
  const bool served = (isProcessor && (base || iidIs(iid, Steinberg_Vst_IComponent_iid))) ||
                      (isController && (base || iidIs(iid, Steinberg_Vst_IEditController_iid)));
  const bool noMemory = served && in.rarely(8);
  void* untouched = reinterpret_cast<void*>(&s);
  void* obj = untouched;
  failNextAlloc(noMemory);
  const Steinberg_tresult r = s.factory->lpVtbl->createInstance(s.factory, reinterpret_cast<Steinberg_FIDString>(cid),
                                                               reinterpret_cast<Steinberg_FIDString>(iid.bytes), &obj);
  allocOk();
  if (!isProcessor && !isController) {
    KV_FUZZ_CHECK(r == Steinberg_kNoInterface && obj == nullptr);
    return;
  }
  if (!served || noMemory) {
    KV_FUZZ_CHECK(r == (noMemory ? Steinberg_kOutOfMemory : Steinberg_kNoInterface) && obj == untouched);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk && obj != nullptr && obj != untouched);
  Held& h = isProcessor ? s.proc.held : s.ctrl.held;
  if (h.alive()) {
    Held extra;
    extra.record = obj;
    extra.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
    checkedRelease(extra, 0);
    return;
  }
  h.record = obj;
  h.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
}

// ---- Processor lifecycle ---------------------------------------------------------

void processorInitialize(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  Steinberg_FUnknown* ctx = s.in.rarely(6) ? nullptr : s.context();
  const Steinberg_tresult r = p.component()->lpVtbl->initialize(p.component(), ctx);
  if (p.hasContext) {
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  p.hasContext = ctx != nullptr;
  p.engineReady = true;
  p.sampleRate = 0.0f;
  p.outputBus = p.midiBus = false;
  p.renders = false;
}

void processorTerminate(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  KV_FUZZ_CHECK(p.component()->lpVtbl->terminate(p.component()) == Steinberg_kResultOk);
  p.hasContext = false;
  p.engineReady = false;
  p.renders = false;
}

void processorSetup(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  Steinberg_Vst_ProcessSetup setup;
  setup.processMode = pickSmallInt(s.in);
  setup.symbolicSampleSize = pickSmallInt(s.in);
  setup.maxSamplesPerBlock = pickSmallInt(s.in);
  setup.sampleRate = pickSampleRate(s.in);
  const Steinberg_tresult r = p.audio()->lpVtbl->setupProcessing(p.audio(), &setup);
  // NaN, negative, beyond float, and so small that the tone's step overflows: refused.
  const float asFloat = setup.sampleRate >= 0.0 && setup.sampleRate <= FLT_MAX ? static_cast<float>(setup.sampleRate) : -1.0f;
  const bool usable = asFloat == 0.0f || (asFloat > 0.0f && 440.0f / asFloat <= FLT_MAX);
  KV_FUZZ_CHECK(r == (usable ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
  if (usable) p.sampleRate = static_cast<float>(setup.sampleRate);
  if (getenv("KV_FUZZ_DEBUG")) fprintf(stderr, "sample rate %.17g (%.9g as float)\n", setup.sampleRate, p.sampleRate);
}

void processorActivateBus(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  FuzzInput& in = s.in;
  const Steinberg_Vst_MediaType type = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_Vst_BusDirection dir = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_int32 index = in.rarely(4) ? pickSmallInt(in) : 0;
  const Steinberg_TBool state = in.rarely(4) ? in.byte() : (in.flag() ? 0 : 1);
  const Steinberg_tresult r = p.component()->lpVtbl->activateBus(p.component(), type, dir, index, state);
  const bool audioOut = type == Steinberg_Vst_MediaTypes_kAudio && dir == Steinberg_Vst_BusDirections_kOutput;
  const bool eventIn = type == Steinberg_Vst_MediaTypes_kEvent && dir == Steinberg_Vst_BusDirections_kInput;
  if (index != 0 || !(audioOut || eventIn)) {
    KV_FUZZ_CHECK(r == Steinberg_kInvalidArgument);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  (audioOut ? p.outputBus : p.midiBus) = state != 0;
}

void processorSetActive(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  const bool on = s.in.byte() % 4 != 3;
  if (!on) {
    KV_FUZZ_CHECK(p.component()->lpVtbl->setActive(p.component(), 0) == Steinberg_kResultOk);
    p.renders = false;
    return;
  }
  if (!p.engineReady) return;  // activation needs an initialized component
  const uint64_t samples = engineTestToneLength(p.sampleRate);
  const uint64_t bytes = samples > UINT64_MAX / 4 ? UINT64_MAX : samples * 4;
  const bool injected = bytes != 0 && s.in.rarely(8);
  failNextAlloc(injected);
  const Steinberg_tresult r = p.component()->lpVtbl->setActive(p.component(), s.in.rarely(4) ? s.in.byte() | 1 : 1);
  allocOk();
  const bool fails = injected || bytes > kvFuzzMaxPluginBlock;
  KV_FUZZ_CHECK(r == (fails ? Steinberg_kOutOfMemory : Steinberg_kResultOk));
  p.renders = !fails && p.outputBus && p.midiBus;
}

// The calls that only answer: buses, arrangements, sample sizes, latency.
void processorQueries(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  FuzzInput& in = s.in;
  Steinberg_Vst_IComponent* c = p.component();
  Steinberg_Vst_IAudioProcessor* a = p.audio();
  const Steinberg_Vst_MediaType type = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_Vst_BusDirection dir = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_int32 index = in.rarely(3) ? pickSmallInt(in) : 0;
  const bool audioOut = type == Steinberg_Vst_MediaTypes_kAudio && dir == Steinberg_Vst_BusDirections_kOutput;
  const bool eventIn = type == Steinberg_Vst_MediaTypes_kEvent && dir == Steinberg_Vst_BusDirections_kInput;
  switch (in.byte() % 8) {
    case 0: {
      Steinberg_TUID cid;
      KV_FUZZ_CHECK(c->lpVtbl->getControllerClassId(c, cid) == Steinberg_kResultOk);
      KV_FUZZ_CHECK(memcmp(cid, dataControllerCID, 16) == 0);
      KV_FUZZ_CHECK(c->lpVtbl->getControllerClassId(c, nullptr) == Steinberg_kResultFalse);
      break;
    }
    case 1:
      KV_FUZZ_CHECK(c->lpVtbl->setIoMode(c, pickSmallInt(in)) == Steinberg_kNotImplemented);
      KV_FUZZ_CHECK(c->lpVtbl->getRoutingInfo(c, nullptr, nullptr) == Steinberg_kNotImplemented);
      break;
    case 2:
      KV_FUZZ_CHECK(c->lpVtbl->getBusCount(c, type, dir) == (audioOut || eventIn ? 1 : 0));
      break;
    case 3: {
      Steinberg_Vst_BusInfo info;
      memset(&info, 0x5A, sizeof info);
      const Steinberg_tresult r = c->lpVtbl->getBusInfo(c, type, dir, index, &info);
      KV_FUZZ_CHECK(r == ((audioOut || eventIn) && index == 0 ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      if (r == Steinberg_kResultOk) KV_FUZZ_CHECK(memcmp(&info, audioOut ? &busInfoAudioOutput : &busInfoMidiInput, sizeof info) == 0);
      break;
    }
    case 4: {
      // Arrays as long as the counts say (at most 8 entries are made; the
      // processor looks at an output only when there is exactly one).
      const Steinberg_int32 numIns = in.rarely(2) ? 0 : pickSmallInt(in);
      const Steinberg_int32 numOuts = in.rarely(2) ? 1 : pickSmallInt(in);
      std::vector<Steinberg_Vst_SpeakerArrangement> ins(8), outs(8);
      for (auto& v : ins) v = in.rarely(2) ? Steinberg_Vst_SpeakerArr_kMono : in.u64();
      for (auto& v : outs) v = in.rarely(2) ? Steinberg_Vst_SpeakerArr_kMono : in.u64();
      const Steinberg_tresult r = a->lpVtbl->setBusArrangements(a, ins.data(), numIns, outs.data(), numOuts);
      Steinberg_tresult expected = Steinberg_kResultOk;
      if (numIns < 0 || numOuts < 0) {
        expected = Steinberg_kInvalidArgument;
      } else if (numIns != 0 || numOuts != 1 || outs[0] != Steinberg_Vst_SpeakerArr_kMono) {
        expected = Steinberg_kResultFalse;
      }
      KV_FUZZ_CHECK(r == expected);
      break;
    }
    case 5: {
      Steinberg_Vst_SpeakerArrangement arr = 12345;
      const Steinberg_tresult r = a->lpVtbl->getBusArrangement(a, dir, index, &arr);
      const bool ok = dir == Steinberg_Vst_BusDirections_kOutput && index == 0;
      KV_FUZZ_CHECK(r == (ok ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      KV_FUZZ_CHECK(arr == (ok ? Steinberg_Vst_SpeakerArr_kMono : 12345));
      break;
    }
    case 6: {
      const Steinberg_int32 size = pickSmallInt(in);
      KV_FUZZ_CHECK(a->lpVtbl->canProcessSampleSize(a, size) ==
                    (size == Steinberg_Vst_SymbolicSampleSizes_kSample32 ? Steinberg_kResultOk : Steinberg_kNotImplemented));
      KV_FUZZ_CHECK(a->lpVtbl->setProcessing(a, in.byte()) == Steinberg_kNotImplemented);
      break;
    }
    default:
      KV_FUZZ_CHECK(a->lpVtbl->getLatencySamples(a) == 0);
      KV_FUZZ_CHECK(a->lpVtbl->getTailSamples(a) == 0);
      KV_FUZZ_CHECK(p.requirements()->lpVtbl->getProcessContextRequirements(p.requirements()) == 0);
      break;
  }
}

// ---- Process ----------------------------------------------------------------------

constexpr float kUnwritten = 7.0f;  // what the host's buffers hold before process

// One block's host side: output buses whose arrays and channels are exactly
// as long as their counts, optional input buses, events, parameter queues.
struct Block {
  Steinberg_Vst_ProcessData data;
  std::vector<Steinberg_Vst_AudioBusBuffers> outBuses, inBuses;
  std::vector<std::vector<float*>> channelArrays;  // one per bus, as long as numChannels
  std::vector<float*> allocations;
  kvhost::ParameterChanges inChanges, outChanges;
  kvhost::EventList events;

  Block() { memset(&data, 0, sizeof data); }
  ~Block() {
    for (float* a : allocations) free(a);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  size_t samples() const { return data.numSamples > 0 ? static_cast<size_t>(data.numSamples) : 0; }

  float* newChannel() {
    float* c = static_cast<float*>(malloc(samples() * sizeof(float) + (samples() == 0 ? 1 : 0)));
    for (size_t i = 0; i < samples(); ++i) c[i] = kUnwritten;
    allocations.push_back(c);
    return c;
  }

  void buses(FuzzInput& in, std::vector<Steinberg_Vst_AudioBusBuffers>& list, Steinberg_int32 count) {
    if (count <= 0) return;
    list.resize(static_cast<size_t>(count));
    for (Steinberg_Vst_AudioBusBuffers& bus : list) {
      memset(&bus, 0, sizeof bus);
      static const Steinberg_int32 channelCounts[] = {1, 1, 1, 0, 2, 3, -1};
      bus.numChannels = in.pick(channelCounts);
      bus.silenceFlags = in.rarely(4) ? in.u64() : 0;
      if (bus.numChannels <= 0 || in.rarely(16)) continue;  // no channel array
      channelArrays.emplace_back(static_cast<size_t>(bus.numChannels));
      for (float*& c : channelArrays.back()) c = in.rarely(16) ? nullptr : newChannel();
      bus.channelBuffers32 = channelArrays.back().data();
    }
  }

  void parameterQueues(FuzzInput& in) {
    const size_t queues = in.byte() % 7;
    for (size_t q = 0; q < queues; ++q) {
      std::vector<kvhost::ParamPoint> points(in.byte() % 5);
      for (kvhost::ParamPoint& pt : points) {
        const Steinberg_int32 last = static_cast<Steinberg_int32>(static_cast<int64_t>(data.numSamples) - 1);
        const Steinberg_int32 offsets[] = {0, 0, 1, last, data.numSamples, -1, 100, INT32_MAX, INT32_MIN};
        pt.sampleOffset = in.rarely(8) ? in.i32() : in.pick(offsets);
        pt.value = in.interestingDouble();
      }
      kvhost::ParamValueQueue& queue = inChanges.add(pickParamId(in), std::move(points));
      if (in.rarely(10)) {
        queue.pointCountLies = true;
        const Steinberg_int32 lies[] = {-1, 0, 1, 2, 5, 100, INT32_MIN};
        queue.lyingPointCount = in.pick(lies);
      }
      queue.getPointFails = in.rarely(16);
    }
    if (in.rarely(10)) {
      inChanges.countLies = true;
      inChanges.lyingCount = static_cast<Steinberg_int32>(in.range(-2, 10));
    }
    if (in.rarely(10)) inChanges.nullAt.push_back(static_cast<Steinberg_int32>(in.byte() % 4));
  }

  void noteEvents(FuzzInput& in) {
    const size_t count = in.byte() % 9;
    for (size_t i = 0; i < count; ++i) {
      Steinberg_Vst_Event e;
      memset(&e, 0, sizeof e);
      const uint8_t kind = in.byte();
      e.type = kind < 100 ? 0 : kind < 200 ? 1 : in.u16();
      e.busIndex = in.rarely(8) ? in.i32() : 0;
      e.sampleOffset = in.rarely(4) ? in.i32() : static_cast<Steinberg_int32>(in.range(0, 64));
      static const Steinberg_int16 pitches[] = {69, 60, 81, 0, 127, 128, 255, -1, 32767, -32768, 57, 93};
      const Steinberg_int16 channel = in.rarely(6) ? static_cast<Steinberg_int16>(in.u16()) : static_cast<Steinberg_int16>(in.byte() % 16);
      const Steinberg_int16 pitch = in.rarely(4) ? static_cast<Steinberg_int16>(in.u16()) : in.pick(pitches);
      const float velocity = in.rarely(2) ? in.interestingFloat() : 1.0f;
      if (e.type == 1) {
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = velocity;
      } else {
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.length = in.i32();
      }
      events.events.push_back(e);
    }
    if (in.rarely(8)) events.failAt.push_back(static_cast<Steinberg_int32>(in.byte() % 8));
    if (in.rarely(10)) {
      events.countLies = true;
      events.lyingCount = static_cast<Steinberg_int32>(in.range(-2, 12));
    }
  }

  void build(FuzzInput& in) {
    data.processMode = in.rarely(4) ? in.i32() : in.byte() % 3;
    data.symbolicSampleSize = in.rarely(8) ? in.i32() : Steinberg_Vst_SymbolicSampleSizes_kSample32;
    data.numSamples = pickNumSamples(in);
    static const Steinberg_int32 busCounts[] = {1, 1, 1, 1, 0, 2, 3, -1};
    data.numOutputs = in.pick(busCounts);
    buses(in, outBuses, data.numOutputs);
    data.outputs = outBuses.empty() || in.rarely(16) ? nullptr : outBuses.data();
    if (in.rarely(4)) {
      data.numInputs = in.pick(busCounts);
      buses(in, inBuses, data.numInputs);
      data.inputs = inBuses.empty() ? nullptr : inBuses.data();
    }
    if (!in.rarely(6)) {
      parameterQueues(in);
      data.inputParameterChanges = inChanges.changes();
    }
    if (!in.rarely(6)) {
      outChanges.addParameterDataFails = in.rarely(10);
      data.outputParameterChanges = outChanges.changes();
    }
    if (!in.rarely(6)) {
      noteEvents(in);
      data.inputEvents = events.list();
    }
  }
};

void checkBlockOutput(const Processor& p, const Block& b) {
  if (!b.data.outputs) return;
  bool first = true;  // the first channel gathered goes to the engine when rendering
  for (const Steinberg_Vst_AudioBusBuffers& bus : b.outBuses) {
    for (Steinberg_int32 c = 0; c < bus.numChannels; ++c) {
      float* ch = bus.channelBuffers32 ? bus.channelBuffers32[c] : nullptr;
      const bool engineChannel = first && p.renders;
      first = false;
      if (!ch) continue;
      for (size_t i = 0; i < b.samples(); ++i) {
        const float v = ch[i];
        if (getenv("KV_FUZZ_DEBUG") && !(v == v && fabsf(v) <= 1.000001f))
          fprintf(stderr, "sample %zu of %zu: %.9g (renders %d, engine channel %d)\n", i, b.samples(), v, p.renders, engineChannel);
        KV_FUZZ_CHECK(v == v && fabsf(v) <= 1.000001f);
        if (!engineChannel) KV_FUZZ_CHECK(bitsOf(v) == 0);
      }
    }
  }
}

void checkLevelReports(Block& b) {
  for (size_t q = 0; q < b.outChanges.size(); ++q) {
    kvhost::ParamValueQueue& queue = b.outChanges.at(q);
    KV_FUZZ_CHECK(queue.id() == paramIdLevel);
    for (const kvhost::ParamPoint& pt : queue.points) KV_FUZZ_CHECK(pt.value >= 0.0 && pt.value <= 1.0);
  }
}

void processBlock(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive() || !p.engineReady) return;  // process needs an initialized component
  Block b;
  b.build(s.in);
  // The caller's own flush-to-zero and denormals-are-zero bits, any of the four.
  const unsigned hostMode = _mm_getcsr();
  const uint8_t modeBits = s.in.byte();
  const unsigned callerMode = (hostMode & ~0x8040u) | (modeBits & 1 ? 0x8000u : 0) | (modeBits & 2 ? 0x40u : 0);
  _mm_setcsr(callerMode);
  const Steinberg_tresult r = p.audio()->lpVtbl->process(p.audio(), &b.data);
  const unsigned after = _mm_getcsr();
  _mm_setcsr(hostMode);
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  KV_FUZZ_CHECK((after & 0x8040u) == (callerMode & 0x8040u));
  checkBlockOutput(p, b);
  checkLevelReports(b);
}

// ---- State ------------------------------------------------------------------------

void processorGetState(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  kvhost::MemoryStream out;
  if (s.in.rarely(6)) out.faults.writeLimit = static_cast<int32_t>(s.in.range(0, 8));
  const bool noMemory = s.in.rarely(10);
  failNextAlloc(noMemory);
  const Steinberg_tresult r = p.component()->lpVtbl->getState(p.component(), out.stream());
  allocOk();
  // getState allocates nothing: a failing allocator changes nothing.
  const bool full = out.faults.writeLimit < 0 || out.faults.writeLimit >= 8;
  KV_FUZZ_CHECK(r == (full ? Steinberg_kResultOk : Steinberg_kResultFalse));
  if (!full) return;
  float values[2];
  fuzzCheckBlob(out.bytes(), values);
  s.lastBlob = out.bytes();
}

// The stream for a state call: the processor's last saved state, or any.
FuzzStreamPlan statePlan(Sim& s) {
  if (!s.lastBlob.empty() && s.in.rarely(3)) {
    FuzzStreamPlan plan;
    plan.bytes = s.lastBlob;
    return plan;
  }
  return fuzzStreamPlan(s.in);
}

void processorSetState(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  const FuzzStreamPlan plan = statePlan(s);
  kvhost::MemoryStream stream(plan.bytes);
  plan.applyTo(stream);
  const Steinberg_tresult r = p.component()->lpVtbl->setState(p.component(), stream.stream());
  float loaded[2] = {0.0f, 0.0f};
  const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
  if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
  if (r != Steinberg_kResultOk || !plan.clean) return;
  // Before any process, the state saved is the state loaded.
  kvhost::MemoryStream out;
  KV_FUZZ_CHECK(p.component()->lpVtbl->getState(p.component(), out.stream()) == Steinberg_kResultOk);
  float values[2];
  fuzzCheckBlob(out.bytes(), values);
  KV_FUZZ_CHECK(bitsOf(values[0]) == bitsOf(loaded[0]) && bitsOf(values[1]) == bitsOf(loaded[1]));
}

// ---- Controller ---------------------------------------------------------------------

void controllerLifecycle(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  if (s.in.flag()) {
    KV_FUZZ_CHECK(c.edit()->lpVtbl->terminate(c.edit()) == Steinberg_kResultOk);
    c.hasContext = false;
    return;
  }
  Steinberg_FUnknown* ctx = s.in.rarely(6) ? nullptr : s.context();
  const Steinberg_tresult r = c.edit()->lpVtbl->initialize(c.edit(), ctx);
  KV_FUZZ_CHECK(r == (c.hasContext ? Steinberg_kResultFalse : Steinberg_kResultOk));
  if (r != Steinberg_kResultOk) return;
  c.hasContext = ctx != nullptr;
  c.midiValues[0] = 0.0;
  c.midiValues[1] = 0.5;
  c.midiValues[2] = 0.0;
}

void controllerComponentState(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  const FuzzStreamPlan plan = statePlan(s);
  kvhost::MemoryStream stream(plan.bytes);
  plan.applyTo(stream);
  const Steinberg_tresult r = c.edit()->lpVtbl->setComponentState(c.edit(), stream.stream());
  float loaded[2];
  const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
  if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
  if (r != Steinberg_kResultOk) return;
  for (int i = 0; i < 2; ++i) {
    const double n = c.edit()->lpVtbl->getParamNormalized(c.edit(), kParamIds[i]);
    KV_FUZZ_CHECK(n >= 0.0 && n <= 1.0);
  }
}

void controllerValues(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  FuzzInput& in = s.in;
  Steinberg_Vst_IEditController* e = c.edit();
  const Steinberg_Vst_ParamID id = pickParamId(in);
  const int i = paramIndexOf(id);
  const double v = in.interestingDouble();
  switch (in.byte() % 6) {
    case 0: {
      // A NaN is refused for every parameter and stored nowhere.
      const bool nan = v != v;
      KV_FUZZ_CHECK(e->lpVtbl->setParamNormalized(e, id, v) ==
                    (i < 0 ? Steinberg_kResultFalse : nan ? Steinberg_kInvalidArgument : Steinberg_kResultOk));
      if (i >= 3 && !nan) c.midiValues[i - 3] = v;
      break;
    }
    case 1: {
      const double n = e->lpVtbl->getParamNormalized(e, id);
      if (i >= 3) KV_FUZZ_CHECK(bitsOf(n) == bitsOf(c.midiValues[i - 3]));
      if (i >= 0 && i < 3) KV_FUZZ_CHECK(n >= 0.0 && n <= 1.0);  // a NaN never gets in
      break;
    }
    case 2: {
      const double plain = e->lpVtbl->normalizedParamToPlain(e, id, v);
      const double back = e->lpVtbl->plainParamToNormalized(e, id, v);
      if (i < 0 || i >= 3) KV_FUZZ_CHECK(bitsOf(plain) == bitsOf(v) && bitsOf(back) == bitsOf(v));
      break;
    }
    case 3: {
      Steinberg_Vst_ParameterInfo info;
      const Steinberg_int32 index = pickSmallInt(in);
      const bool known = index >= 0 && index < 6;
      KV_FUZZ_CHECK(e->lpVtbl->getParameterInfo(e, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kResultFalse));
      if (known) KV_FUZZ_CHECK(info.id == parameterInfo[index].id);
      KV_FUZZ_CHECK(e->lpVtbl->getParameterCount(e) == 6);
      break;
    }
    case 4: {
      Steinberg_Vst_String128 text;
      text[127] = 0x5A5A;
      const Steinberg_tresult r = e->lpVtbl->getParamStringByValue(e, id, v, text);
      KV_FUZZ_CHECK(r == (i < 0 ? Steinberg_kResultFalse : Steinberg_kResultOk));
      if (r == Steinberg_kResultOk) {
        size_t n = 0;
        while (n < 128 && text[n] != 0) ++n;
        KV_FUZZ_CHECK(n < 128);
        double back = -1.0;
        KV_FUZZ_CHECK(e->lpVtbl->getParamValueByString(e, id, text, &back) == Steinberg_kResultOk);
      }
      break;
    }
    default: {
      KV_FUZZ_CHECK(e->lpVtbl->createView(e, "editor") == nullptr);
      kvhost::MemoryStream stream;
      KV_FUZZ_CHECK(e->lpVtbl->setState(e, stream.stream()) == Steinberg_kNotImplemented);
      KV_FUZZ_CHECK(e->lpVtbl->getState(e, stream.stream()) == Steinberg_kNotImplemented);
      KV_FUZZ_CHECK(stream.readCalls + stream.writeCalls + stream.seekCalls + stream.tellCalls == 0);
      break;
    }
  }
}

void controllerHandler(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  const int which = s.in.byte() % 3 - 1;  // -1: null
  Steinberg_Vst_IComponentHandler* h = which < 0 ? nullptr : s.handlers[which].handler();
  KV_FUZZ_CHECK(c.edit()->lpVtbl->setComponentHandler(c.edit(), h) == Steinberg_kResultOk);
  c.handler = which;
  checkHandlerRefs(s);
}

void controllerMidiMapping(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  FuzzInput& in = s.in;
  const Steinberg_int32 bus = in.rarely(4) ? pickSmallInt(in) : 0;
  const Steinberg_int16 channel = static_cast<Steinberg_int16>(in.rarely(4) ? in.u16() : in.byte() % 16);
  const Steinberg_Vst_CtrlNumber number = static_cast<Steinberg_Vst_CtrlNumber>(in.rarely(4) ? in.u16() : in.byte() % 132);
  Steinberg_Vst_ParamID id = 0xFFFFFFFFu;
  const Steinberg_tresult r = c.midi()->lpVtbl->getMidiControllerAssignment(c.midi(), bus, channel, number, &id);
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse || r == Steinberg_kInvalidArgument);
  if (r == Steinberg_kResultOk) KV_FUZZ_CHECK(paramIndexOf(id) >= 3);
  if (r != Steinberg_kResultOk) KV_FUZZ_CHECK(id == 0xFFFFFFFFu);
}

// ---- The run ------------------------------------------------------------------------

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
    case 7: case 8: case 9: processBlock(s); break;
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
    float values[2];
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
