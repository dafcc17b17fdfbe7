// The host simulator's state and choices: the objects the host holds (a
// processor, a controller, two component handlers) and the references it
// holds on them, the values it picks from the fuzzer's bytes, and the
// reference counting calls and the state streams shared by both objects.
//
// Part of the host simulator: fuzz_host_sim.cpp makes one translation unit of
// these headers and the plug-in, which comes first (plugin_under_test.h).
#pragma once

#include "tests/fuzz/plugin_under_test.h"

#include <vector>

#include "host/component_handler.h"
#include "tests/fuzz/fuzz_parameters.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/state_streams.h"

namespace hostsim {

// ---- Choices ----------------------------------------------------------------

// Mostly a parameter of the table, else any 32-bit ID.
inline Steinberg_Vst_ParamID pickParamId(FuzzInput& in) { return fuzzParameterId(in, kFuzzHostSimTableChoices); }

// The number of MIDI pseudo-parameters: the rows after the real ones.
inline constexpr size_t kMidiParamCount = parameterCount - parameterRealCount;

// An interface ID: one the objects serve, one they do not, or 16 bytes.
struct Iid {
  Steinberg_TUID bytes;
};
inline Iid pickIid(FuzzInput& in) {
  static const char* const known[] = {
      Steinberg_FUnknown_iid,
      Steinberg_IPluginBase_iid,
      Steinberg_Vst_IComponent_iid,
      Steinberg_Vst_IAudioProcessor_iid,
      Steinberg_Vst_IProcessContextRequirements_iid,
      Steinberg_Vst_IEditController_iid,
      Steinberg_Vst_IMidiMapping_iid,
      Steinberg_Vst_IEditController2_iid,
      Steinberg_Vst_IConnectionPoint_iid,
      Steinberg_Vst_IUnitInfo_iid,
      Steinberg_IBStream_iid,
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
inline bool iidIs(const Iid& id, const Steinberg_TUID other) { return memcmp(id.bytes, other, 16) == 0; }

inline double pickSampleRate(FuzzInput& in) {
  static const double table[] = {8000.0,   0.0,      -0.0,   -44100.0, NAN,     INFINITY, -INFINITY, 1.0,      0.5,
                                 100.0,    1000.0,   8000.0, 22050.0,  44100.0, 48000.0,  96000.0,   192000.0, 209715.0,
                                 209716.0, 384000.0, 1e6,    1e9,      1e20,    3.4e38,   3.5e38,    1e300,    DBL_MAX,
                                 5e-324,   1e-40,    -1e300, 1e-37,    1.2e-36, 1.3e-36};
  if (in.rarely(8)) return in.rawDouble();
  return in.pick(table);
}

inline Steinberg_int32 pickNumSamples(FuzzInput& in) {
  static const Steinberg_int32 table[] = {64, 0,  -1, INT32_MIN, 1,   2,   3,   4,   5,    7,    8,   15,
                                          16, 17, 63, 64,        100, 128, 256, 512, 1024, 4096, 8192};
  if (in.rarely(6)) return static_cast<Steinberg_int32>(in.range(-1000, 8192));
  return in.pick(table);
}

inline Steinberg_int32 pickSmallInt(FuzzInput& in) {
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
  bool renders = false;  // the last setActive(true) succeeded with both buses active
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
  double midiValues[kMidiParamCount] = {};  // what the pseudo-parameters must read back
  int handler = -1;                         // index of the handler held, or -1
  Controller() { setMidiDefaults(); }
  // The pseudo-parameters' table defaults, as creation and initialize set them.
  void setMidiDefaults() {
    for (size_t k = 0; k < kMidiParamCount; ++k) midiValues[k] = parameterInfo[parameterRealCount + k].defaultNormalizedValue;
  }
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

inline void failNextAlloc(bool fail) { fuzzPluginMallocFailAt = fail ? fuzzPluginMallocCalls + 1 : 0; }
inline void allocOk() { fuzzPluginMallocFailAt = 0; }

// ---- Reference counting, shared by both objects ------------------------------

inline void checkedQueryInterface(Sim& s, Held& h, bool isProcessor) {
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

inline void checkedAddRef(Sim& s, Held& h) {
  if (!h.alive()) return;
  Steinberg_FUnknown* via = h.refs[s.in.byte() % h.refs.size()];
  KV_FUZZ_CHECK(via->lpVtbl->addRef(via) == h.refs.size() + 1);
  h.refs.push_back(via);
}

// Releases one held reference; true when it was the last (the record is gone).
inline bool checkedRelease(Held& h, size_t which) {
  Steinberg_FUnknown* via = h.refs[which];
  h.refs.erase(h.refs.begin() + static_cast<std::ptrdiff_t>(which));
  KV_FUZZ_CHECK(via->lpVtbl->release(via) == h.refs.size());
  if (h.alive()) return false;
  h.record = nullptr;
  return true;
}

inline void checkHandlerRefs(Sim& s) {
  for (int i = 0; i < 2; ++i) KV_FUZZ_CHECK(s.handlers[i].refs.outstanding() == (s.ctrl.handler == i ? 1 : 0));
}

inline void releaseSome(Sim& s) {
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

// The stream for a state call: the processor's last saved state, or any.
inline FuzzStreamPlan statePlan(Sim& s) {
  if (!s.lastBlob.empty() && s.in.rarely(3)) {
    FuzzStreamPlan plan;
    plan.bytes = s.lastBlob;
    return plan;
  }
  return fuzzStreamPlan(s.in);
}

}  // namespace hostsim
