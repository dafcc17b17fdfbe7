// Building the test sample (engineBuildTestTone) per sample rate, raced
// against the plain loop it reproduces bit for bit.
#include <stdint.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "engine/test_tone.h"

namespace {

void plainTone(float* data, uint64_t length, float fs) {
  const float inc = 440.0f / fs;
  float ph = 0.0f;
  for (uint64_t i = 0; i < length; ++i) {
    ph = ph + inc;
    ph = ph - fastFloor(ph);
    data[i] = fastSin2Pi(ph);
  }
}

template <void (*Build)(float*, uint64_t, float)>
void buildTone(benchmark::State& state) {
  const float fs = (float)state.range(0);
  const uint64_t length = engineTestToneLength(fs);
  std::vector<float> y((size_t)length);
  for (auto _ : state) {
    Build(y.data(), length, fs);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_sample"] = benchmark::Counter(
      (double)length, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(buildTone<engineBuildTestTone>)->Name("engineReset/testTone")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(buildTone<plainTone>)->Name("engineReset/plainLoop")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

}  // namespace
