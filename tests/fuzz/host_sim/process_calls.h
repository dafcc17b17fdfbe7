// The host simulator's process call: a block of any size and bus layout, any
// events and parameter queues, under any flush-to-zero and denormals-are-zero
// bits of the caller; then the checks of what the processor wrote and
// reported.
//
// Part of the host simulator: fuzz_host_sim.cpp makes one translation unit of
// these headers and the plug-in, which comes first (plugin_under_test.h).
#pragma once

#include "tests/fuzz/host_sim/sim.h"

#include <vector>

#include "host/process_block.h"

namespace hostsim {

constexpr float kUnwritten = 7.0f;  // what the host's buffers hold before process

// Adds count buses to one side of the block (none for a count of zero or
// less): any channel count, silence flags, at times no channel array or a
// null channel.
inline void addBuses(FuzzInput& in, kvhost::ProcessBlock& b, bool outputs, Steinberg_int32 count) {
  for (Steinberg_int32 i = 0; i < count; ++i) {
    static const Steinberg_int32 channelCounts[] = {1, 1, 1, 0, 2, 3, -1};
    const Steinberg_int32 numChannels = in.pick(channelCounts);
    const Steinberg_uint64 silenceFlags = in.rarely(4) ? in.u64() : 0;
    const bool noArray = numChannels > 0 && in.rarely(16);
    Steinberg_Vst_AudioBusBuffers& bus = outputs ? b.addOutput(numChannels, kUnwritten) : b.addInput(numChannels, kUnwritten);
    bus.silenceFlags = silenceFlags;
    if (noArray) bus.channelBuffers32 = nullptr;
    if (!bus.channelBuffers32) continue;
    for (Steinberg_int32 c = 0; c < numChannels; ++c)
      if (in.rarely(16)) bus.channelBuffers32[c] = nullptr;
  }
}

// Queues of known and unknown IDs, points at any offset and value, lying
// counts and refused reads.
inline void addParameterQueues(FuzzInput& in, kvhost::ProcessBlock& b) {
  const size_t queues = in.byte() % 7;
  for (size_t q = 0; q < queues; ++q) {
    std::vector<kvhost::ParamPoint> points(in.byte() % 5);
    for (kvhost::ParamPoint& pt : points) {
      const Steinberg_int32 last = static_cast<Steinberg_int32>(static_cast<int64_t>(b.data.numSamples) - 1);
      const Steinberg_int32 offsets[] = {0, 0, 1, last, b.data.numSamples, -1, 100, INT32_MAX, INT32_MIN};
      pt.sampleOffset = in.rarely(8) ? in.i32() : in.pick(offsets);
      pt.value = in.interestingDouble();
    }
    kvhost::ParamValueQueue& queue = b.in.add(pickParamId(in), std::move(points));
    if (in.rarely(10)) {
      queue.pointCountLies = true;
      const Steinberg_int32 lies[] = {-1, 0, 1, 2, 5, 100, INT32_MIN};
      queue.lyingPointCount = in.pick(lies);
    }
    queue.getPointFails = in.rarely(16);
  }
  if (in.rarely(10)) {
    b.in.countLies = true;
    b.in.lyingCount = static_cast<Steinberg_int32>(in.range(-2, 10));
  }
  if (in.rarely(10)) b.in.nullAt.push_back(static_cast<Steinberg_int32>(in.byte() % 4));
}

// Note-ons, note-offs and events of other types, on any bus, channel and
// pitch, with refused reads and a lying count.
inline void addNoteEvents(FuzzInput& in, kvhost::ProcessBlock& b) {
  kvhost::EventList& events = b.events;
  const size_t count = in.byte() % 9;
  for (size_t i = 0; i < count; ++i) {
    Steinberg_Vst_Event e;
    memset(&e, 0, sizeof e);
    const uint8_t kind = in.byte();
    e.type = kind < 100 ? 0 : kind < 200 ? 1 : in.u16();
    e.busIndex = in.rarely(8) ? in.i32() : 0;
    e.sampleOffset = in.rarely(4) ? in.i32() : static_cast<Steinberg_int32>(in.range(0, 64));
    static const Steinberg_int16 pitches[] = {69, 60, 81, 0, 127, 128, 255, -1, 32767, -32768, 57, 93};
    const Steinberg_int16 channel =
        in.rarely(6) ? static_cast<Steinberg_int16>(in.u16()) : static_cast<Steinberg_int16>(in.byte() % 16);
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

// The rest of a block whose mode, sample size and count are set: output
// buses (at times not handed over), at times input buses, and each of the
// three lists present or not.
inline void fillBlock(FuzzInput& in, kvhost::ProcessBlock& b) {
  static const Steinberg_int32 busCounts[] = {1, 1, 1, 1, 0, 2, 3, -1};
  const Steinberg_int32 numOutputs = in.pick(busCounts);
  addBuses(in, b, true, numOutputs);
  b.data.numOutputs = numOutputs;
  if (b.outputCount() == 0 || in.rarely(16)) b.data.outputs = nullptr;
  if (in.rarely(4)) {
    const Steinberg_int32 numInputs = in.pick(busCounts);
    addBuses(in, b, false, numInputs);
    b.data.numInputs = numInputs;
  }
  if (in.rarely(6)) {
    b.data.inputParameterChanges = nullptr;
  } else {
    addParameterQueues(in, b);
  }
  if (in.rarely(6)) {
    b.data.outputParameterChanges = nullptr;
  } else {
    b.out.addParameterDataFails = in.rarely(10);
  }
  if (in.rarely(6)) {
    b.data.inputEvents = nullptr;
  } else {
    addNoteEvents(in, b);
  }
}

inline void checkBlockOutput(const Processor& p, kvhost::ProcessBlock& b) {
  if (!b.data.outputs) return;
  bool first = true;  // the first channel gathered goes to the engine when rendering
  for (size_t n = 0; n < b.outputCount(); ++n) {
    const Steinberg_Vst_AudioBusBuffers& bus = b.output(n);
    if (!bus.channelBuffers32) continue;  // no channel at all, whatever its count says
    for (Steinberg_int32 c = 0; c < bus.numChannels; ++c) {
      float* ch = bus.channelBuffers32[c];
      const bool engineChannel = first && p.renders;
      first = false;
      if (!ch) continue;
      for (size_t i = 0; i < b.samples(); ++i) {
        const float v = ch[i];
        if (getenv("KV_FUZZ_DEBUG") && !(v == v && fabsf(v) <= 1.000001f))
          fprintf(stderr, "sample %zu of %zu: %.9g (renders %d, engine channel %d)\n", i, b.samples(), v, p.renders,
                  engineChannel);
        KV_FUZZ_CHECK(v == v && fabsf(v) <= 1.000001f);
        if (!engineChannel) KV_FUZZ_CHECK(bitsOf(v) == 0);
      }
    }
  }
}

inline void checkLevelReports(kvhost::ProcessBlock& b) {
  for (size_t q = 0; q < b.out.size(); ++q) {
    kvhost::ParamValueQueue& queue = b.out.at(q);
    const int i = parameterIndexOfId(queue.id());
    KV_FUZZ_CHECK(i >= 0 && parameterTable[i].role == ParameterRole::output);
    for (const kvhost::ParamPoint& pt : queue.points) KV_FUZZ_CHECK(pt.value >= 0.0 && pt.value <= 1.0);
  }
}

inline void processBlock(Sim& s) {
  Processor& p = s.proc;
  if (!p.held.alive() || !p.engineReady) return;  // process needs an initialized component
  FuzzInput& in = s.in;
  const Steinberg_int32 processMode = in.rarely(4) ? in.i32() : in.byte() % 3;
  const Steinberg_int32 sampleSize = in.rarely(8) ? in.i32() : Steinberg_Vst_SymbolicSampleSizes_kSample32;
  kvhost::ProcessBlock b(pickNumSamples(in));
  b.data.processMode = processMode;
  b.data.symbolicSampleSize = sampleSize;
  fillBlock(in, b);
  // The caller's own flush-to-zero and denormals-are-zero bits, any of the four.
  const unsigned hostMode = _mm_getcsr();
  const uint8_t modeBits = s.in.byte();
  const unsigned callerMode = (hostMode & ~0x8040u) | (modeBits & 1 ? 0x8000u : 0) | (modeBits & 2 ? 0x40u : 0);
  _mm_setcsr(callerMode);
  const Steinberg_tresult r = p.audio()->lpVtbl->process(p.audio(), &b.data);
  const unsigned after = _mm_getcsr();
  _mm_setcsr(hostMode);
  KV_FUZZ_CHECK((after & 0x8040u) == (callerMode & 0x8040u));
  if (sampleSize != Steinberg_Vst_SymbolicSampleSizes_kSample32) {
    // Not float32 buffers: refused, every channel as it was, nothing reported.
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
    for (size_t n = 0; n < b.outputCount(); ++n)
      for (size_t c = 0; c < b.outputChannelCount(n); ++c)
        for (size_t i = 0; i < b.samples(); ++i) KV_FUZZ_CHECK(bitsOf(b.outputChannel(n, c)[i]) == bitsOf(kUnwritten));
    KV_FUZZ_CHECK(b.out.size() == 0);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  checkBlockOutput(p, b);
  checkLevelReports(b);
}

}  // namespace hostsim
