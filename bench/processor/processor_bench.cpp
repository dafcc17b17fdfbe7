// Cost of the render: pluginProcess at 48 kHz with a note held, against
// engineProcess alone on the same blocks, and both against the meter's
// envelope recursion alone, the serial chain no render of this arithmetic
// can beat. Figures are nanoseconds per sample (the "ns/sample" counter);
// after the runs a table gives each render as a ratio to the recursion
// (medians when run with --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "bench/engine/envelope_recursion.h"
#include "descriptor/descriptor.h"
#include "engine/synth_engine.h"
#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "abi/vst3.h"
#include "vst3/denormals.h"

extern "C" Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void);

namespace {

void perSample(benchmark::State& state, int64_t n) {
  // time / (samples × 1e-9): nanoseconds per sample.
  state.counters["ns/sample"] = benchmark::Counter(1e-9 * static_cast<double>(state.iterations() * n),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders through a call the compiler cannot see into, as the processor's
// own call is: the engine's state must then live in memory, not registers.
__attribute__((noinline)) void renderOpaque(synthEngine* e, float* const* outputs, uint64_t n) {
  engineProcess(e, outputs, n);
}

// The engine alone, as the processor drives it: in heap memory behind an
// opaque call, note 69 held, flush-to-zero and denormals-are-zero on;
// range(1) = 1 sets a new volume before each block, as the processor's
// change-per-block case does (the gain then glides, which costs the engine).
void BM_engineProcess(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool withChange = state.range(1) != 0;
  synthEngine* e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
  engineInit(e);
  engineSetSampleRate(e, 48000.0f);
  void* mem = malloc(static_cast<size_t>(engineMemReq(e)));
  engineMemSet(e, mem);
  engineReset(e);
  const uint8_t on[3] = {0x90, 69, 100};
  engineMidiMessage(e, on);
  std::vector<float> out(static_cast<size_t>(n));
  float* outputs[1] = {out.data()};
  const uint32_t saved = denormalsOn();
  int64_t done = 0;
  int which = 0;
  for (auto _ : state) {
    if (withChange) {
      engineSetParameter(e, 0, which ? 70.0f : 60.0f);
      which ^= 1;
    }
    renderOpaque(e, outputs, static_cast<uint64_t>(n));
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(engineGetParameter(e, 2));
    // Stay inside the ten-second sample so that it keeps sounding.
    done += n;
    if (done > 400000) {
      state.PauseTiming();
      engineReset(e);
      engineMidiMessage(e, on);
      done = 0;
      state.ResumeTiming();
    }
  }
  denormalsRestore(saved);
  engineFini(e);
  free(mem);
  free(e);
  perSample(state, n);
}

// The engine alone plus the fixed work every process call must do around
// it: the two-step denormal mode switch and its restore, and the hand-off
// flag tried and released twice. What pluginProcess costs beyond this is the
// host calls and the Level report.
void BM_engineWithCallFrame(benchmark::State& state) {
  const int64_t n = state.range(0);
  synthEngine* e = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
  engineInit(e);
  engineSetSampleRate(e, 48000.0f);
  void* mem = malloc(static_cast<size_t>(engineMemReq(e)));
  engineMemSet(e, mem);
  engineReset(e);
  const uint8_t on[3] = {0x90, 69, 100};
  engineMidiMessage(e, on);
  std::vector<float> out(static_cast<size_t>(n));
  float* outputs[1] = {out.data()};
  uint8_t flag = 0;
  int64_t done = 0;
  for (auto _ : state) {
    const uint32_t saved = denormalsOn();
    if (__atomic_exchange_n(&flag, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST) == 0)
      __atomic_exchange_n(&flag, static_cast<uint8_t>(0), __ATOMIC_SEQ_CST);
    renderOpaque(e, outputs, static_cast<uint64_t>(n));
    if (__atomic_exchange_n(&flag, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST) == 0)
      __atomic_exchange_n(&flag, static_cast<uint8_t>(0), __ATOMIC_SEQ_CST);
    benchmark::DoNotOptimize(engineGetParameter(e, 2));
    denormalsRestore(saved);
    benchmark::DoNotOptimize(out.data());
    done += n;
    if (done > 400000) {
      state.PauseTiming();
      engineReset(e);
      engineMidiMessage(e, on);
      done = 0;
      state.ResumeTiming();
    }
  }
  engineFini(e);
  free(mem);
  free(e);
  perSample(state, n);
}

// The whole process call; range(1) = 1 brings one Volume change per block
// (alternating values, so every one reaches the engine).
void BM_pluginProcess(benchmark::State& state) {
  const Steinberg_int32 n = static_cast<Steinberg_int32>(state.range(0));
  const bool withChange = state.range(1) != 0;
  Steinberg_IPluginFactory3* f = GetPluginFactory();
  void* obj = nullptr;
  f->lpVtbl->createInstance(f, dataPluginCID, Steinberg_Vst_IComponent_iid, &obj);
  auto* component = static_cast<Steinberg_Vst_IComponent*>(obj);
  component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid, &obj);
  auto* processor = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
  Steinberg_FUnknown context = {nullptr};
  component->lpVtbl->initialize(component, &context);
  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, n, 48000.0};
  processor->lpVtbl->setupProcessing(processor, &setup);
  component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1);
  component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1);
  component->lpVtbl->setActive(component, 1);

  kvhost::ProcessBlock block(n);
  block.addOutput(1);
  kvhost::ParameterChanges changes[2];
  changes[0].add(paramIdVolume, {{0, 0.6}});
  changes[1].add(paramIdVolume, {{0, 0.7}});
  kvhost::ParamValueQueue& level = block.out.add(paramIdLevel, {});
  level.points.reserve(4);
  const std::vector<Steinberg_Vst_Event> noteOn = {kvhost::noteOn(0, 69, 0.8f)};
  block.events.events = noteOn;
  block.process(processor);  // the note goes in here and stays held
  block.events.events.clear();

  int64_t done = 0;
  int which = 0;
  for (auto _ : state) {
    block.data.inputParameterChanges = withChange ? changes[which].changes() : nullptr;
    which ^= 1;
    level.points.clear();  // the host's side: taking the reported point
    block.process(processor);
    benchmark::DoNotOptimize(block.outputChannel(0, 0));
    done += n;
    if (done > 400000) {
      state.PauseTiming();
      component->lpVtbl->setActive(component, 1);
      block.events.events = noteOn;
      block.process(processor);
      block.events.events.clear();
      done = 0;
      state.ResumeTiming();
    }
  }
  component->lpVtbl->setActive(component, 0);
  component->lpVtbl->terminate(component);
  processor->lpVtbl->release(processor);
  component->lpVtbl->release(component);
  perSample(state, n);
}

// The calibration: the envelope recursion of envelope_recursion.h alone, on
// 64-sample blocks of a sine.
void BM_envelopeRecursion(benchmark::State& state) {
  const std::vector<float> x = envbench::sineBlocks();
  const float a1[2] = {envbench::gAttack, envbench::gRelease};
  float p = 0.0f;
  size_t offset = 0;
  for (auto _ : state) {
    p = envbench::recursionBlock(x.data() + offset, a1, p, envbench::vectorMaskStep);
    benchmark::DoNotOptimize(p);
    offset = (offset + envbench::kBlock) % x.size();
  }
  perSample(state, static_cast<int64_t>(envbench::kBlock));
}

BENCHMARK(BM_envelopeRecursion);
BENCHMARK(BM_engineProcess)->ArgsProduct({{32, 64, 512}, {0, 1}})->ArgNames({"block", "change"});
BENCHMARK(BM_engineWithCallFrame)->Arg(32)->Arg(64)->Arg(512)->ArgName("block");
BENCHMARK(BM_pluginProcess)->ArgsProduct({{32, 64, 512}, {0, 1}})->ArgNames({"block", "change"});

// The console report, keeping each benchmark's ns/sample: its median when
// the runs are repeated, otherwise its one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto c = run.counters.find("ns/sample");
      if (c == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str()))
        single_[run.run_name.str()] = c->second.value;
      else if (run.aggregate_name == "median")
        medians_[run.run_name.str()] = c->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // ns/sample of `name`, or 0 when it did not run.
  double perSample(const std::string& name) const {
    const auto m = medians_.find(name);
    if (m != medians_.end()) return m->second;
    const auto s = single_.find(name);
    return s != single_.end() ? s->second : 0.0;
  }

 private:
  std::map<std::string, double> single_, medians_;
};

// One row: the render's ns/sample and its ratio to `base` (when both ran).
void printRatio(const RatioReporter& r, const char* label, const std::string& name, const std::string& base) {
  const double v = r.perSample(name), b = r.perSample(base);
  if (v > 0.0 && b > 0.0) printf("%-44s %8.3f ns/sample %6.2fx\n", label, v, v / b);
}

void printRatios(const RatioReporter& r) {
  const std::string recursion = "BM_envelopeRecursion";
  if (r.perSample(recursion) <= 0.0) return;
  printf("\nRender per sample against the envelope recursion alone (%.3f ns/sample):\n",
         r.perSample(recursion));
  for (const char* render : {"BM_pluginProcess", "BM_engineProcess"}) {
    for (const char* block : {"32", "64", "512"}) {
      const std::string name = std::string(render) + "/block:" + block + "/change:0";
      printRatio(r, (std::string(render) + ", block " + block).c_str(), name, recursion);
    }
    const std::string plain = std::string(render) + "/block:64/change:0";
    const std::string changed = std::string(render) + "/block:64/change:1";
    printRatio(r, (std::string(render) + ", block 64, Volume change").c_str(), changed, recursion);
    printRatio(r, "  the same against the plain render", changed, plain);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
