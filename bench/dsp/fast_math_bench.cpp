// Fast-math approximations raced against the C library over 4096 inputs;
// the sum of the results is reported so the loops cannot be optimised away.
#include <math.h>

#include <vector>

#include "bench_util.h"
#include "dsp/fast_math.h"

namespace {

const size_t kCount = 4096;

std::vector<float> inputs(float lo, float hi) {
  std::vector<float> v(kCount);
  for (size_t i = 0; i < kCount; ++i) v[i] = lo + (hi - lo) * 0.5f * (dspbench::noiseAt((uint32_t)i) + 1.0f);
  return v;
}

// Writes F of every input to a buffer (throughput, not the latency of one
// long addition chain) and reports the sum of the last pass.
template <float (*F)(float)>
void race(benchmark::State& state, float lo, float hi) {
  const auto x = inputs(lo, hi);
  std::vector<float> y(kCount);
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) y[i] = F(x[i]);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  double sum = 0.0;
  for (float v : y) sum += v;
  state.counters["sum"] = sum;
  dspbench::reportPerSample(state, (int64_t)kCount);
}

float libExp2(float x) { return exp2f(x); }
float libLog2(float x) { return log2f(x); }
float libSin2Pi(float x) { return sinf(6.2831855f * x); }
float libLinToDb(float x) { return x >= 1e-30f ? 20.0f * log10f(x) : -600.0f; }
float libRcp(float x) { return 1.0f / x; }
float libFloor(float x) { return floorf(x); }

}  // namespace

// One benchmark per function; the function is a template argument so that
// it is inlined into the loop exactly as in the modules.
#define RACE(f, name, lo, hi)                                         \
  void BM_##name(benchmark::State& state) { race<f>(state, lo, hi); } \
  BENCHMARK(BM_##name)

// Pitch ratios: the engine's range of (note - 69) / 12.
RACE(fastPow2, fastPow2, -5.75f, 15.5f);
RACE(libExp2, exp2f, -5.75f, 15.5f);
// Meter levels.
RACE(fastLog2, fastLog2, 1e-6f, 2.0f);
RACE(libLog2, log2f, 1e-6f, 2.0f);
RACE(fastLinToDb, fastLinToDb, 0.0f, 2.0f);
RACE(libLinToDb, log10f_dB, 0.0f, 2.0f);
// Test-sample phases.
RACE(fastSin2Pi, fastSin2Pi, 0.0f, 4400.0f);
RACE(libSin2Pi, sinf_2pi, 0.0f, 4400.0f);
// Smoother coefficients.
RACE(fastRcp, fastRcp, 1.0f, 1e6f);
RACE(libRcp, division, 1.0f, 1e6f);
RACE(fastFloor, fastFloor, -1e5f, 1e5f);
RACE(libFloor, floorf, -1e5f, 1e5f);
