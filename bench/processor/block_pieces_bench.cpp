// The pieces of a block's fixed work, each on its own, back to back: the
// denormal mode switch, the hand-off flag, the sampler's rate, the gain's
// settledness probe, the coefficient refresh and the meter's dB conversion.
// Figures are nanoseconds a piece. The control register's accesses and the
// exchange wait for what came before them, so their figure is about what they
// cost inside a block; the arithmetic pieces overlap from one iteration to the
// next, so theirs is a lower bound (their latency is in render_bounds.txt's
// fixed part). processor_bench's paired rounds give the same pieces as
// differences of whole process calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "engine/synth_engine.h"
#include "vst3/denormals.h"
#include "vst3/sync_flag.h"

namespace {

// The mode switch of one block, the host's own mode with the flush bits on
// (range 1) or off (0).
void BM_modeSwitch(benchmark::State& state) {
  const uint32_t host = fpControlGet();
  fpControlSet(state.range(0) ? host | KV_FP_FLUSH_BITS : host & ~KV_FP_FLUSH_BITS);
  for (auto _ : state) denormalsRestore(denormalsOn());
  fpControlSet(host);
}

// One read of the control register.
void BM_modeRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fpControlGet());
}

// The hand-off flag of one block: in a block with nothing to hand over, the
// hint read alone (range 2); taken with one exchange, released with a store
// (range 1); or tried and released with an exchange in each of two passes,
// four exchanges (range 0).
void BM_handOffFlag(benchmark::State& state) {
  uint8_t flag = 0;
  bool synced = true;
  if (state.range(0) == 2) {
    for (auto _ : state) {
      if (!syncHintGet(&synced) && syncFlagTry(&flag)) syncFlagRelease(&flag);
      benchmark::ClobberMemory();
    }
  } else if (state.range(0) == 1) {
    for (auto _ : state) {
      if (syncFlagTry(&flag)) syncFlagRelease(&flag);
      benchmark::ClobberMemory();
    }
  } else {
    for (auto _ : state) {
      for (int pass = 0; pass < 2; ++pass)
        if (syncFlagExchange(&flag, 1) == 0) syncFlagExchange(&flag, 0);
      benchmark::ClobberMemory();
    }
  }
}

// An engine at 48 kHz, its note 69 held, for the engine's pieces.
struct HeldEngine {
  HeldEngine() {
    e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
    engineInit(e);
    engineSetParameter(e, engineParamVolume, 50.0f);
    engineSetSampleRate(e, 48000.0f);
    const uint8_t on[3] = {0x90, 69, 100};
    engineMidiMessage(e, on);
  }
  ~HeldEngine() {
    engineFini(e);
    free(e);
  }
  synthEngine* e;
};

// The sampler's rate: worked out from note and tune (range 0, the tune
// changing every time), or found unchanged (range 1).
void BM_samplerRate(benchmark::State& state) {
  HeldEngine h;
  const bool unchanged = state.range(0) != 0;
  float tune = 440.0f;
  for (auto _ : state) {
    if (!unchanged) {
      tune = tune == 440.0f ? 441.0f : 440.0f;
      h.e->masterTune = tune;
    }
    engine_detail::updateRate(h.e);
    benchmark::ClobberMemory();
  }
}

// The gain's and the meter's refresh and the choice of the gain's step, with
// nothing dirty, as in every block.
void BM_refreshAndChoose(benchmark::State& state) {
  HeldEngine h;
  for (auto _ : state) {
    engine_detail::refreshGainAndMeter(h.e);
    benchmark::DoNotOptimize(onePoleChooseStep(engine_detail::gainSmoother(h.e)));
    benchmark::ClobberMemory();
  }
}

// The probe that tells a settled gain before the block.
void BM_gainSettledProbe(benchmark::State& state) {
  HeldEngine h;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine_detail::gainSettled<OnePoleStepKind<onePoleStep>>(h.e));
    benchmark::ClobberMemory();
  }
}

// The meter's envelope to dB, once a block.
void BM_levelToDb(benchmark::State& state) {
  float envelope = 0.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(envelope);
    benchmark::DoNotOptimize(fastLinToDb(envelope));
  }
}

BENCHMARK(BM_modeSwitch)->Arg(0)->Arg(1)->ArgName("hostFlushes");
BENCHMARK(BM_modeRead);
BENCHMARK(BM_handOffFlag)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind");  // 0 four exchanges, 1 one, 2 none
BENCHMARK(BM_samplerRate)->Arg(0)->Arg(1)->ArgName("unchanged");
BENCHMARK(BM_refreshAndChoose);
BENCHMARK(BM_gainSettledProbe);
BENCHMARK(BM_levelToDb);

}  // namespace

BENCHMARK_MAIN();
