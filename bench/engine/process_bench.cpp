// engineProcess with note 69 held at 48 kHz, per block size, for the flavour
// this file is compiled with (KV_FLAVOUR_CLASS; KV_BENCH_FLAVOUR is its name as a string).
// The note is re-struck before the sample runs out, so every block plays.
#include <stdlib.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "engine/synth_engine.h"

namespace {

void engineProcessNoteHeld(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  synthEngine* e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
  engineInit(e);
  engineSetSampleRate(e, 48000.0f);
  void* block = malloc((size_t)engineMemReq(e));
  engineMemSet(e, block);
  engineReset(e);
  const uint8_t on[3] = {0x90, 69, 100}, off[3] = {0x80, 69, 0};
  engineMidiMessage(e, on);
  std::vector<float> y(n);
  float* channels[1] = {y.data()};
  size_t played = 0;
  for (auto _ : state) {
    engineProcess(e, channels, n);
    benchmark::DoNotOptimize(y.data());
    played += n;
    if (played > 470000) {  // rewind: release, one empty block, press again
      engineMidiMessage(e, off);
      engineProcess(e, channels, 0);
      engineMidiMessage(e, on);
      played = 0;
    }
  }
  benchmark::DoNotOptimize(engineGetParameter(e, engineParamLevel));
  state.counters["per_sample"] =
      benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  engineFini(e);
  free(block);
  free(e);
}

BENCHMARK(engineProcessNoteHeld)->Name("engineProcess/" KV_BENCH_FLAVOUR)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
