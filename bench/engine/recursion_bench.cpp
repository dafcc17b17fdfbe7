// Ways of picking the meter's envelope coefficient, raced on the recursion of
// envelope_recursion.h (the serial floor under engineProcess). The pick sits
// on the path from one sample to the next, so each cycle it adds costs
// ~0.4 ns per sample here.
#include <string.h>
#include <xmmintrin.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "bench/engine/envelope_recursion.h"
#include "dsp/fast_math.h"
#include "dsp/ppm.h"

namespace {

using envbench::kBlock;

template <typename Step>
void recursion(benchmark::State& state, Step step) {
  const std::vector<float> x = envbench::sineBlocks();
  const float a1[2] = {envbench::gAttack, envbench::gRelease};
  float p = 0.0f;
  size_t offset = 0;
  for (auto _ : state) {
    p = envbench::recursionBlock(x.data() + offset, a1, p, step);
    benchmark::DoNotOptimize(p);
    offset = (offset + kBlock) % x.size();
  }
  state.counters["per_sample"] =
      benchmark::Counter((double)kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// As the one-pole module does it: index the (up, down) pair.
void indexed(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) { return (p - x) * a1[!(p <= x)] + x; });
}
// A select on the comparison; depending on the surrounding code the compiler
// makes it a compare-and-mask or a branch (well predicted on a sine).
void selected(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) { return (p - x) * (p <= x ? a1[0] : a1[1]) + x; });
}
// An integer bit mask from the comparison (round trips through integer registers).
void masked(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) {
    const uint32_t m = 0u - (uint32_t)(p <= x);
    const float a = fastFloatOf((fastBitsOf(a1[0]) & m) | (fastBitsOf(a1[1]) & ~m));
    return (p - x) * a + x;
  });
}

// Compare-and-mask in vector registers, the operands widened with _mm_set_ss
// (which must zero the upper lanes: GCC does it through an integer register).
void vectorZeroed(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) {
    const __m128 up = _mm_cmple_ss(_mm_set_ss(p), _mm_set_ss(x));
    const float a = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(up, _mm_set_ss(a1[0])), _mm_andnot_ps(up, _mm_set_ss(a1[1]))));
    return (p - x) * a + x;
  });
}
// The same with the operands broadcast, choosing with and, and-not and or.
void vectorBroadcastAndOr(benchmark::State& state) {
  recursion(state, [](const float* a1, float p, float x) {
    const __m128 up = _mm_cmple_ps(_mm_set1_ps(p), _mm_set1_ps(x));
    const float a = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(up, _mm_set1_ps(a1[0])), _mm_andnot_ps(up, _mm_set1_ps(a1[1]))));
    return (p - x) * a + x;
  });
}
// Broadcast, choosing with and and xor: the pick the module makes.
void vectorBroadcast(benchmark::State& state) { recursion(state, envbench::vectorMaskStep); }

// The whole meter loop, level included, as engineProcess runs it.
void meter(benchmark::State& state) {
  const std::vector<float> x = envbench::sineBlocks();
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
  state.counters["per_sample"] =
      benchmark::Counter((double)kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(indexed)->Name("envelopeRecursion/indexed");
BENCHMARK(selected)->Name("envelopeRecursion/selected");
BENCHMARK(masked)->Name("envelopeRecursion/integerMask");
BENCHMARK(vectorZeroed)->Name("envelopeRecursion/vectorMaskSetSs");
BENCHMARK(vectorBroadcastAndOr)->Name("envelopeRecursion/vectorMaskSet1AndOr");
BENCHMARK(vectorBroadcast)->Name("envelopeRecursion/vectorMaskSet1");
BENCHMARK(meter)->Name("envelopeRecursion/ppmProcess");

}  // namespace
