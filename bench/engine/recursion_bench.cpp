// The meter's envelope recursion on its own, y = (p - |x|) * a + |x| with a
// picked per sample (0 while rising, the release coefficient while falling),
// over 64-sample blocks of a sine: the serial floor under engineProcess.
// Three ways of picking the coefficient are raced.
#include <string.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/fast_math.h"
#include "dsp/ppm.h"

namespace {

const size_t kBlock = 64;

std::vector<float> sineBlock() {
  std::vector<float> x(kBlock * 1024);
  float ph = 0.0f;
  for (float& v : x) {
    ph = ph + 0.009166666f;
    ph = ph - fastFloor(ph);
    v = fastSin2Pi(ph);
  }
  return x;
}

template <typename Step>
void recursion(benchmark::State& state, Step step) {
  const std::vector<float> x = sineBlock();
  const float a1[2] = {0.0f, 0.99996465f};
  float p = 0.0f;
  size_t offset = 0;
  for (auto _ : state) {
    const float* xb = x.data() + offset;
    for (size_t i = 0; i < kBlock; ++i) p = step(a1, p, fastAbs(xb[i]));
    benchmark::DoNotOptimize(p);
    offset = (offset + kBlock) % x.size();
  }
  state.counters["per_sample"] = benchmark::Counter(
      (double)kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// As the one-pole module does it: index the (up, down) pair.
void indexed(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) { return (p - x) * a1[!(p <= x)] + x; });
}
// Branch on the comparison.
void branched(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) { return (p - x) * (p <= x ? a1[0] : a1[1]) + x; });
}
// Select the coefficient by a bit mask built from the comparison.
void masked(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) {
    const uint32_t m = 0u - (uint32_t)(p <= x);
    const float a = fastFloatOf((fastBitsOf(a1[0]) & m) | (fastBitsOf(a1[1]) & ~m));
    return (p - x) * a + x;
  });
}

// The whole meter loop, level included, as engineProcess runs it.
void meter(benchmark::State& state) {
  const std::vector<float> x = sineBlock();
  PpmCoeffs c;
  PpmState s;
  ppmInit(&c);
  ppmSetSampleRate(&c, 48000.0f);
  ppmResetCoeffs(&c);
  ppmResetState(&s);
  size_t offset = 0;
  for (auto _ : state) {
    ppmProcess(&c, &s, x.data() + offset, nullptr, kBlock);
    benchmark::DoNotOptimize(s.level);
    offset = (offset + kBlock) % x.size();
  }
  state.counters["per_sample"] = benchmark::Counter(
      (double)kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(indexed)->Name("envelopeRecursion/indexed");
BENCHMARK(branched)->Name("envelopeRecursion/branched");
BENCHMARK(masked)->Name("envelopeRecursion/masked");
BENCHMARK(meter)->Name("envelopeRecursion/ppmProcess");

}  // namespace
