// Per-sample cost of the sampler, gain and meter, as plain operations and as
// Korvane templates, at the block sizes hosts use; each raced against a
// straightforward version (bounds check on every tap, library logarithm).
#include <math.h>

#include <vector>

#include "bench_util.h"
#include "dsp/korvane.h"

namespace {

// The engine's test sample: 10 s of 440 Hz at 48 kHz.
const std::vector<float>& testSample() {
  // Built on the first call and shared from then on. The benchmarks fetch it before their timed
  // loop, so filling it is not measured.
  static const std::vector<float> x = [] {
    std::vector<float> v(480000);
    // The phase is in cycles and is not wrapped: it climbs to about 4400 by the last sample, since
    // 480000 × 440 / 48000 = 4400.
    for (size_t i = 0; i < v.size(); ++i) v[i] = fastSin2Pi((float)i * (440.0f / 48000.0f));
    return v;
  }();
  return x;
}

std::vector<float> noiseBlock(size_t n, float scale) {
  std::vector<float> v(n);
  // noiseAt depends on the index alone, so every run and every variant gets the same block, within
  // [-scale, scale).
  for (size_t i = 0; i < n; ++i) v[i] = scale * dspbench::noiseAt((uint32_t)i);
  return v;
}

const float kRate = 1.1892071f;  // three semitones up

// Playback restarts well before the end so every sample interpolates.
bool nearEnd(const SamplerState& s, size_t length, size_t n) {
  // Leaves room for two more blocks plus 8 samples. With n = 4096 the margin is about 9742 + 8, so
  // playback restarts once the position passes about 470250 of 480000.
  return s.position > (double)length - 2.0 * kRate * (double)n - 8.0;
}

void BM_samplerProcess(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto& x = testSample();
  std::vector<float> y(n);
  SamplerCoeffs c;
  SamplerState s;
  samplerInit(&c);
  samplerSetRate(&c, kRate);
  samplerResetState(&s);
  for (auto _ : state) {
    samplerProcess(&c, &s, x.data(), x.size(), y.data(), n);
    // Hands the buffer's address to the optimiser as used; ClobberMemory then makes its stores
    // count as observable, so the work cannot be dropped.
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
    if (nearEnd(s, x.size(), n)) samplerResetState(&s);
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

// The straightforward sampler: the same spline, every tap bounds-checked.
float checkedTap(const float* x, size_t length, int64_t j) { return (j >= 0 && (uint64_t)j < length) ? x[j] : 0.0f; }

void samplerChecked(const SamplerCoeffs* c, SamplerState* s, const float* x, size_t length, float* y, size_t n) {
  // From length + 1 on even the earliest tap, k - 1, lies past the last sample, so stopping after
  // length + 2 cuts off nothing audible.
  const double end = (double)(length + 2u);
  for (size_t i = 0; i < n; ++i) {
    const double p = s->position;
    // Written as a negation so that a NaN position also ends playback. The position stays put
    // here, so the rest of the block is silent too.
    if (!(p <= end)) {
      y[i] = 0.0f;
      s->phase = samplerPhaseDone;
      continue;
    }
    // floor, not a plain cast, which truncates toward zero: p = -0.25 must give k = -1 and d =
    // 0.75, not k = 0 and d = -0.25.
    const double fk = floor(p);
    const int64_t k = (int64_t)fk;
    const float d = (float)(p - fk);
    // Below -2 the latest tap, k + 2, is still before the first sample, so the result is 0 without
    // reading. At p = -2 exactly, k + 2 is sample 0.
    y[i] = p < -2.0 ? 0.0f
                    : sampler_detail::spline(d, checkedTap(x, length, k - 1), checkedTap(x, length, k),
                                             checkedTap(x, length, k + 1), checkedTap(x, length, k + 2));
    // Accumulated in double: near position 470000 a float could only step in 1/32 of a sample.
    s->position = p + (double)c->rate;
    s->phase = samplerPhasePlaying;
  }
}

// Same setup, input and restart rule as BM_samplerProcess, so the two times compare the sampler
// loops alone.
void BM_samplerChecked(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto& x = testSample();
  std::vector<float> y(n);
  SamplerCoeffs c;
  SamplerState s;
  samplerInit(&c);
  samplerSetRate(&c, kRate);
  samplerResetState(&s);
  for (auto _ : state) {
    samplerChecked(&c, &s, x.data(), x.size(), y.data(), n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
    if (nearEnd(s, x.size(), n)) samplerResetState(&s);
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

void BM_KorvaneSampler1(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto& x = testSample();
  std::vector<float> y(n);
  Korvane::Sampler<1> sampler;
  sampler.setRate(kRate);
  sampler.reset();
  // The template takes one pointer and one length per channel, hence arrays of one entry. The
  // vectors are not resized, so the pointers hold for the whole run.
  const float* xs[] = {x.data()};
  const size_t lengths[] = {x.size()};
  float* ys[] = {y.data()};
  for (auto _ : state) {
    sampler.process(xs, lengths, ys, n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
    if (nearEnd(sampler.states[0], x.size(), n)) sampler.reset();
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

// The gain glides all the time: the target flips every block.
void BM_gainProcess(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  auto y = noiseBlock(n, 1.0f);
  GainCoeffs g;
  gainInit(&g);
  gainSetSampleRate(&g, 48000.0f);
  gainResetCoeffs(&g);
  bool up = false;
  for (auto _ : state) {
    // The first block heads for 0.999, the next for 1, and so on. Setting the target is inside the
    // timed loop, so its cost is spread over n samples.
    gainSetTarget(&g, up ? 1.0f : 0.999f);
    up = !up;
    gainProcess(&g, y.data(), y.data(), n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

void BM_KorvaneGain1(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  auto y = noiseBlock(n, 1.0f);
  Korvane::Gain<1> gain;
  gain.setSampleRate(48000.0f);
  gain.reset();
  // One array serves as input and output, so the gain works in place as in BM_gainProcess.
  float* io[] = {y.data()};
  bool up = false;
  for (auto _ : state) {
    gain.setTarget(up ? 1.0f : 0.999f);
    up = !up;
    gain.process(io, io, n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

// The meter as the engine runs it: no level output, level read per block.
void BM_ppmProcess(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto x = noiseBlock(n, 0.5f);
  PpmCoeffs c;
  PpmState s;
  ppmInit(&c);
  ppmSetSampleRate(&c, 48000.0f);
  ppmResetCoeffs(&c);
  ppmResetState(&s);
  for (auto _ : state) {
    ppmProcess(&c, &s, x.data(), nullptr, n);
    // No output buffer is written, so reading the level is what keeps the metering from being
    // optimised away.
    benchmark::DoNotOptimize(ppmGetLevel(&s));
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

// The straightforward meter: library absolute value and logarithm.
void BM_ppmLibm(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto x = noiseBlock(n, 0.5f);
  PpmCoeffs c;
  ppmInit(&c);
  ppmSetSampleRate(&c, 48000.0f);
  ppmResetCoeffs(&c);
  // The release coefficient comes from the module's own setup at the same sample rate, so both
  // meters decay alike.
  const float a1 = c.envFollowerCoeffs.onePoleCoeffs.a1Down;
  // Kept outside the loop so the envelope carries over from block to block.
  float env = 0.0f, level = -600.0f;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      const float m = fabsf(x[i]);
      // Rises at once and falls gradually: with a1 = 0.9, an envelope of 0.5 meeting m = 0.25
      // becomes 0.25 × 0.9 + 0.25 = 0.475.
      env = env <= m ? m : (env - m) * a1 + m;
      // The floor meets the formula without a jump, as 20 × log10(1e-30) = -600, and keeps log10f
      // away from 0, where it gives minus infinity.
      level = env >= 1e-30f ? 20.0f * log10f(env) : -600.0f;
    }
    benchmark::DoNotOptimize(level);
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

void BM_KorvanePPM1(benchmark::State& state) {
  const size_t n = (size_t)state.range(0);
  const auto x = noiseBlock(n, 0.5f);
  Korvane::PPM<1> meter;
  meter.setSampleRate(48000.0f);
  meter.reset();
  const float* xs[] = {x.data()};
  for (auto _ : state) {
    // The null stands for the whole array of outputs, not for one channel's pointer.
    meter.process(xs, nullptr, n);
    benchmark::DoNotOptimize(meter.getLevel(0));
  }
  dspbench::reportPerSample(state, (int64_t)n);
}

}  // namespace

// blockSizes registers each benchmark once per block size, 32 to 4096; the function reads its size
// back through state.range(0).
BENCHMARK(BM_samplerProcess)->Apply(dspbench::blockSizes);
BENCHMARK(BM_samplerChecked)->Apply(dspbench::blockSizes);
BENCHMARK(BM_KorvaneSampler1)->Apply(dspbench::blockSizes);
BENCHMARK(BM_gainProcess)->Apply(dspbench::blockSizes);
BENCHMARK(BM_KorvaneGain1)->Apply(dspbench::blockSizes);
BENCHMARK(BM_ppmProcess)->Apply(dspbench::blockSizes);
BENCHMARK(BM_ppmLibm)->Apply(dspbench::blockSizes);
BENCHMARK(BM_KorvanePPM1)->Apply(dspbench::blockSizes);
