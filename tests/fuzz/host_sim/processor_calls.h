// The host simulator's calls on the processor outside process: initialize
// and terminate, setupProcessing, bus activation, setActive, the calls that
// only answer, and the state saved and loaded on misbehaving streams.
//
// Part of the host simulator: fuzz_host_sim.cpp makes one translation unit of
// these headers and the plug-in, which comes first (plugin_under_test.h).
#pragma once

#include "tests/fuzz/host_sim/sim.h"

#include <vector>

#include "host/memory_stream.h"
#include "tests/fuzz/state_streams.h"

namespace hostsim {

// ---- Processor lifecycle ---------------------------------------------------------

inline void processorInitialize(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  // The context is the address of a dummy int, so it serves only as a non-null pointer; a null
  // context is tried at times as well.
  Steinberg_FUnknown* ctx = s.in.rarely(6) ? nullptr : s.context();
  const Steinberg_tresult r = p.component()->lpVtbl->initialize(p.component(), ctx);
  // hasContext still describes the time before this call. A component that already holds a context
  // must refuse a second initialize, and the model stays as it was. After an initialize with a
  // null context the flag is false, so another initialize is expected to succeed.
  if (p.hasContext) {
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  p.hasContext = ctx != nullptr;
  p.engineReady = true;
  // A successful initialize also resets the rate, the buses and the activation, so the model
  // forgets any earlier setup.
  p.sampleRate = 0.0f;
  p.outputBus = p.midiBus = false;
  p.renders = false;
}

// Terminate is expected to succeed in any state, even without an initialize before it. The rate
// and bus flags stay in the model until the next successful initialize clears them; with
// engineReady false, processorSetActive makes no activating call until then.
inline void processorTerminate(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  KV_FUZZ_CHECK(p.component()->lpVtbl->terminate(p.component()) == Steinberg_kResultOk);
  p.hasContext = false;
  p.engineReady = false;
  p.renders = false;
}

inline void processorSetup(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  Steinberg_Vst_ProcessSetup setup;
  setup.processMode = pickSmallInt(s.in);
  setup.symbolicSampleSize = pickSmallInt(s.in);
  setup.maxSamplesPerBlock = pickSmallInt(s.in);
  setup.sampleRate = pickSampleRate(s.in);
  const Steinberg_tresult r = p.audio()->lpVtbl->setupProcessing(p.audio(), &setup);
  // Samples other than 32-bit: refused first. Then NaN, negative, beyond
  // float, and so small that the tone's step overflows: refused.
  const float asFloat = setup.sampleRate >= 0.0 && setup.sampleRate <= FLT_MAX ? static_cast<float>(setup.sampleRate) : -1.0f;
  // Zero is accepted, and so is a rate that narrows to zero, such as 5e-324. For tiny rates the
  // quotient decides: 440 / 1.3e-36 is about 3.38e38 and fits a float, while 440 / 1.2e-36 is
  // about 3.67e38 and does not. NaN fails both comparisons above and becomes -1, which is refused.
  const bool usable = asFloat == 0.0f || (asFloat > 0.0f && 440.0f / asFloat <= FLT_MAX);
  // The sample size is judged before the rate, so a wrong size gives kResultFalse even when the
  // rate is bad too. A refused setup leaves the modelled rate unchanged, and the process mode and
  // block size have no say in the result.
  if (setup.symbolicSampleSize != Steinberg_Vst_SymbolicSampleSizes_kSample32) {
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
  } else {
    KV_FUZZ_CHECK(r == (usable ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
    if (usable) p.sampleRate = static_cast<float>(setup.sampleRate);
  }
  if (getenv("KV_FUZZ_DEBUG")) fprintf(stderr, "sample rate %.17g (%.9g as float)\n", setup.sampleRate, p.sampleRate);
}

inline void processorActivateBus(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  FuzzInput& in = s.in;
  // Mostly 0 or 1, the real media types and directions, so that valid buses come up often; at
  // times any 32-bit value.
  const Steinberg_Vst_MediaType type = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_Vst_BusDirection dir = in.rarely(8) ? in.i32() : in.byte() % 2;
  const Steinberg_int32 index = in.rarely(4) ? pickSmallInt(in) : 0;
  const Steinberg_TBool state = in.rarely(4) ? in.byte() : (in.flag() ? 0 : 1);
  const Steinberg_tresult r = p.component()->lpVtbl->activateBus(p.component(), type, dir, index, state);
  const bool audioOut = type == Steinberg_Vst_MediaTypes_kAudio && dir == Steinberg_Vst_BusDirections_kOutput;
  const bool eventIn = type == Steinberg_Vst_MediaTypes_kEvent && dir == Steinberg_Vst_BusDirections_kInput;
  // Only two buses exist, each at index 0: audio output and event input. Anything else must be
  // refused and leaves both bus flags alone.
  if (index != 0 || !(audioOut || eventIn)) {
    KV_FUZZ_CHECK(r == Steinberg_kInvalidArgument);
    return;
  }
  // Any nonzero state byte counts as on. A bus change does not touch renders: the model looks at
  // the buses only at the next activation.
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  (audioOut ? p.outputBus : p.midiBus) = state != 0;
}

// Deactivation is checked before engineReady, since it must succeed even on a component that was
// not initialized. Activation predicts the size of the tone's block from the modelled rate, and
// from that whether the allocation can succeed.
inline void processorSetActive(Sim& s) {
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
  // Four bytes a sample, saturated: 2^62 samples times 4 would wrap to 0 and pass for an empty
  // block.
  const uint64_t bytes = samples > UINT64_MAX / 4 ? UINT64_MAX : samples * 4;
  // A refusal is armed only when there is a block to ask for, because the check below expects
  // kOutOfMemory whenever one is injected.
  const bool injected = bytes != 0 && s.in.rarely(8);
  failNextAlloc(injected);
  // Setting the lowest bit keeps the value nonzero (0 becomes 1, 254 becomes 255), so flags other
  // than 1 must activate too.
  const Steinberg_tresult r = p.component()->lpVtbl->setActive(p.component(), s.in.rarely(4) ? s.in.byte() | 1 : 1);
  // Disarmed at once; a refusal left pending could hit a later call whose check does not expect
  // it.
  allocOk();
  // A block of exactly the limit is still granted: 2097152 samples take 8388608 bytes and pass,
  // one sample more fails.
  const bool fails = injected || bytes > kvFuzzMaxPluginBlock;
  KV_FUZZ_CHECK(r == (fails ? Steinberg_kOutOfMemory : Steinberg_kResultOk));
  // A failed activation clears renders even if an earlier one had set it. With a bus off,
  // activation succeeds but renders stays false.
  p.renders = !fails && p.outputBus && p.midiBus;
}

// The calls that only answer: buses, arrangements, sample sizes, latency.
inline void processorQueries(Sim& s) {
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
  // The bus choice above is drawn for every case, used or not. Only the remainder 7 reaches the
  // default.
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
    case 2: KV_FUZZ_CHECK(c->lpVtbl->getBusCount(c, type, dir) == (audioOut || eventIn ? 1 : 0)); break;
    case 3: {
      Steinberg_Vst_BusInfo info;
      // The fill makes bytes the call leaves unwritten show up in the memcmp below, which compares
      // the whole struct.
      memset(&info, 0x5A, sizeof info);
      const Steinberg_tresult r = c->lpVtbl->getBusInfo(c, type, dir, index, &info);
      KV_FUZZ_CHECK(r == ((audioOut || eventIn) && index == 0 ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      if (r == Steinberg_kResultOk)
        KV_FUZZ_CHECK(memcmp(&info, audioOut ? &busInfoAudioOutput : &busInfoMidiInput, sizeof info) == 0);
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
      // Negative counts come first: -1 inputs with 1 output is an invalid argument, not merely an
      // unsupported arrangement.
      if (numIns < 0 || numOuts < 0) {
        expected = Steinberg_kInvalidArgument;
      } else if (numIns != 0 || numOuts != 1 || outs[0] != Steinberg_Vst_SpeakerArr_kMono) {
        expected = Steinberg_kResultFalse;
      }
      KV_FUZZ_CHECK(r == expected);
      break;
    }
    case 5: {
      // A marker value: a refused call must leave the caller's variable untouched, which the
      // second check verifies.
      Steinberg_Vst_SpeakerArrangement arr = 12345;
      const Steinberg_tresult r = a->lpVtbl->getBusArrangement(a, dir, index, &arr);
      // The call takes no media type, so direction and index alone decide.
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

// ---- State ------------------------------------------------------------------------

inline void processorGetState(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  const int32_t blob = static_cast<int32_t>(stateBlobSize);
  kvhost::MemoryStream out;
  // A negative limit means none. A limit equal to the blob size still lets the whole state
  // through, so only smaller ones must make getState fail.
  if (s.in.rarely(6)) out.faults.writeLimit = static_cast<int32_t>(s.in.range(0, blob));
  const bool noMemory = s.in.rarely(10);
  failNextAlloc(noMemory);
  const Steinberg_tresult r = p.component()->lpVtbl->getState(p.component(), out.stream());
  allocOk();
  // getState allocates nothing: a failing allocator changes nothing.
  const bool full = out.faults.writeLimit < 0 || out.faults.writeLimit >= blob;
  KV_FUZZ_CHECK(r == (full ? Steinberg_kResultOk : Steinberg_kResultFalse));
  if (!full) return;
  FuzzState values;
  fuzzCheckBlob(out.bytes(), values);
  // Only a complete, checked save is kept; statePlan can hand it to a later state call.
  s.lastBlob = out.bytes();
}

inline void processorSetState(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive()) return;
  const FuzzStreamPlan plan = statePlan(s);
  kvhost::MemoryStream stream(plan.bytes);
  plan.applyTo(stream);
  const Steinberg_tresult r = p.component()->lpVtbl->setState(p.component(), stream.stream());
  // The expected result is worked out from all the plan's bytes, whatever position the stream was
  // handed over at, so setState must not depend on that position.
  FuzzState loaded = {};
  const bool accepted = fuzzBlobAccepted(plan.bytes, loaded);
  // With a fault switched on the exact result is not predicted; the next check still allows only
  // these two codes.
  if (plan.clean) KV_FUZZ_CHECK(r == (accepted ? Steinberg_kResultOk : Steinberg_kResultFalse));
  KV_FUZZ_CHECK(r == Steinberg_kResultOk || r == Steinberg_kResultFalse);
  if (r != Steinberg_kResultOk || !plan.clean) return;
  // Before any process, the state saved is the state loaded.
  kvhost::MemoryStream out;
  KV_FUZZ_CHECK(p.component()->lpVtbl->getState(p.component(), out.stream()) == Steinberg_kResultOk);
  FuzzState values;
  fuzzCheckBlob(out.bytes(), values);
  // Compared bit by bit with the clamped values, not with the bytes supplied: an out-of-range
  // value comes back at its bound, and a shorter blob comes back at full length with defaults in
  // the places it lacked.
  KV_FUZZ_CHECK(fuzzSameState(values, loaded));
}

}  // namespace hostsim
