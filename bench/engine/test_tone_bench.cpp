// engineReset, which builds the test sample, per sample rate, raced against
// the plain loop that the sample builder reproduces bit for bit.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "engine/synth_engine.h"

namespace {

// Phase is counted in cycles and advanced before each write, so the first sample is taken at inc,
// not at zero.
void plainTone(float* data, uint64_t length, float fs) {
  const float inc = 440.0f / fs;
  float ph = 0.0f;
  for (uint64_t i = 0; i < length; ++i) {
    ph = ph + inc;
    // Taking off the whole part keeps the phase within one cycle: at 44100 Hz inc is about
    // 0.00998, so step 101 reaches about 1.0077 and wraps to 0.0077.
    ph = ph - fastFloor(ph);
    data[i] = fastSin2Pi(ph);
  }
}

void perSample(benchmark::State& state, uint64_t length) {
  // The rate flag gives length times iterations over elapsed time; inverting it yields seconds per
  // sample, comparable across rates.
  state.counters["per_sample"] =
      benchmark::Counter((double)length, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void reset(benchmark::State& state) {
  synthEngine* e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
  engineInit(e);
  engineSetSampleRate(e, (float)state.range(0));
  void* block = malloc((size_t)engineMemReq(e));
  engineMemSet(e, block);
  for (auto _ : state) {
    engineReset(e);
    benchmark::DoNotOptimize(e->sampleData);
    benchmark::ClobberMemory();
  }
  // Read before the engine is finished and freed below.
  perSample(state, e->sampleLength);
  engineFini(e);
  free(block);
  free(e);
}

void plainLoop(benchmark::State& state) {
  const float fs = (float)state.range(0);
  const uint64_t length = engineTestToneLength(fs);
  std::vector<float> y((size_t)length);
  for (auto _ : state) {
    plainTone(y.data(), length, fs);
    // Escaping the pointer and clobbering memory keeps the otherwise unread stores from being
    // removed.
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  perSample(state, length);
}

BENCHMARK(reset)->Name("engineReset")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(plainLoop)->Name("engineReset/plainLoop")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

}  // namespace
