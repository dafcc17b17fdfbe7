/*
 * Carries out one render, from the parsed options to the sound and state files in place. runRender
 * first does the checks that need no plug-in, then loads it, plans the performance and puts the
 * starting state in. prepare sets up buses and block size on the inactive processor, Activation
 * switches it on, and play runs the blocks into the sound file while gathering the levels. Both
 * files are completed before either is committed, and the closing report comes last. Failures
 * travel as exceptions, so the order of the steps decides what has been done when one strikes.
 */
#include "tools/kvhost/render.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "host/process_block.h"
#include "tools/kvhost/block_notes.h"
#include "tools/kvhost/host_error.h"
#include "tools/kvhost/instance.h"
#include "tools/kvhost/midi_file.h"
#include "tools/kvhost/output_paths.h"
#include "tools/kvhost/parameters.h"
#include "tools/kvhost/performance.h"
#include "tools/kvhost/replacing_file.h"
#include "tools/kvhost/sound_file.h"
#include "tools/kvhost/state_file.h"
#include "tools/kvhost/test_hooks.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// ---- Processing ---------------------------------------------------------------

// Keeps the processor active for its lifetime: setActive(true) and
// setProcessing(true) now, and the reverse when it ends (also on an error,
// and when setProcessing is refused after setActive went through).
class Activation {
 public:
  // The Instance is held by reference and must outlive this object.
  explicit Activation(const Instance& inst) : inst_(inst) {
    check(inst_.component()->lpVtbl->setActive(inst_.component(), 1), "IComponent::setActive(true)");
    active_ = true;
    // Optional in VST 3: kNotImplemented means the processor does not need it.
    const Steinberg_tresult r = inst_.processor()->lpVtbl->setProcessing(inst_.processor(), 1);
    // Set only when the call was accepted, so stop does not send setProcessing(false) to a
    // processor that never took setProcessing(true).
    processing_ = r == Steinberg_kResultOk;
    if (!processing_ && r != Steinberg_kNotImplemented) {
      // A constructor that throws gets no destructor call, so the processor is deactivated here.
      // It is unchecked, so that the error reported is the setProcessing refusal.
      stop(false);
      check(r, "IAudioProcessor::setProcessing(true)");
    }
  }
  // Does nothing after an explicit stop. The refusal is ignored here because an exception leaving
  // a destructor would end the program.
  ~Activation() {
    if (active_) stop(false);
  }
  // Ends processing and deactivates; with checked set, a refusal throws.
  void stop(bool checked) {
    if (processing_) inst_.processor()->lpVtbl->setProcessing(inst_.processor(), 0);
    processing_ = false;
    // Cleared before the call that may throw: if check throws below, the destructor does not
    // deactivate a second time.
    active_ = false;
    const Steinberg_tresult r = inst_.component()->lpVtbl->setActive(inst_.component(), 0);
    if (checked) check(r, "IComponent::setActive(false)");
  }

 private:
  const Instance& inst_;
  bool active_ = false, processing_ = false;
};

// Must run before Activation: VST 3 wants bus arrangements and setupProcessing settled while the
// component is inactive. Each requirement kvhost has of a plug-in is tested here, and the first
// one not met throws.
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
  // play sizes its output buffers with this count, although only the first channel reaches the
  // sound file.
  outputChannels = bus.channelCount;

  // Keep the processor's own layout: ask for it, then confirm it.
  Steinberg_Vst_SpeakerArrangement arrangement = 0;
  check(p->lpVtbl->getBusArrangement(p, Steinberg_Vst_BusDirections_kOutput, 0, &arrangement),
        "IAudioProcessor::getBusArrangement(output 0)");
  check(p->lpVtbl->setBusArrangements(p, nullptr, 0, &arrangement, 1), "IAudioProcessor::setBusArrangements");

  Steinberg_Vst_ProcessSetup setup = {};
  setup.processMode = Steinberg_Vst_ProcessModes_kOffline;
  setup.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32;
  // An upper limit, which play keeps to: its blocks have this size, except that the last may be
  // shorter.
  setup.maxSamplesPerBlock = static_cast<Steinberg_int32>(o.block);
  setup.sampleRate = static_cast<double>(o.rate);
  check(p->lpVtbl->setupProcessing(p, &setup), "IAudioProcessor::setupProcessing");

  check(c->lpVtbl->activateBus(c, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1),
        "IComponent::activateBus(audio output 0)");
  // Without an event input the notes of the performance would have nowhere to go, so the render is
  // refused even if it holds only parameter changes.
  if (c->lpVtbl->getBusCount(c, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput) < 1)
    throw HostError("the processor has no event input: it cannot take notes");
  check(c->lpVtbl->activateBus(c, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1),
        "IComponent::activateBus(event input 0)");
}

// What the render measured as it went.
struct Outcome {
  int64_t samples = 0;
  // Linear values of the first channel only. The sum is kept instead of a running mean; runRender
  // divides it by samples and takes the root for the RMS.
  double peak = 0, sumOfSquares = 0;
  size_t levelReports = 0;
};

// Calls process block by block and hands each block's first channel to the
// sound file. Each block carries the events and changes whose time falls
// inside it, at their offset from the block's start; several changes of one
// parameter at the same offset collapse into the last one. Output parameter
// changes go on to the controller, as a host does.
Outcome play(const Instance& inst, const Performance& perf, long long rate, long long blockSize, int32_t channels,
             Steinberg_Vst_ParamID levelId, SoundFile& sink) {
  Outcome out;
  ProcessBlock block(static_cast<Steinberg_int32>(blockSize));
  block.addOutput(channels);
  Steinberg_Vst_ProcessContext context = {};  // nothing flagged valid beyond the rate and the sample times
  context.sampleRate = static_cast<double>(rate);
  block.data.processMode = Steinberg_Vst_ProcessModes_kOffline;
  block.data.processContext = &context;
  BlockNotes notes;
  block.data.inputEvents = notes.list();
  // Fetched once: process fills the same buffer for each block, so a block's samples must be
  // measured and written before the next call.
  const float* channel0 = block.outputChannel(0, 0);

  Steinberg_Vst_IEditController* controller = inst.controller();
  Steinberg_Vst_IAudioProcessor* processor = inst.processor();
  // These cursors only move forward, which relies on plan having sorted both lists by sample.
  size_t nextEvent = 0, nextChange = 0;
  for (int64_t start = 0; start < perf.length; start += blockSize) {
    // The last block takes what is left: 100 samples in blocks of 64 give one of 64 and one of 36.
    const int64_t n = std::min<int64_t>(blockSize, perf.length - start);

    // The block takes events from firstEvent up to, not including, nextEvent. With blocks of 64,
    // an event at sample 63 belongs to the first block and one at 64 to the second. A note-off at
    // or past perf.length is in no block and is not sent.
    const size_t firstEvent = nextEvent;
    while (nextEvent < perf.events.size() && perf.events[nextEvent].sample < start + n) ++nextEvent;
    notes.set(perf.events.data() + firstEvent, static_cast<int32_t>(nextEvent - firstEvent), start);
    block.in.clear();
    for (; nextChange < perf.changes.size() && perf.changes[nextChange].sample < start + n; ++nextChange) {
      const TimedChange& c = perf.changes[nextChange];
      // Counted from the block's start: a change at sample 100, with blocks of 64, gets offset 36
      // in the second block.
      const auto offset = static_cast<Steinberg_int32>(c.sample - start);
      ParamValueQueue* q = block.in.find(c.id);
      if (q == nullptr) q = &block.in.add(c.id, {});
      // Comparing with the last point is enough, because changes arrive in time order. Those at
      // one sample keep the order given, so the later one wins.
      if (!q->points.empty() && q->points.back().sampleOffset == offset)
        q->points.back().value = c.normalized;
      else
        q->points.push_back({offset, c.normalized});
      // The queue reaches only the processor; the controller has to be told separately, or its
      // values would lag behind the sound.
      controller->lpVtbl->setParamNormalized(controller, c.id, c.normalized);
    }
    // Emptied before each call, so that reports from the previous block are not forwarded and
    // counted again.
    block.out.clear();

    block.data.numSamples = static_cast<Steinberg_int32>(n);
    context.projectTimeSamples = start;
    context.continousTimeSamples = start;
    check(block.process(processor), "IAudioProcessor::process");

    for (size_t i = 0; i < block.out.size(); ++i) {
      ParamValueQueue& q = block.out.at(i);
      for (const ParamPoint& point : q.points) {
        controller->lpVtbl->setParamNormalized(controller, q.id(), point.value);
        if (q.id() == levelId) ++out.levelReports;
      }
    }
    for (int64_t i = 0; i < n; ++i) {
      const double s = static_cast<double>(channel0[i]);
      out.peak = std::max(out.peak, fabs(s));
      out.sumOfSquares += s * s;
    }
    sink.write(channel0, static_cast<size_t>(n));
    if (start == 0) testStop("render");
    out.samples += n;
  }
  return out;
}

// The negated test also catches NaN, and zero never reaches log10. Full scale, 1.0, gives "0.00",
// and 0.5 gives "-6.02".
std::string decibels(double linear) {
  if (!(linear > 0)) return "-inf";
  char text[32];
  snprintf(text, sizeof text, "%.2f", 20.0 * log10(linear));
  return text;
}

}  // namespace

void runRender(const RenderOptions& o) {
  // Format and file collisions are settled first, so a bad command line fails before the MIDI file
  // is read or the plug-in loaded.
  const int fileFormat = soundFileFormat(o.output, o.format);
  refuseCollidingFiles(o);
  // With the sound on standard output, the words go to standard error.
  FILE* report = outputIsStandardOutput(o) ? stderr : stdout;
  auto warn = [&o](const std::string& w) {
    if (o.verbosity >= 0) fprintf(stderr, "kvhost: warning: %s\n", w.c_str());
  };

  // Stays null without a MIDI file; plan and the closing report both test for that.
  std::unique_ptr<MidiSong> song;
  if (!o.midiFile.empty()) {
    song.reset(new MidiSong(readMidiFile(o.midiFile)));
    for (const std::string& w : song->warnings) warn(o.midiFile + ": " + w);
    // Described before plan runs, because plan empties the song's notes and controls.
    if (o.verbosity > 0) fprintf(report, "%s\n", describeSong(o.midiFile, *song).c_str());
  }

  // The order of these three matters: they are destroyed in reverse, so the instance goes before
  // the module and the handler it was built with.
  ComponentHandler handler;
  Module module(o.bundle);
  Instance inst(module, handler);
  Steinberg_Vst_IEditController* controller = inst.controller();
  const std::vector<ParameterDescription> params = describeParameters(controller);

  // The first read-only parameter in the controller's order is taken as the level. hasLevel is
  // kept apart because 0 can be a real ID.
  Steinberg_Vst_ParamID levelId = 0;
  bool hasLevel = false;
  for (const ParameterDescription& p : params)
    if (!hasLevel && (p.info.flags & Steinberg_Vst_ParameterInfo_kIsReadOnly)) levelId = p.info.id, hasLevel = true;

  const Performance perf = plan(o, controller, inst.midiMapping(), song.get());
  for (const NoteOption& n : o.notes)
    if (n.velocity == 0) warn("--note " + n.text + " has velocity 0: a note-on of velocity 0 is silent");
  if (perf.notes == 0) warn("the render plays no note: it is silence (give --note, or a MIDI file with notes)");
  if (o.verbosity > 0) {
    // Changes at sample 0 that plan moved into the state are counted too, so the total matches the
    // lines listed below.
    fprintf(report, "playing %zu notes and %zu parameter changes in %lld samples at %lld Hz, blocks of %lld:\n", perf.notes,
            perf.changes.size() + perf.start.size(), static_cast<long long>(perf.length), o.rate, o.block);
    fputs(describePerformance(perf, controller, params, o.rate).c_str(), report);
  }

  // The state file, then the starting values over it, before activation.
  std::vector<uint8_t> state;
  // When readStateFile returns false, the render goes on from the state the plug-in already has.
  if (!o.stateFile.empty() && readStateFile(o.stateFile, state)) {
    try {
      inst.loadState(state);
    } catch (const HostError& e) {
      // The plug-in's verdict, put in words where the bytes show why.
      const std::string fault = stateFault(state, params);
      // stateFault looks at the bytes only after the plug-in has refused them; if it finds
      // nothing, the plug-in's own error is shown.
      throw HostError("the plug-in refuses the state file " + o.stateFile + ": " +
                      (fault.empty() ? std::string(e.what()) : "not a state of this plug-in: " + fault));
    }
  }
  // Reading the state back after the file was loaded keeps the file's values for parameters not in
  // perf.start. Done the other way round, the file would overwrite the values given for sample 0.
  if (!perf.start.empty()) inst.loadState(stateWithValues(inst.saveState(), controller, perf.start));

  int32_t channels = 1;
  prepare(inst, o, channels);
  // Both outputs are opened before the render: one that cannot be written
  // is refused before the work.
  std::unique_ptr<ReplacingFile> stateOut;
  if (!o.stateFile.empty()) {
    stateOut.reset(new ReplacingFile(o.stateFile, "the state file " + o.stateFile));
    if (!stateOut->warning().empty()) warn(stateOut->warning());
  }
  SoundFile sink(o.output, fileFormat, static_cast<int>(o.rate));
  if (sink.file() != nullptr && !sink.file()->warning().empty()) warn(sink.file()->warning());
  // Declared outside the block so that the measurements outlive the activation.
  Outcome out;
  {
    Activation activation(inst);
    out = play(inst, perf, o.rate, o.block, channels, levelId, sink);
    // Called explicitly so that a refused deactivation fails the render before anything is
    // committed; the destructor alone would hide it.
    activation.stop(true);
  }
  // The sound file is finished and the state written before any commit, so an error in either
  // still comes ahead of the replacement. The state is read after the last block and therefore
  // describes the plug-in at the end of the take, not at its start.
  sink.finish();
  if (stateOut != nullptr) writeStateFile(*stateOut, inst.saveState());
  // The take and the state go in place together, or neither does.
  if (stateOut != nullptr && sink.file() != nullptr)
    commitTogether(*stateOut, *sink.file());
  else if (stateOut != nullptr)
    stateOut->commit();
  else if (sink.file() != nullptr)
    sink.file()->commit();

  // Held back until the files are in place, so a render that fails earlier shows its error without
  // them.
  for (const std::string& w : perf.warnings) warn(w);
  if (o.verbosity < 0) return;
  if (song != nullptr)
    fprintf(report, "%s: %d tracks, %zu notes played, %zu controller messages as parameter changes, %zu with no assignment\n",
            o.midiFile.c_str(), song->tracks, perf.notes, perf.midiControls, perf.midiUnmapped);
  // No division by zero here: plan refuses a length below one sample, and play counts every sample
  // it runs.
  const double rms = sqrt(out.sumOfSquares / static_cast<double>(out.samples));
  std::string level = "none";
  // play has passed each report on to the controller, so its current value is the last one
  // reported. Without a level parameter or a report, the text stays "none".
  if (hasLevel && out.levelReports > 0)
    level = valueText(controller, levelId, controller->lpVtbl->getParamNormalized(controller, levelId)) + " dB";
  const std::string where = o.output == "-" ? "standard output" : o.output;
  fprintf(
      report,
      "peak %.6f (%s dBFS), RMS %.6f (%s dBFS), last Level %s, %zu Level reports; %lld samples at %lld Hz written to %s (%s)\n",
      out.peak, decibels(out.peak).c_str(), rms, decibels(rms).c_str(), level.c_str(), out.levelReports,
      static_cast<long long>(out.samples), o.rate, where.c_str(), sink.description().c_str());
  // Compares with exactly zero, so even the faintest output keeps this quiet. A render without
  // notes has already had its own warning.
  if (perf.notes > 0 && out.peak == 0)
    warn("every sample of the render is zero although " + std::to_string(perf.notes) + " notes were played");
}

}  // namespace kvhost
