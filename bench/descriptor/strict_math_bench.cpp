// The module's own exp and log raced against the C library's, over 4096
// arguments of the Master tune mapping (e^(logSpan × n) for n in 0 … 1, and
// the logarithm of plain / minValue on the way back), and over wide ranges;
// then the accurate path alone, which the functions take only where the fast
// path cannot decide the rounding. The sum of the results is reported so the
// loops cannot be optimised away.
#include <benchmark/benchmark.h>
#include <math.h>

#include <vector>

#include "descriptor/parameters.h"
#include "descriptor/strict_math.h"

namespace {

const size_t kCount = 4096;

std::vector<double> inputs(double lo, double hi) {
  std::vector<double> v(kCount);
  uint32_t s = 12345;
  for (size_t i = 0; i < kCount; ++i) {
    s = s * 1664525u + 1013904223u;
    v[i] = lo + (hi - lo) * (static_cast<double>(s >> 8) / 16777216.0);
  }
  return v;
}

template <double (*F)(double)>
void race(benchmark::State& state, double lo, double hi) {
  const auto x = inputs(lo, hi);
  std::vector<double> y(kCount);
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) y[i] = F(x[i]);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  double sum = 0.0;
  for (double v : y) sum += v;
  state.counters["sum"] = sum;
  state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(kCount),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double libExp(double x) { return exp(x); }
double libLog(double x) { return log(x); }

// The accurate path alone (after the fast path's reduction), as it runs for
// the rare argument whose rounding the fast path cannot decide.
double accurateExp(double x) {
  int k = 0;
  strictExpReduced(x, &k);
  return strictFixedExp(x, k);
}
double accurateLog(double x) {
  int k = 0;
  double f = 0.0;
  strictLogReduced(x, &k, &f);
  return strictFixedLog(k, f);
}

}  // namespace

// The Master tune record: the arguments its mapping gives exp and log.
constexpr const parameterData& kTune = parameterInData[parameterSlotOfId(paramIdMasterTune)];

#define RACE(f, name, lo, hi)                                         \
  void BM_##name(benchmark::State& state) { race<f>(state, lo, hi); } \
  BENCHMARK(BM_##name)

RACE(strictExp, strictExp_masterTune, 0.0, kTune.logSpan);
RACE(libExp, exp_masterTune, 0.0, kTune.logSpan);
RACE(strictExp, strictExp_wide, -700.0, 700.0);
RACE(libExp, exp_wide, -700.0, 700.0);
RACE(strictLog, strictLog_masterTune, 1.0, kTune.maxValue / kTune.minValue);
RACE(libLog, log_masterTune, 1.0, kTune.maxValue / kTune.minValue);
RACE(strictLog, strictLog_wide, 1e-3, 1e3);
RACE(libLog, log_wide, 1e-3, 1e3);
RACE(accurateExp, accurateExp_masterTune, 0.0, kTune.logSpan);
RACE(accurateExp, accurateExp_wide, -700.0, 700.0);
RACE(accurateLog, accurateLog_masterTune, 1.0, kTune.maxValue / kTune.minValue);
RACE(accurateLog, accurateLog_wide, 1e-3, 1e3);
