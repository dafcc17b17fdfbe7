// Shared pieces of the DSP benchmarks.
#pragma once

#include <stdint.h>

#include <benchmark/benchmark.h>

namespace dspbench {

// Block sizes every module is measured at.
inline void blockSizes(benchmark::internal::Benchmark* b) {
  for (int n : {32, 64, 512, 4096}) b->Arg(n);
}

// Reports throughput and the time per sample (per channel) for n samples per
// iteration: the inverse of the sample rate, printed in seconds with an SI
// prefix (5.2n = 5.2 ns).
inline void reportPerSample(benchmark::State& state, int64_t n) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_sample"] =
      benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Deterministic input in [-1, 1).
inline float noiseAt(uint32_t i) {
  uint32_t s = i * 2654435761u + 12345u;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return (float)(s >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

}  // namespace dspbench
