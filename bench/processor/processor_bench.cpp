// Cost of the render: pluginProcess at 48 kHz with a note held, against
// engineProcess alone on the same blocks, and both against the meter's
// envelope recursion alone, the serial chain no render of this arithmetic
// can beat. Figures are nanoseconds per sample (the "ns/sample" counter);
// after the runs a table gives each render as a ratio to the recursion
// (medians when run with --benchmark_repetitions).
//
// A timing taken alone says little on a shared machine, where neighbours
// come and go between two benchmarks. So the report ends with paired
// rounds: every round times the recursion and each render in turn, for a
// few milliseconds each, and divides; the median of these per-round ratios,
// with their spread, is the figure to quote, and a spread too wide to judge
// says so. --paired_rounds=N sets the number of rounds (0: none). Beside
// them go the llvm-mca bounds of the render's loop on named CPU models (see
// bench/mca), which no neighbour can disturb.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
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
#include "vst3/sync_flag.h"

extern "C" Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void);

namespace {

void perSample(benchmark::State& state, int64_t n) {
  // time / (samples × 1e-9): nanoseconds per sample.
  state.counters["ns/sample"] = benchmark::Counter(1e-9 * static_cast<double>(state.iterations() * n),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders through a call the compiler cannot see into, as the processor's
// own call is: the engine's state must then live in memory, not registers.
__attribute__((noinline)) void renderOpaque(synthEngine* e, float* const* outputs, uint64_t n) { engineProcess(e, outputs, n); }

// Samples a rig plays of its note before it strikes it again (the test
// sample is 480000 long at 48 kHz); the restart, which builds the sample
// anew, is never timed.
constexpr int64_t kPlayable = 400000;

// The engine alone, as the processor drives it: in heap memory behind an
// opaque call, note 69 held at 48 kHz; re-struck before the sample runs out.
class EngineRig {
 public:
  explicit EngineRig(int64_t n) : n_(n), out_(static_cast<size_t>(n)) {
    e_ = static_cast<synthEngine*>(malloc(sizeof(synthEngine)));
    engineInit(e_);
    engineSetSampleRate(e_, 48000.0f);
    mem_ = malloc(static_cast<size_t>(engineMemReq(e_)));
    engineMemSet(e_, mem_);
    restart();
  }
  ~EngineRig() {
    engineFini(e_);
    free(mem_);
    free(e_);
  }
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  // One block, with a new Volume first when `change` (alternating values, so
  // that the gain glides, which costs the engine). True when the note must be
  // struck again (restart) before the next one.
  bool block(bool change) {
    if (change) {
      engineSetParameter(e_, 0, which_ ? 70.0f : 60.0f);
      which_ ^= 1;
    }
    const bool restartDue = render();
    benchmark::DoNotOptimize(out_.data());
    benchmark::DoNotOptimize(engineGetParameter(e_, 2));
    return restartDue;
  }
  // The block alone, through the opaque call; the same restart flag.
  bool render() {
    renderOpaque(e_, outputs_, static_cast<uint64_t>(n_));
    done_ += n_;
    return done_ > kPlayable;
  }
  void restart() {
    engineReset(e_);
    const uint8_t on[3] = {0x90, 69, 100};
    engineMidiMessage(e_, on);
    done_ = 0;
  }
  // Samples it can still play before a restart is due.
  int64_t left() const { return kPlayable - done_; }
  synthEngine* engine() { return e_; }
  const float* output() const { return out_.data(); }

 private:
  int64_t n_;
  std::vector<float> out_;
  float* const outputs_[1] = {out_.data()};
  synthEngine* e_;
  void* mem_;
  int64_t done_ = 0;
  int which_ = 0;
};

// What a PluginRig's host hands over besides the audio: an event list (empty
// once the note is struck) and a list for the Level report, or neither; and
// whether a block's Volume change alternates between two values (so that
// every one reaches the engine and the gain glides) or brings the same
// value every time (so that only the first does: the lists' cost alone).
struct HostLists {
  bool events = true;
  bool levelOut = true;
  bool volumeAlternates = true;
};

// The whole process call through the plug-in's interfaces, note 69 held at
// 48 kHz; `change` brings one Volume change per block (alternating values,
// so every one reaches the engine).
class PluginRig {
 public:
  explicit PluginRig(Steinberg_int32 n, HostLists lists = HostLists()) : block_(n), lists_(lists) {
    Steinberg_IPluginFactory3* f = GetPluginFactory();
    void* obj = nullptr;
    f->lpVtbl->createInstance(f, dataPluginCID, Steinberg_Vst_IComponent_iid, &obj);
    component_ = static_cast<Steinberg_Vst_IComponent*>(obj);
    component_->lpVtbl->queryInterface(component_, Steinberg_Vst_IAudioProcessor_iid, &obj);
    processor_ = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
    component_->lpVtbl->initialize(component_, &context_);
    Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, n,
                                        48000.0};
    processor_->lpVtbl->setupProcessing(processor_, &setup);
    component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1);
    component_->lpVtbl->activateBus(component_, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1);
    component_->lpVtbl->setActive(component_, 1);
    block_.addOutput(1);
    changes_[0].add(paramIdVolume, {{0, 0.6}});
    changes_[1].add(paramIdVolume, {{0, lists_.volumeAlternates ? 0.7 : 0.6}});
    level_ = &block_.out.add(paramIdLevel, {});
    level_->points.reserve(4);
    strike();
  }
  ~PluginRig() {
    component_->lpVtbl->setActive(component_, 0);
    component_->lpVtbl->terminate(component_);
    processor_->lpVtbl->release(processor_);
    component_->lpVtbl->release(component_);
  }
  PluginRig(const PluginRig&) = delete;
  PluginRig& operator=(const PluginRig&) = delete;

  // One process call; true when the note must be struck again (restart).
  bool block(bool change) {
    block_.data.inputParameterChanges = change ? changes_[which_].changes() : nullptr;
    which_ ^= 1;
    level_->points.clear();  // the host's side: taking the reported point
    block_.process(processor_);
    benchmark::DoNotOptimize(block_.outputChannel(0, 0));
    done_ += block_.samples();
    return static_cast<int64_t>(done_) > kPlayable;
  }
  void restart() {
    component_->lpVtbl->setActive(component_, 1);
    strike();
  }
  // Samples it can still play before a restart is due.
  int64_t left() const { return kPlayable - static_cast<int64_t>(done_); }

 private:
  // The note goes in with one block and stays held.
  void strike() {
    block_.data.inputParameterChanges = nullptr;
    block_.data.inputEvents = block_.events.list();
    block_.data.outputParameterChanges = block_.out.changes();
    block_.events.events = {kvhost::noteOn(0, 69, 0.8f)};
    block_.process(processor_);
    block_.events.events.clear();
    if (!lists_.events) block_.data.inputEvents = nullptr;
    if (!lists_.levelOut) block_.data.outputParameterChanges = nullptr;
    done_ = 0;
  }
  Steinberg_FUnknown context_ = {nullptr};
  Steinberg_Vst_IComponent* component_ = nullptr;
  Steinberg_Vst_IAudioProcessor* processor_ = nullptr;
  kvhost::ProcessBlock block_;
  HostLists lists_;
  kvhost::ParameterChanges changes_[2];
  kvhost::ParamValueQueue* level_ = nullptr;
  size_t done_ = 0;
  int which_ = 0;
};

// The calibration: the envelope recursion of envelope_recursion.h alone, on
// 64-sample blocks of a sine.
class RecursionRig {
 public:
  RecursionRig() : x_(envbench::sineBlocks()) {}
  void block() {
    p_ = envbench::recursionBlock(x_.data() + offset_, a1_, p_, envbench::vectorMaskStep);
    benchmark::DoNotOptimize(p_);
    offset_ = (offset_ + envbench::kBlock) % x_.size();
  }

 private:
  std::vector<float> x_;
  const float a1_[2] = {envbench::gAttack, envbench::gRelease};
  float p_ = 0.0f;
  size_t offset_ = 0;
};

// Runs rig.block(change) per benchmark iteration, restarting off the clock.
template <typename Rig>
void runBlocks(benchmark::State& state, Rig& rig, bool change) {
  for (auto _ : state) {
    if (rig.block(change)) {
      state.PauseTiming();
      rig.restart();
      state.ResumeTiming();
    }
  }
}

void BM_engineProcess(benchmark::State& state) {
  EngineRig rig(state.range(0));
  const uint32_t saved = denormalsOn();
  runBlocks(state, rig, state.range(1) != 0);
  denormalsRestore(saved);
  perSample(state, state.range(0));
}

// The engine alone plus the fixed work every process call must do around
// it: the two-step denormal mode switch and its restore, and the hand-off
// flag tried and released twice. What pluginProcess costs beyond this is the
// host calls and the Level report.
void BM_engineWithCallFrame(benchmark::State& state) {
  const int64_t n = state.range(0);
  EngineRig rig(n);
  uint8_t flag = 0;
  for (auto _ : state) {
    const uint32_t saved = denormalsOn();
    if (syncFlagTry(&flag)) syncFlagRelease(&flag);
    const bool restartDue = rig.render();
    if (syncFlagTry(&flag)) syncFlagRelease(&flag);
    benchmark::DoNotOptimize(engineGetParameter(rig.engine(), 2));
    denormalsRestore(saved);
    benchmark::DoNotOptimize(rig.output());
    if (restartDue) {
      state.PauseTiming();
      rig.restart();
      state.ResumeTiming();
    }
  }
  perSample(state, n);
}

void BM_pluginProcess(benchmark::State& state) {
  PluginRig rig(static_cast<Steinberg_int32>(state.range(0)));
  runBlocks(state, rig, state.range(1) != 0);
  perSample(state, state.range(0));
}

void BM_envelopeRecursion(benchmark::State& state) {
  RecursionRig rig;
  for (auto _ : state) rig.block();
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
  printf("\nRender per sample against the envelope recursion alone (%.3f ns/sample):\n", r.perSample(recursion));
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

// ---- Paired rounds ----------------------------------------------------------

// Nanoseconds per sample of `blocks` calls of `run`, each `samples` long.
double timePerSample(const std::function<void()>& run, int blocks, int64_t samples) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < blocks; ++i) run();
  const std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - start;
  return t.count() / (static_cast<double>(blocks) * static_cast<double>(samples));
}

// A render raced against the recursion: its name, samples a block, one
// block, and what makes room for `samples` more without a restart. A host
// that does not flush denormals itself (`hostFlushes` false) makes the
// plug-in switch the mode on and off in every block.
struct PairedVariant {
  const char* name;
  int64_t samples;
  std::function<void()> block;
  std::function<void(int64_t samples)> makeRoom;
  bool hostFlushes = true;
};

// A spread (the per-round ratios' interquartile range over their median)
// above this leaves the machine too unsteady to judge a ratio to a few
// percent.
constexpr double kJudgeableSpread = 0.05;

// Stretches of about 1 ms, kPieces of them to a timing.
constexpr int kPieces = 8;

// Nanoseconds per sample of kPieces stretches of `blocks` blocks of v, each
// stretch after v.makeRoom (off the clock, so that no restart is timed).
double timeVariant(const PairedVariant& v, int blocks) {
  double total = 0.0;
  for (int k = 0; k < kPieces; ++k) {
    v.makeRoom(blocks * v.samples);
    const uint32_t control = fpControlGet();
    if (!v.hostFlushes) fpControlSet(control & ~KV_FP_FLUSH_BITS);
    total += timePerSample(v.block, blocks, v.samples);
    fpControlSet(control);
  }
  return total / kPieces;
}

// The q-quantile of v, interpolated between its sorted values.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t k = static_cast<size_t>(at);
  return k + 1 < v.size() ? v[k] + (at - static_cast<double>(k)) * (v[k + 1] - v[k]) : v[k];
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }
// The interquartile range over the median's magnitude.
double spreadOf(const std::vector<double>& v) {
  const double m = median(v);
  return m != 0.0 ? (quantile(v, 0.75) - quantile(v, 0.25)) / (m < 0.0 ? -m : m) : 0.0;
}

// The variants of the paired rounds, by what they stand for.
enum Variant : size_t {
  kEngine32,
  kEngine64,
  kEngine512,
  kEngine64Change,
  kPlugin32,
  kPlugin64,
  kPlugin512,
  kPlugin64Change,
  kPlugin64HostNotFlushing,
  kPlugin64NoEventList,
  kPlugin64NoLevelList,
  kPlugin64SameVolume,
  kVariantCount,
};

// Per-block cost of the part of a process call that does not grow with the
// block (ns), from one round's ns/sample at two block sizes: t(n) = F + c n.
double fixedPerBlock(double perSampleSmall, int64_t small, double perSampleLarge, int64_t large) {
  const double ts = perSampleSmall * static_cast<double>(small), tl = perSampleLarge * static_cast<double>(large);
  const double c = (tl - ts) / static_cast<double>(large - small);
  return ts - c * static_cast<double>(small);
}

// Each round times the recursion, then every variant with the recursion
// again right after it, kPieces stretches of about 1 ms each (a render
// restarts its note, off the clock, before a stretch it could not play to
// the end); a variant's ratio in a round is its time over the mean of the
// two recursion timings around it, so a neighbour that slows the machine for
// a while slows both sides of a pair. The pieces of a block then come from
// differences of variants within each round.
void runPairedRounds(int rounds) {
  if (rounds <= 0) return;
  const uint32_t saved = denormalsOn();
  RecursionRig recursion;
  EngineRig engine32(32), engine64(64), engine512(512), engine64change(64);
  PluginRig plugin32(32), plugin64(64), plugin512(512), plugin64change(64), plugin64plain(64);
  HostLists noEvents, noLevel, sameVolume;
  noEvents.events = false;
  noLevel.levelOut = false;
  sameVolume.volumeAlternates = false;
  PluginRig plugin64noEvents(64, noEvents), plugin64noLevel(64, noLevel), plugin64sameVolume(64, sameVolume);
  auto roomIn = [](auto& rig) {
    return [&rig](int64_t samples) {
      if (rig.left() < samples) rig.restart();
    };
  };
  std::vector<PairedVariant> variants(kVariantCount);
  variants[kEngine32] = {"engineProcess, block 32", 32, [&] { engine32.block(false); }, roomIn(engine32)};
  variants[kEngine64] = {"engineProcess, block 64", 64, [&] { engine64.block(false); }, roomIn(engine64)};
  variants[kEngine512] = {"engineProcess, block 512", 512, [&] { engine512.block(false); }, roomIn(engine512)};
  variants[kEngine64Change] = {"engineProcess, block 64, Volume change", 64, [&] { engine64change.block(true); },
                               roomIn(engine64change)};
  variants[kPlugin32] = {"pluginProcess, block 32", 32, [&] { plugin32.block(false); }, roomIn(plugin32)};
  variants[kPlugin64] = {"pluginProcess, block 64", 64, [&] { plugin64.block(false); }, roomIn(plugin64)};
  variants[kPlugin512] = {"pluginProcess, block 512", 512, [&] { plugin512.block(false); }, roomIn(plugin512)};
  variants[kPlugin64Change] = {"pluginProcess, block 64, Volume change", 64, [&] { plugin64change.block(true); },
                               roomIn(plugin64change)};
  variants[kPlugin64HostNotFlushing] = {"pluginProcess, block 64, host not flushing", 64, [&] { plugin64plain.block(false); },
                                        roomIn(plugin64plain), false};
  variants[kPlugin64NoEventList] = {"pluginProcess, block 64, no event list", 64, [&] { plugin64noEvents.block(false); },
                                    roomIn(plugin64noEvents)};
  variants[kPlugin64NoLevelList] = {"pluginProcess, block 64, no Level list", 64, [&] { plugin64noLevel.block(false); },
                                    roomIn(plugin64noLevel)};
  variants[kPlugin64SameVolume] = {"pluginProcess, block 64, the same Volume", 64, [&] { plugin64sameVolume.block(true); },
                                   roomIn(plugin64sameVolume)};
  const PairedVariant recursionVariant = {"recursion", static_cast<int64_t>(envbench::kBlock), [&] { recursion.block(); },
                                          [](int64_t) {}};
  // Blocks for about 1 ms, from a first timing of each (at most what a note
  // plays between restarts).
  auto blocksFor = [](const PairedVariant& v) {
    v.makeRoom(200 * v.samples);
    const double ns = timePerSample(v.block, 200, v.samples) * static_cast<double>(v.samples);
    const int blocks = std::max(1, static_cast<int>(1e6 / std::max(ns, 1.0)));
    return std::min(blocks, static_cast<int>(kPlayable / v.samples));
  };
  const int recursionBlocks = blocksFor(recursionVariant);
  std::vector<int> blocks;
  for (const PairedVariant& v : variants) blocks.push_back(blocksFor(v));

  // Per variant and round: the ratio to the recursion, and ns/sample.
  std::vector<std::vector<double>> ratios(variants.size()), times(variants.size());
  std::vector<double> recursionTimes;
  // Round -1 warms caches and predictors up and is not kept.
  for (int r = -1; r < rounds; ++r) {
    double before = timeVariant(recursionVariant, recursionBlocks);
    if (r >= 0) recursionTimes.push_back(before);
    for (size_t i = 0; i < variants.size(); ++i) {
      const double t = timeVariant(variants[i], blocks[i]);
      const double after = timeVariant(recursionVariant, recursionBlocks);
      if (r >= 0) {
        ratios[i].push_back(t / (0.5 * (before + after)));
        times[i].push_back(t);
      }
      before = after;
    }
  }
  denormalsRestore(saved);

  printf("\nPaired rounds (%d): each render over the envelope recursion timed around it in the same round\n", rounds);
  printf("(recursion %.3f ns/sample, median of the rounds)\n", median(recursionTimes));
  printf("%-44s %8s %8s %8s %8s %10s\n", "render", "median", "min", "max", "IQR", "ns/sample");
  bool unsteady = false;
  // A ratio's row (unit "x": spread in percent of the median, judged) or a
  // difference's (unit "": spread in ns, not judged, since a small
  // difference has a large relative spread).
  auto row = [&](const char* name, const std::vector<double>& v, double scale, const char* unit) {
    const double m = median(v);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const bool ratio = unit[0] != '\0';
    const double spread = ratio ? spreadOf(v) : quantile(v, 0.75) - quantile(v, 0.25);
    const bool wide = ratio && spread > kJudgeableSpread;
    unsteady = unsteady || wide;
    printf("%-44s %7.3f%s %7.3f%s %7.3f%s", name, m, unit, *lo, unit, *hi, unit);
    if (ratio)
      printf(" %7.1f%%", 100.0 * spread);
    else
      printf(" %8.1f", spread);
    if (scale > 0.0) printf(" %10.3f", m * scale);
    printf("%s\n", wide ? "  too wide to judge" : "");
  };
  for (size_t i = 0; i < variants.size(); ++i) row(variants[i].name, ratios[i], median(recursionTimes), "x");

  // Within each round: one variant over another, and the difference of two
  // in ns a block of `samples`.
  auto perRound = [&](auto f) {
    std::vector<double> v;
    for (size_t r = 0; r < recursionTimes.size(); ++r) v.push_back(f(r));
    return v;
  };
  auto over = [&](Variant a, Variant b) { return perRound([&](size_t r) { return times[a][r] / times[b][r]; }); };
  auto extra = [&](Variant a, Variant b, int64_t samples) {
    return perRound([&](size_t r) { return (times[a][r] - times[b][r]) * static_cast<double>(samples); });
  };
  printf("\nThe same rounds, one render over another\n");
  row("pluginProcess, block 64, Volume change / none", over(kPlugin64Change, kPlugin64), 0.0, "x");
  row("engineProcess, block 64, Volume change / none", over(kEngine64Change, kEngine64), 0.0, "x");
  printf("\nA block's pieces (ns a block; medians of the per-round differences)\n");
  printf("%-44s %8s %8s %8s %8s\n", "piece", "median", "min", "max", "IQR");
  row("engine's fixed part (blocks 32 and 512)",
      perRound([&](size_t r) { return fixedPerBlock(times[kEngine32][r], 32, times[kEngine512][r], 512); }), 0.0, "");
  row("pluginProcess's fixed part (blocks 32 and 512)",
      perRound([&](size_t r) { return fixedPerBlock(times[kPlugin32][r], 32, times[kPlugin512][r], 512); }), 0.0, "");
  row("the shell around the engine, block 64", extra(kPlugin64, kEngine64, 64), 0.0, "");
  row("the mode switch, host not flushing", extra(kPlugin64HostNotFlushing, kPlugin64, 64), 0.0, "");
  row("the event list, empty", extra(kPlugin64, kPlugin64NoEventList, 64), 0.0, "");
  row("the Level report", extra(kPlugin64, kPlugin64NoLevelList, 64), 0.0, "");
  row("a Volume change, pluginProcess", extra(kPlugin64Change, kPlugin64, 64), 0.0, "");
  row("  its lists alone (the same Volume)", extra(kPlugin64SameVolume, kPlugin64, 64), 0.0, "");
  row("a Volume change, engineProcess", extra(kEngine64Change, kEngine64, 64), 0.0, "");
  if (unsteady)
    printf(
        "An interquartile range above %.0f%% of the median means the machine was too unsteady to judge\n"
        "those figures: run again on a quieter machine, pinned to one core (taskset -c N), with more rounds.\n",
        100.0 * kJudgeableSpread);
}

// The llvm-mca table bench/mca wrote at build time, when it did.
void printRenderBounds() {
#ifdef KV_RENDER_BOUNDS_FILE
  FILE* f = fopen(KV_RENDER_BOUNDS_FILE, "r");
  if (f == nullptr) {
    printf("\n(no llvm-mca bounds: %s is missing; build the render_bounds target)\n", KV_RENDER_BOUNDS_FILE);
    return;
  }
  printf("\n");
  char line[512];
  while (fgets(line, sizeof line, f) != nullptr) fputs(line, stdout);
  fclose(f);
#else
  printf("\n(no llvm-mca bounds in this build: they need llvm-mca and an x86-64 GCC or Clang build)\n");
#endif
}

// Takes --paired_rounds=N out of argv (Google Benchmark refuses flags it does
// not know); 15 rounds when it is not given.
int pairedRoundsFlag(int* argc, char** argv) {
  int rounds = 15;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (strncmp(argv[i], "--paired_rounds=", 16) == 0)
      rounds = atoi(argv[i] + 16);
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  return rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = pairedRoundsFlag(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter);
  runPairedRounds(rounds);
  printRenderBounds();
  benchmark::Shutdown();
  return 0;
}
