// The host simulator's calls on the controller: initialize and terminate,
// the component state, parameter values, texts and information, the
// component handler, and the MIDI controller assignments.
//
// Part of the host simulator: fuzz_host_sim.cpp makes one translation unit of
// these headers and the plug-in, which comes first (plugin_under_test.h).
#pragma once

#include "tests/fuzz/host_sim/sim.h"

#include "host/memory_stream.h"
#include "tests/fuzz/state_streams.h"

namespace hostsim {

// One flag picks between terminate, which must succeed even when no context is held, and
// initialize, whose answer hangs on the model's hasContext: a second initialize while a context is
// held must give kResultFalse.
inline void controllerLifecycle(Sim& s) {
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
  // A null context is accepted but not counted as held, so the next initialize is again expected
  // to succeed.
  c.hasContext = ctx != nullptr;
  // Done after each accepted initialize, null context included; a refused one returns above and
  // leaves the model's MIDI values as they were.
  c.setMidiDefaults();
}

inline void controllerComponentState(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  const FuzzStreamPlan plan = statePlan(s);
  kvhost::MemoryStream stream(plan.bytes);
  plan.applyTo(stream);
  const Steinberg_tresult r = c.edit()->lpVtbl->setComponentState(c.edit(), stream.stream());
  FuzzState loaded;
  const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
  // The expected answer is worked out from the bytes alone, so it binds only for a clean plan; for
  // other plans either answer passes.
  if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
  if (r != Steinberg_kResultOk) return;
  // Values are held to their range here, not compared with the loaded state. A NaN fails too,
  // since both comparisons are false for it.
  for (size_t place = 0; place < stateValueCount; ++place) {
    const double n = c.edit()->lpVtbl->getParamNormalized(c.edit(), fuzzStateId(place));
    KV_FUZZ_CHECK(n >= 0.0 && n <= 1.0);
  }
}

// The ID and the value are drawn before the case is chosen, so every case uses up the same leading
// input, even those that ignore them.
inline void controllerValues(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  FuzzInput& in = s.in;
  Steinberg_Vst_IEditController* e = c.edit();
  const Steinberg_Vst_ParamID id = pickParamId(in);
  const int i = parameterIndexOfId(id);
  // The cast keeps the comparison signed: an unknown ID gives a negative index, which as size_t
  // would be huge and pass for a pseudo-parameter.
  const bool midi = i >= static_cast<int>(parameterRealCount);  // a pseudo-parameter
  const size_t m = midi ? static_cast<size_t>(i) - parameterRealCount : 0;
  const double v = in.interestingDouble();
  switch (in.byte() % 6) {
    case 0: {
      // A NaN is refused for every parameter and stored nowhere.
      const bool nan = v != v;
      // The order of the conditions matters: an unknown ID answers kResultFalse even when the
      // value is a NaN.
      KV_FUZZ_CHECK(e->lpVtbl->setParamNormalized(e, id, v) == (i < 0 ? Steinberg_kResultFalse
                                                                : nan ? Steinberg_kInvalidArgument
                                                                      : Steinberg_kResultOk));
      // Kept unclamped; the getParamNormalized case clamps it when comparing, so a stored 2.0 must
      // read back as 1.0.
      if (midi && !nan) c.midiValues[m] = v;
      break;
    }
    case 1: {
      const double n = e->lpVtbl->getParamNormalized(e, id);
      if (midi) KV_FUZZ_CHECK(bitsOf(n) == bitsOf(paramClampNormalized(c.midiValues[m])));
      KV_FUZZ_CHECK(n >= 0.0 && n <= 1.0);  // what the host reads is in range, whatever was set
      break;
    }
    case 2: {
      // The same v serves once as a normalized and once as a plain value, so this is no round
      // trip.
      const double plain = e->lpVtbl->normalizedParamToPlain(e, id, v);
      const double back = e->lpVtbl->plainParamToNormalized(e, id, v);
      // Whatever comes in, what goes out is finite and in its range.
      KV_FUZZ_CHECK(back >= 0.0 && back <= 1.0);
      if (i < 0 || midi) {
        KV_FUZZ_CHECK(bitsOf(plain) == bitsOf(paramClampNormalized(v)) && bitsOf(back) == bitsOf(paramClampNormalized(v)));
      } else {
        const parameterData& r = parameterDataOfEntry(static_cast<size_t>(i));
        KV_FUZZ_CHECK(plain >= r.minValue && plain <= r.maxValue);
      }
      break;
    }
    case 3: {
      Steinberg_Vst_ParameterInfo info;
      const Steinberg_int32 index = pickSmallInt(in);
      const bool known = index >= 0 && index < static_cast<Steinberg_int32>(parameterCount);
      KV_FUZZ_CHECK(e->lpVtbl->getParameterInfo(e, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kResultFalse));
      // Read only for a known index, since info starts uninitialized.
      if (known) KV_FUZZ_CHECK(info.id == parameterInfo[index].id);
      KV_FUZZ_CHECK(e->lpVtbl->getParameterCount(e) == static_cast<Steinberg_int32>(parameterCount));
      break;
    }
    case 4: {
      Steinberg_Vst_String128 text;
      // A nonzero last unit lets the scan below reach 128 when 127 nonzero units were written
      // without a terminator. That check must come before the text is handed back to be parsed.
      text[127] = 0x5A5A;
      const Steinberg_tresult r = e->lpVtbl->getParamStringByValue(e, id, v, text);
      KV_FUZZ_CHECK(r == (i < 0 ? Steinberg_kResultFalse : Steinberg_kResultOk));
      if (r == Steinberg_kResultOk) {
        size_t n = 0;
        while (n < 128 && text[n] != 0) ++n;
        KV_FUZZ_CHECK(n < 128);
        // The text shows the value held to its range, so whatever the
        // value, it reads back, to a value in 0 … 1.
        double back = -1.0;
        KV_FUZZ_CHECK(e->lpVtbl->getParamValueByString(e, id, text, &back) == Steinberg_kResultOk);
        KV_FUZZ_CHECK(back >= 0.0 && back <= 1.0);
      }
      break;
    }
    default: {
      KV_FUZZ_CHECK(e->lpVtbl->createView(e, "editor") == nullptr);
      kvhost::MemoryStream stream;
      KV_FUZZ_CHECK(e->lpVtbl->setState(e, stream.stream()) == Steinberg_kNotImplemented);
      KV_FUZZ_CHECK(e->lpVtbl->getState(e, stream.stream()) == Steinberg_kNotImplemented);
      // Both state calls must refuse without touching the stream at all.
      KV_FUZZ_CHECK(stream.readCalls + stream.writeCalls + stream.seekCalls + stream.tellCalls == 0);
      break;
    }
  }
}

inline void controllerHandler(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  // The byte modulo 3 gives 0, 1 or 2, hence -1, 0 or 1; an exhausted input therefore sets a null
  // handler.
  const int which = s.in.byte() % 3 - 1;  // -1: null
  Steinberg_Vst_IComponentHandler* h = which < 0 ? nullptr : s.handlers[which].handler();
  KV_FUZZ_CHECK(c.edit()->lpVtbl->setComponentHandler(c.edit(), h) == Steinberg_kResultOk);
  // Recorded before checkHandlerRefs, which sees only the simulator's own state.
  c.handler = which;
  checkHandlerRefs(s);
}

inline void controllerMidiMapping(Sim& s) {
  Controller& c = s.ctrl;
  if (!c.held.alive()) return;
  FuzzInput& in = s.in;
  const Steinberg_int32 bus = in.rarely(4) ? pickSmallInt(in) : 0;
  // A full 16-bit draw can turn negative here, as 0xFFFF becomes -1; the usual draw stays in 0 to
  // 15.
  const Steinberg_int16 channel = static_cast<Steinberg_int16>(in.rarely(4) ? in.u16() : in.byte() % 16);
  const Steinberg_Vst_CtrlNumber number = static_cast<Steinberg_Vst_CtrlNumber>(in.rarely(4) ? in.u16() : in.byte() % 132);
  Steinberg_Vst_ParamID id = 0xFFFFFFFFu;
  const Steinberg_tresult r = c.midi()->lpVtbl->getMidiControllerAssignment(c.midi(), bus, channel, number, &id);
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse || r == Steinberg_kInvalidArgument);
  // Success must name a pseudo-parameter; any other answer must leave the preset ID untouched.
  if (r == Steinberg_kResultOk) KV_FUZZ_CHECK(parameterIndexOfId(id) >= static_cast<int>(parameterRealCount));
  if (r != Steinberg_kResultOk) KV_FUZZ_CHECK(id == 0xFFFFFFFFu);
}

}  // namespace hostsim
