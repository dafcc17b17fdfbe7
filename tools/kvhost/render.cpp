#include "tools/kvhost/render.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "tools/kvhost/host_error.h"
#include "tools/kvhost/instance.h"
#include "tools/kvhost/parameters.h"
#include "tools/kvhost/text.h"
#include "tools/kvhost/wav_file.h"

namespace kvhost {

namespace {

// ---- The performance: note events and parameter changes on a sample grid ----

struct TimedEvent {
  int64_t sample;
  int order;  // at the same sample, note-offs (0) go before note-ons (1)
  Steinberg_Vst_Event event;
};

struct TimedChange {
  int64_t sample;
  Steinberg_Vst_ParamID id;
  double normalized;
};

struct Performance {
  int64_t length = 0;  // samples
  std::vector<TimedEvent> events;
  std::vector<TimedChange> changes;
};

int64_t toSample(double seconds, long long rate) { return llround(seconds * static_cast<double>(rate)); }

// Resolves --param against the controller: the parameter by name, the value
// converted from its units by the controller, refused outside 0 … 1.
TimedChange resolveChange(const ParamOption& p, Steinberg_Vst_IEditController* controller,
                          const std::vector<ParameterDescription>& params, long long rate) {
  const ParameterDescription* d = findParameter(params, p.name);
  if (d == nullptr) {
    std::string names;
    for (const ParameterDescription& q : params)
      if (!(q.info.flags & Steinberg_Vst_ParameterInfo_kIsReadOnly)) names += (names.empty() ? "" : ", ") + q.title;
    throw UsageError("--param " + p.text + ": the plug-in has no parameter \"" + p.name + "\" (it has " + names + ")");
  }
  if (d->info.flags & Steinberg_Vst_ParameterInfo_kIsReadOnly)
    throw UsageError("--param " + p.text + ": \"" + d->title + "\" is read-only: the plug-in reports it, the host cannot set it");
  double n = normalizedFromText(controller, d->info.id, p.value);
  // Texts at the ends of the range read back a hair outside it.
  const double slack = 1e-9;
  if (!(n >= -slack && n <= 1 + slack)) {
    const std::string unit = d->units.empty() ? "" : " " + d->units;
    throw UsageError("--param " + p.text + ": " + p.value + unit + " is outside the range of \"" + d->title + "\", " +
                     valueText(controller, d->info.id, 0.0) + " to " + valueText(controller, d->info.id, 1.0) + unit);
  }
  n = std::min(1.0, std::max(0.0, n));
  return {toSample(p.time, rate), d->info.id, n};
}

Performance plan(const RenderOptions& o, Steinberg_Vst_IEditController* controller) {
  Performance perf;
  const std::vector<ParameterDescription> params = describeParameters(controller);
  double lastEvent = 0;
  for (const NoteOption& n : o.notes) {
    // Channel 0, full velocity; the sample offsets are filled in per block.
    const auto pitch = static_cast<Steinberg_int16>(n.pitch);
    perf.events.push_back({toSample(n.start, o.rate), 1, noteOn(0, pitch, 1.0f)});
    perf.events.push_back({toSample(n.end, o.rate), 0, noteOff(0, pitch, 0.0f)});
    lastEvent = std::max(lastEvent, n.end);
  }
  for (const ParamOption& p : o.params) {
    perf.changes.push_back(resolveChange(p, controller, params, o.rate));
    lastEvent = std::max(lastEvent, p.time);
  }
  const double seconds = o.length > 0 ? o.length : lastEvent + 1.0;
  perf.length = toSample(seconds, o.rate);
  if (perf.length < 1) throw UsageError("--length: the render would hold no sample at this rate");
  const int64_t kMaxSamples = int64_t(1) << 28;  // 1 GiB of samples; a WAV file holds at most 4 GiB
  if (perf.length > kMaxSamples)
    throw UsageError("--length: " + std::to_string(perf.length) + " samples is too long a render (at most " +
                     std::to_string(kMaxSamples) + ")");
  for (const NoteOption& n : o.notes)
    if (toSample(n.start, o.rate) >= perf.length)
      throw UsageError("--note " + std::to_string(n.pitch) + " starts after the end of the render (--length)");
  for (const ParamOption& p : o.params)
    if (toSample(p.time, o.rate) >= perf.length) throw UsageError("--param " + p.text + " comes after the end of the render (--length)");

  std::stable_sort(perf.events.begin(), perf.events.end(), [](const TimedEvent& a, const TimedEvent& b) {
    return a.sample != b.sample ? a.sample < b.sample : a.order < b.order;
  });
  std::stable_sort(perf.changes.begin(), perf.changes.end(),
                   [](const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; });
  return perf;
}

// ---- State file ---------------------------------------------------------------

bool readStateFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::ifstream probe(path);
    if (probe.good()) throw HostError("cannot read the state file " + path);
    return false;  // no such file: nothing to load
  }
  const size_t kMaxStateBytes = 1 << 20;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw HostError("cannot read the state file " + path);
  if (bytes.size() > kMaxStateBytes) throw HostError("the state file " + path + " is far too large to be a state");
  return true;
}

void writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw HostError("cannot write the state file " + path);
}

// ---- Processing ---------------------------------------------------------------

// Keeps the processor active for its lifetime: setActive(true) and
// setProcessing(true) now, and the reverse when it ends (also on an error).
class Activation {
 public:
  explicit Activation(const Instance& inst) : inst_(inst) {
    check(inst_.component()->lpVtbl->setActive(inst_.component(), 1), "IComponent::setActive(true)");
    active_ = true;
    // Optional in VST 3: kNotImplemented means the processor does not need it.
    const Steinberg_tresult r = inst_.processor()->lpVtbl->setProcessing(inst_.processor(), 1);
    if (r != Steinberg_kNotImplemented) check(r, "IAudioProcessor::setProcessing(true)");
    processing_ = r == Steinberg_kResultOk;
  }
  ~Activation() {
    if (active_) stop(false);
  }
  // Ends processing and deactivates; with checked set, a refusal throws.
  void stop(bool checked) {
    if (processing_) inst_.processor()->lpVtbl->setProcessing(inst_.processor(), 0);
    processing_ = false;
    active_ = false;
    const Steinberg_tresult r = inst_.component()->lpVtbl->setActive(inst_.component(), 0);
    if (checked) check(r, "IComponent::setActive(false)");
  }

 private:
  const Instance& inst_;
  bool active_ = false, processing_ = false;
};

void prepare(const Instance& inst, const RenderOptions& o, int32_t& outputChannels) {
  Steinberg_Vst_IComponent* c = inst.component();
  Steinberg_Vst_IAudioProcessor* p = inst.processor();
  check(p->lpVtbl->canProcessSampleSize(p, Steinberg_Vst_SymbolicSampleSizes_kSample32),
        "IAudioProcessor::canProcessSampleSize(kSample32)");

  if (c->lpVtbl->getBusCount(c, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kInput) != 0)
    throw HostError("the processor has audio inputs; kvhost plays instruments only");
  if (c->lpVtbl->getBusCount(c, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput) != 1)
    throw HostError("the processor does not have exactly one audio output bus");
  Steinberg_Vst_BusInfo bus;
  memset(&bus, 0, sizeof bus);
  check(c->lpVtbl->getBusInfo(c, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, &bus),
        "IComponent::getBusInfo(audio output 0)");
  if (bus.channelCount < 1) throw HostError("the audio output bus has no channel");
  outputChannels = bus.channelCount;

  // Keep the processor's own layout: ask for it, then confirm it.
  Steinberg_Vst_SpeakerArrangement arrangement = 0;
  check(p->lpVtbl->getBusArrangement(p, Steinberg_Vst_BusDirections_kOutput, 0, &arrangement),
        "IAudioProcessor::getBusArrangement(output 0)");
  check(p->lpVtbl->setBusArrangements(p, nullptr, 0, &arrangement, 1), "IAudioProcessor::setBusArrangements");

  Steinberg_Vst_ProcessSetup setup = {};
  setup.processMode = Steinberg_Vst_ProcessModes_kOffline;
  setup.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32;
  setup.maxSamplesPerBlock = static_cast<Steinberg_int32>(o.block);
  setup.sampleRate = static_cast<double>(o.rate);
  check(p->lpVtbl->setupProcessing(p, &setup), "IAudioProcessor::setupProcessing");

  check(c->lpVtbl->activateBus(c, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
        "IComponent::activateBus(audio output 0)");
  if (c->lpVtbl->getBusCount(c, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput) < 1)
    throw HostError("the processor has no event input: it cannot take notes");
  check(c->lpVtbl->activateBus(c, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
        "IComponent::activateBus(event input 0)");
}

struct Outcome {
  std::vector<float> audio;
  size_t levelReports = 0;
};

// Calls process block by block. Each block carries the events and changes
// whose time falls inside it, at their offset from the block's start; several
// changes of one parameter at the same offset collapse into the last one.
// Output parameter changes go on to the controller, as a host does.
Outcome play(const Instance& inst, const Performance& perf, long long rate, long long blockSize, int32_t channels,
             Steinberg_Vst_ParamID levelId) {
  Outcome out;
  out.audio.assign(static_cast<size_t>(perf.length), 0.0f);
  std::vector<std::vector<float>> extra(static_cast<size_t>(channels - 1), std::vector<float>(static_cast<size_t>(blockSize)));
  std::vector<Steinberg_Vst_Sample32*> channelPointers(static_cast<size_t>(channels));

  EventList events;
  ParameterChanges inChanges, outChanges;
  Steinberg_Vst_AudioBusBuffers bus = {};
  bus.numChannels = channels;
  bus.channelBuffers32 = channelPointers.data();
  Steinberg_Vst_ProcessContext context = {};  // nothing flagged valid beyond the rate and the sample times
  context.sampleRate = static_cast<double>(rate);
  Steinberg_Vst_ProcessData data = {};
  data.processMode = Steinberg_Vst_ProcessModes_kOffline;
  data.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32;
  data.numInputs = 0;
  data.inputs = nullptr;
  data.numOutputs = 1;
  data.outputs = &bus;
  data.inputParameterChanges = inChanges.changes();
  data.outputParameterChanges = outChanges.changes();
  data.inputEvents = events.list();
  data.outputEvents = nullptr;
  data.processContext = &context;

  Steinberg_Vst_IEditController* controller = inst.controller();
  Steinberg_Vst_IAudioProcessor* processor = inst.processor();
  size_t nextEvent = 0, nextChange = 0;
  for (int64_t start = 0; start < perf.length; start += blockSize) {
    const int64_t n = std::min<int64_t>(blockSize, perf.length - start);

    events.events.clear();
    for (; nextEvent < perf.events.size() && perf.events[nextEvent].sample < start + n; ++nextEvent) {
      Steinberg_Vst_Event e = perf.events[nextEvent].event;
      e.sampleOffset = static_cast<Steinberg_int32>(perf.events[nextEvent].sample - start);
      events.events.push_back(e);
    }
    inChanges.clear();
    for (; nextChange < perf.changes.size() && perf.changes[nextChange].sample < start + n; ++nextChange) {
      const TimedChange& c = perf.changes[nextChange];
      const auto offset = static_cast<Steinberg_int32>(c.sample - start);
      ParamValueQueue* q = inChanges.find(c.id);
      if (q == nullptr) q = &inChanges.add(c.id, {});
      if (!q->points.empty() && q->points.back().sampleOffset == offset)
        q->points.back().value = c.normalized;
      else
        q->points.push_back({offset, c.normalized});
      controller->lpVtbl->setParamNormalized(controller, c.id, c.normalized);
    }
    outChanges.clear();

    channelPointers[0] = out.audio.data() + start;
    for (size_t ch = 1; ch < channelPointers.size(); ++ch) channelPointers[ch] = extra[ch - 1].data();
    data.numSamples = static_cast<Steinberg_int32>(n);
    context.projectTimeSamples = start;
    context.continousTimeSamples = start;
    check(processor->lpVtbl->process(processor, &data), "IAudioProcessor::process");

    for (size_t i = 0; i < outChanges.size(); ++i) {
      ParamValueQueue& q = outChanges.at(i);
      for (const ParamPoint& point : q.points) {
        controller->lpVtbl->setParamNormalized(controller, q.id(), point.value);
        if (q.id() == levelId) ++out.levelReports;
      }
    }
  }
  return out;
}

std::string decibels(double linear) {
  if (!(linear > 0)) return "-inf";
  char text[32];
  snprintf(text, sizeof text, "%.2f", 20.0 * log10(linear));
  return text;
}

}  // namespace

void runRender(const RenderOptions& o) {
  ComponentHandler handler;
  Module module(o.bundle);
  Instance inst(module, handler);
  Steinberg_Vst_IEditController* controller = inst.controller();

  Steinberg_Vst_ParamID levelId = 0;
  bool hasLevel = false;
  for (const ParameterDescription& p : describeParameters(controller))
    if (!hasLevel && (p.info.flags & Steinberg_Vst_ParameterInfo_kIsReadOnly)) levelId = p.info.id, hasLevel = true;

  const Performance perf = plan(o, controller);

  std::vector<uint8_t> state;
  if (!o.stateFile.empty() && readStateFile(o.stateFile, state)) inst.loadState(state);

  int32_t channels = 1;
  prepare(inst, o, channels);
  Outcome out;
  {
    Activation activation(inst);
    out = play(inst, perf, o.rate, o.block, channels, levelId);
    activation.stop(true);
  }
  if (!o.stateFile.empty()) writeStateFile(o.stateFile, inst.saveState());

  double peak = 0, sum = 0;
  for (float s : out.audio) {
    peak = std::max(peak, fabs(static_cast<double>(s)));
    sum += static_cast<double>(s) * static_cast<double>(s);
  }
  const double rms = sqrt(sum / static_cast<double>(out.audio.size()));
  std::string level = "none";
  if (hasLevel && out.levelReports > 0)
    level = valueText(controller, levelId, controller->lpVtbl->getParamNormalized(controller, levelId)) + " dB";

  writeWavFloatMono(o.output, static_cast<int>(o.rate), out.audio);
  printf("peak %.6f (%s dBFS), RMS %.6f (%s dBFS), last Level %s, %zu Level reports; %zu samples at %lld Hz written to %s\n", peak,
         decibels(peak).c_str(), rms, decibels(rms).c_str(), level.c_str(), out.levelReports, out.audio.size(), o.rate,
         o.output.c_str());
}

}  // namespace kvhost
