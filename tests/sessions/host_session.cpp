/*
 * Plays a random but repeatable host against one plug-in: a seed picks the calls and their
 * arguments, and what comes back is gathered in a digest. runHostSession builds a HostSession,
 * whose run creates the plug-in, brings it up, performs 20 to 80 weighted steps and ends with a
 * last save. The steps share the random source, the digest, the last good state and the current
 * rate and block size, so the order of the draws is part of the session. An optional trace
 * describes the steps without drawing numbers or adding to the digest.
 */
#include "tests/sessions/host_session.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "descriptor/state_blob.h"
#include "host/component_handler.h"
#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/process_block.h"
#include "tests/sessions/session_hash.h"
#include "tests/windows/module_instance.h"

namespace kvsessions {

namespace {

// A buffer the plug-in leaves alone keeps these samples, so its bytes in the digest differ from
// those of a buffer set to silence.
constexpr float kUnwritten = 7.0f;           // what the host's output buffers hold before process
// Two bytes of 0x5A, the same pattern that memset leaves in the info structures below, so an
// untouched text looks alike in both.
constexpr char16_t kUnwrittenText = 0x5A5A;  // what a text buffer holds before the controller writes

// What a host reads of a queried interface pointer: which of the object's
// interfaces it is (1 … 3), null (0), or something else (9).
int pointerName(void* obj, const void* const (&known)[3]) {
  // Addresses change from run to run and cannot go into the digest, while these small numbers can.
  // Null is tested first because an entry of known may itself be null.
  if (obj == nullptr) return 0;
  for (int i = 0; i < 3; ++i)
    if (obj == known[i]) return i + 1;
  return 9;
}

// Cuts the text at 255 characters. Long notes such as state bytes are therefore added in small
// pieces and not formatted in one go.
std::string formatted(const char* format, va_list args) {
  char text[256];
  vsnprintf(text, sizeof text, format, args);
  return text;
}

// A double as the trace shows it: 17 significant digits, and NaN and the
// infinities spelled out with their signs (C libraries print them apart).
std::string shown(double v) {
  // The sign of a NaN cannot be found by comparing, so it is read from the top bit of the
  // representation.
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  if (v != v) return bits >> 63 ? "-nan" : "nan";
  // The limit is the largest finite double, so only infinity lies above it.
  if (v > 1.7976931348623157e308) return "inf";
  if (v < -1.7976931348623157e308) return "-inf";
  char text[32];
  snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// One session on one plug-in, meant for a single run. Tracing must stay free of side effects: a
// draw from r_ or a value given to h_ only when trace_ is set would make a traced session differ
// from an untraced one.
class HostSession {
 public:
  HostSession(Steinberg_IPluginFactory3* factory, uint64_t seed, const SessionOptions& options, const SessionTrace& trace)
      : r_(seed), o_(options), factory_(factory), trace_(trace) {}

  ~HostSession() {
    // midi_ is a reference of its own on the controller. The destructor body runs before the
    // members are destroyed, so it is given back while plugin_ still exists.
    if (midi_ != nullptr) midi_->lpVtbl->release(midi_);
  }

  SessionResult run() {
    SessionResult result;
    start(result);
    // Without a working plug-in there is nothing to call, so the digest is not filled in and the
    // caller has to look at failure first.
    if (!result.failure.empty()) return result;
    const int steps = static_cast<int>(r_.between(20, 80));
    for (int i = 0; i < steps; ++i) {
      // Relative weights that add up to 106. The place in the table is the case number, so a new
      // step needs both an entry here and a case below. Any change to the table changes what a
      // given seed plays.
      static const uint32_t weights[] = {60, 18, 8, 3, 2, 2, 4, 1, 1, 3, 4};
      switch (r_.weighted(weights)) {
        case 0: processBlock(); break;
        case 1: controllerCall(); break;
        case 2: stateCall(); break;
        case 3: reactivate(); break;
        case 4: setupProcessing(false); break;
        case 5: switchBus(); break;
        case 6: processorQueries(); break;
        case 7: restartProcessor(); break;
        case 8: restartController(); break;
        case 9:
          // The weight stays in the table when null pointers are not wanted, and its share goes to
          // processing: 63 of 106 steps instead of 60.
          if (o_.nullPointers) {
            nullArguments();
          } else {
            processBlock();
          }
          break;
        default:  // a host refreshing its parameter display
          for (int k = 0; k < 16; ++k) controllerCall();
          break;
      }
    }
    finish();
    result.digest = h_.digest();
    return result;
  }

 private:
  // These three read through plugin_, so they may be used only after start has created it.
  Steinberg_Vst_IComponent* component() const { return plugin_->component; }
  Steinberg_Vst_IAudioProcessor* processor() const { return plugin_->processor; }
  Steinberg_Vst_IEditController* controller() const { return plugin_->controller; }

  // One trace line: the step, the digest so far, what the step did and what
  // it got back (noted since the last line).
  void traced(const char* format, ...) {
    // The step number advances only here, so it counts trace lines. A step that brings the plug-in
    // up again, for instance, writes two.
    if (!trace_) return;
    va_list args;
    va_start(args, format);
    const std::string line = formatted(format, args);
    va_end(args);
    char head[48];
    // This is the digest after the calls the line describes. Comparing two traces, the first line
    // with another digest names the step where the sessions parted.
    snprintf(head, sizeof head, "%4d %016llx ", step_++, static_cast<unsigned long long>(h_.digest()));
    trace_(head + line + noted_);
    noted_.clear();
  }

  // What a call got back, for the next trace line.
  void note(const char* format, ...) {
    // Notes pile up until the next traced call, so a step must make its notes before it writes its
    // line.
    if (!trace_) return;
    va_list args;
    va_start(args, format);
    noted_ += formatted(format, args);
    va_end(args);
  }
  // A value the controller returned: into the digest and the trace.
  void returned(double v) {
    // The exact bits stand beside the decimal text in the trace, which tells apart values that
    // print alike, such as NaNs with different payloads.
    h_.value(v);
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    note(" %s (%016llx)", shown(v).c_str(), static_cast<unsigned long long>(bits));
  }
  void noteBytes(const char* what, const std::vector<uint8_t>& bytes) {
    note(" %s", what);
    for (uint8_t b : bytes) note("%02x", b);
  }

  // ---- Start and end ---------------------------------------------------------

  void start(SessionResult& result) {
    h_.tag('F');
    // The factory is questioned before any object exists, so these answers open the digest.
    h_.value(factory_->lpVtbl->countClasses(factory_));
    Steinberg_PFactoryInfo factoryInfo;
    memset(&factoryInfo, 0, sizeof factoryInfo);
    h_.result(factory_->lpVtbl->getFactoryInfo(factory_, &factoryInfo));
    h_.value(factoryInfo.flags);
    // Asks for indices -1 to 2, so at least the negative one lies outside the list. A refusal is
    // recorded by its result alone, and the fields are skipped.
    for (Steinberg_int32 index = -1; index <= 2; ++index) {
      Steinberg_PClassInfo info;
      memset(&info, 0, sizeof info);
      const Steinberg_tresult r = factory_->lpVtbl->getClassInfo(factory_, index, &info);
      h_.result(r);
      if (r != Steinberg_kResultOk) continue;
      h_.value(info.cardinality);
      // strnlen stops at the end of the array, so a category that fills it without a closing zero
      // is not read past its end.
      h_.bytes(info.category, strnlen(info.category, sizeof info.category));
    }
    plugin_ = std::make_unique<kvwin::ModuleInstance>(factory_);
    // The failure is reported through result, and midi_ is still null, so the destructor has
    // nothing to release.
    if (!plugin_->ok()) {
      result.failure = "creating and initializing the processor and the controller";
      return;
    }
    void* obj = nullptr;
    h_.tag('M');
    h_.result(controller()->lpVtbl->queryInterface(controller(), Steinberg_Vst_IMidiMapping_iid, &obj));
    midi_ = static_cast<Steinberg_Vst_IMidiMapping*>(obj);
    // Some sessions begin without a handler, as the interface lets a host pass null. A controller
    // restart later supplies one.
    h_.result(controller()->lpVtbl->setComponentHandler(controller(), r_.oneIn(10) ? nullptr : handler_.handler()));
    handStateToController();
    traced("created");
    bringUp();
  }

  void finish() {
    // Saved without faults, so the closing digest covers the processor's state as well as the
    // controller's value of each listed parameter.
    saveState(false);
    h_.tag('E');
    for (const Steinberg_Vst_ParameterInfo& p : parameterInfo)
      h_.value(controller()->lpVtbl->getParamNormalized(controller(), p.id));
    traced("end");
  }

  // setupProcessing, both buses (one of them, now and then, left off) and
  // setActive(true).
  void bringUp() {
    setupProcessing(true);
    // Both draws are made even when no bus is left off, so the random sequence does not depend on
    // the first. With skipOne true and skipAudio false, the audio bus is activated and the event
    // bus is not.
    const bool skipOne = r_.oneIn(20);
    const bool skipAudio = r_.oneIn(2);
    h_.tag('A');
    if (!(skipOne && skipAudio))
      h_.result(component()->lpVtbl->activateBus(component(), Steinberg_Vst_MediaTypes_kAudio,
                                                 Steinberg_Vst_BusDirections_kOutput, 0, 1));
    if (!(skipOne && !skipAudio))
      h_.result(component()->lpVtbl->activateBus(component(), Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput,
                                                 0, 1));
    // Activation comes last, after setup and buses, since the rate and the largest block are taken
    // up here.
    h_.result(component()->lpVtbl->setActive(component(), 1));
    traced("setActive(true) at %.17g Hz%s", rate_,
           skipOne ? (skipAudio ? " without the audio bus" : " without the event bus") : "");
  }

  // ---- Processing ------------------------------------------------------------

  void processBlock() {
    // The size can be without samples, which is why the code that draws offsets tests n > 0.
    const Steinberg_int32 n = blockSize(r_, maxBlock_);
    kvhost::ProcessBlock b(n);
    static const Steinberg_int32 modes[] = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_ProcessModes_kRealtime,
                                            Steinberg_Vst_ProcessModes_kPrefetch, Steinberg_Vst_ProcessModes_kOffline};
    // Real time stands twice among the four entries, so it fills half of the places pick chooses
    // from.
    b.data.processMode = r_.pick(modes);
    // Only the block announces 64-bit samples. The setup made earlier and the host's float buffers
    // stay as they are.
    if (r_.oneIn(100)) b.data.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample64;

    // The weights add up to 100: 90 for the usual single mono bus, and the other ten for stereo,
    // two buses, no bus and a bus without channels.
    static const uint32_t layouts[] = {90, 3, 3, 2, 2};
    switch (r_.weighted(layouts)) {
      case 0: b.addOutput(1, kUnwritten); break;
      case 1: b.addOutput(2, kUnwritten); break;
      case 2:
        b.addOutput(1, kUnwritten);
        b.addOutput(1, kUnwritten);
        break;
      case 3: break;  // no output bus
      default: b.addOutput(0, kUnwritten); break;
    }
    // Events are drawn before parameter changes. Swapping the two calls would give every seed
    // another session.
    const int events = addEvents(b, n);
    const int queues = addParameterChanges(b, n);
    // The lists are filled first and hidden afterwards, so the trace still counts what was built
    // although the plug-in gets a null pointer.
    if (r_.oneIn(30)) b.data.inputParameterChanges = nullptr;
    if (r_.oneIn(30)) b.data.outputParameterChanges = nullptr;
    if (r_.oneIn(30)) b.data.inputEvents = nullptr;
    b.out.addParameterDataFails = r_.oneIn(40);

    h_.tag('B');
    h_.result(b.process(processor()));
    // Every channel of every bus is hashed, including those the plug-in did not write, which still
    // hold the fill value.
    for (size_t bus = 0; bus < b.outputCount(); ++bus)
      for (size_t c = 0; c < b.outputChannelCount(bus); ++c) h_.bytes(b.outputChannel(bus, c), b.samples() * sizeof(float));
    h_.tag('L');
    // Counts go in before the contents. Two queues with one point each thus give other input to
    // the digest than one queue with two points.
    h_.value(static_cast<uint64_t>(b.out.size()));
    for (size_t q = 0; q < b.out.size(); ++q) {
      kvhost::ParamValueQueue& queue = b.out.at(q);
      h_.value(queue.id());
      h_.value(static_cast<uint64_t>(queue.points.size()));
      for (const kvhost::ParamPoint& p : queue.points) {
        h_.value(p.sampleOffset);
        h_.value(p.value);
      }
    }
    if (trace_) {
      // The peak is for the trace only and looks at the first channel of the first bus. The loop
      // condition keeps it from touching a bus or channel that is not there. A NaN sample never
      // counts, since its comparison is false.
      float peak = 0.0f;
      for (size_t i = 0; b.outputCount() > 0 && b.outputChannelCount(0) > 0 && i < b.samples(); ++i) {
        const float y = b.outputChannel(0, 0)[i];
        const float magnitude = y < 0.0f ? -y : y;
        if (magnitude > peak) peak = magnitude;
      }
      traced("process %d samples, %d events, %d queues: peak %.6g, %d out", n, events, queues, static_cast<double>(peak),
             static_cast<int>(b.out.size()));
    }
  }

  // 0 … 4 note-ons, note-offs (often of the last note) and other events at
  // offsets in the block.
  int addEvents(kvhost::ProcessBlock& b, Steinberg_int32 n) {
    // The place in the table is the number of events, so 60 of 100 blocks have none and 2 of 100
    // have four.
    static const uint32_t counts[] = {60, 25, 10, 3, 2};
    const int count = static_cast<int>(r_.weighted(counts));
    for (int i = 0; i < count; ++i) {
      // For an empty block the range would be 0 to -1, so the offset is simply 0. Each event draws
      // its own offset and the list is not sorted, so events can stand out of time order.
      const Steinberg_int32 offset = n > 0 ? static_cast<Steinberg_int32>(r_.between(0, n - 1)) : 0;
      Steinberg_int16 channel = static_cast<Steinberg_int16>(r_.below(16));
      // oneIn is called only when the option is on. The same seed therefore plays another session
      // under other options, and digests compare only between runs with equal options.
      if (o_.wideChannels && r_.oneIn(4)) channel = static_cast<Steinberg_int16>(r_.between(-32768, 32767));
      // Half of the pitches come from the middle range 48 to 96, the others from the whole MIDI
      // range 0 to 127.
      Steinberg_int16 pitch = static_cast<Steinberg_int16>(r_.oneIn(2) ? r_.between(48, 96) : r_.between(0, 127));
      if (o_.wideChannels && r_.oneIn(8)) pitch = static_cast<Steinberg_int16>(r_.between(-32768, 32767));
      const float v = velocity(r_, o_);
      static const uint32_t kinds[] = {60, 35, 5};
      switch (r_.weighted(kinds)) {
        case 0:
          b.events.events.push_back(kvhost::noteOn(channel, pitch, v, offset));
          // Kept beyond this block, so that a later note-off can end a note begun in an earlier
          // one.
          lastPitch_ = pitch;
          break;
        case 1: b.events.events.push_back(kvhost::noteOff(channel, r_.oneIn(3) ? pitch : lastPitch_, v, offset)); break;
        default: {
          Steinberg_Vst_Event e;
          memset(&e, 0, sizeof e);
          // VST 3 uses 0 for note-on and 1 for note-off, so 2 to 10 gives events of other types.
          // The rest of the event is zero apart from its offset.
          e.type = static_cast<Steinberg_uint16>(r_.between(2, 10));
          e.sampleOffset = offset;
          b.events.events.push_back(e);
          break;
        }
      }
    }
    return count;
  }

  // 0 … 3 queues of 1 … 3 points, mostly Volume and Master tune, at offsets
  // inside the block, at its edges and beyond.
  int addParameterChanges(kvhost::ProcessBlock& b, Steinberg_int32 n) {
    static const uint32_t counts[] = {55, 30, 10, 5};
    const int count = static_cast<int>(r_.weighted(counts));
    for (int q = 0; q < count; ++q) {
      // Each queue draws its id by itself, so two queues of one block can name the same parameter.
      const Steinberg_Vst_ParamID id = parameterId(r_);
      std::vector<kvhost::ParamPoint> points(1 + r_.below(3));
      for (kvhost::ParamPoint& p : points) {
        // For a block of 64 samples the five cases give 0, any of 0 to 63, 63, 64 and -1. The last
        // two lie outside the block and together have 10 of 100 parts.
        static const uint32_t where[] = {40, 35, 15, 5, 5};
        switch (r_.weighted(where)) {
          case 0: p.sampleOffset = 0; break;
          case 1: p.sampleOffset = n > 0 ? static_cast<Steinberg_int32>(r_.between(0, n - 1)) : 0; break;
          case 2: p.sampleOffset = n > 0 ? n - 1 : 0; break;
          case 3: p.sampleOffset = n; break;
          default: p.sampleOffset = -1; break;
        }
        p.value = normalizedValue(r_, o_);
      }
      // Most queues are put in time order, as a host would send them, and about one in ten stays
      // as drawn. The stable sort keeps points at the same offset in their drawn order, so which
      // of them comes last is still decided by the seed.
      if (!r_.oneIn(10))
        std::stable_sort(points.begin(), points.end(), [](const kvhost::ParamPoint& a, const kvhost::ParamPoint& c) {
          return a.sampleOffset < c.sampleOffset;
        });
      note(" %08x:", id);
      // The points are noted before the move below, which takes the vector's contents away.
      for (const kvhost::ParamPoint& p : points) note(" %d=%s", p.sampleOffset, shown(p.value).c_str());
      b.in.add(id, std::move(points));
    }
    return count;
  }

  // ---- Activation and setup ----------------------------------------------------

  // A new rate and largest block; now and then a mode or sample size other
  // than the usual. Taken at the next setActive(true).
  void setupProcessing(bool quiet) {
    // Both values are kept in members because later steps need them: the rate for trace lines, the
    // block size for drawing the sizes of coming blocks.
    rate_ = sampleRate(r_);
    maxBlock_ = maxBlockSize(r_);
    static const Steinberg_int32 modes[] = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_ProcessModes_kPrefetch,
                                            Steinberg_Vst_ProcessModes_kOffline};
    // Initializers in braces are evaluated from left to right, so the mode is always drawn before
    // the sample size. As arguments of a function call the two draws could come in either order,
    // depending on the compiler.
    Steinberg_Vst_ProcessSetup setup = {
        r_.pick(modes), r_.oneIn(20) ? Steinberg_Vst_SymbolicSampleSizes_kSample64 : Steinberg_Vst_SymbolicSampleSizes_kSample32,
        maxBlock_, rate_};
    h_.tag('S');
    h_.result(processor()->lpVtbl->setupProcessing(processor(), &setup));
    // A quiet call leaves the trace line to its caller, which prints rate_ itself.
    if (!quiet) traced("setupProcessing %.17g Hz, %d samples", rate_, maxBlock_);
  }

  void reactivate() {
    h_.tag('R');
    // Now and then setActive(false) is left out, so that an active component is told to activate
    // once more.
    const bool twice = r_.oneIn(8);
    if (!twice) h_.result(component()->lpVtbl->setActive(component(), 0));
    if (r_.oneIn(10)) {
      traced("setActive(false)");
      // The session goes on meanwhile, so processing, state and query steps also reach an inactive
      // component.
      return;  // stays inactive until the next re-activation
    }
    // About a third of the re-activations keep the old setup. A new one falls before
    // setActive(true), which takes it up.
    if (!r_.oneIn(3)) setupProcessing(true);
    if (r_.oneIn(4)) {
      // The audio bus may be switched off here, whereas the event bus is always switched on again,
      // which also undoes an earlier switchBus.
      h_.result(component()->lpVtbl->activateBus(component(), Steinberg_Vst_MediaTypes_kAudio,
                                                 Steinberg_Vst_BusDirections_kOutput, 0, r_.oneIn(4) ? 0 : 1));
      h_.result(component()->lpVtbl->activateBus(component(), Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput,
                                                 0, 1));
    }
    h_.result(component()->lpVtbl->setActive(component(), 1));
    traced("%ssetActive(true) at %.17g Hz", twice ? "" : "setActive(false), ", rate_);
  }

  void switchBus() {
    static const struct {
      Steinberg_Vst_MediaType type;
      Steinberg_Vst_BusDirection dir;
      Steinberg_int32 index;
    } buses[] = {{Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0},
                 {Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0},
                 {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0},
                 {Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0},
                 {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kInput, 0},
                 {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 1},
                 {Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kOutput, 0},
                 {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, -1}};
    const auto& bus = r_.pick(buses);
    // Off in a third of the calls, the value 2 in a quarter of the rest, which is a sixth, and 1
    // in the remaining half. The 2 is a true value other than 1.
    const Steinberg_TBool state = static_cast<Steinberg_TBool>(r_.oneIn(3) ? 0 : r_.oneIn(4) ? 2 : 1);
    h_.tag('U');
    h_.result(component()->lpVtbl->activateBus(component(), bus.type, bus.dir, bus.index, state));
    traced("activateBus(%d, %d, %d, %d)", bus.type, bus.dir, bus.index, state);
  }

  // terminate and initialize again, then what a host does after it.
  void restartProcessor() {
    h_.tag('P');
    // The full way down comes before initialize, because a second initialize without terminate is
    // refused.
    h_.result(component()->lpVtbl->setActive(component(), 0));
    h_.result(component()->lpVtbl->terminate(component()));
    h_.result(component()->lpVtbl->initialize(component(), &context_));
    // What the controller gets is the state the processor reports after its restart, not the one
    // saved before it. bringUp follows because the new start needs setup and buses again.
    handStateToController();
    traced("processor terminate, initialize");
    bringUp();
  }

  void restartController() {
    h_.tag('Q');
    h_.result(controller()->lpVtbl->terminate(controller()));
    h_.result(controller()->lpVtbl->initialize(controller(), &context_));
    // The handler is always given here, unlike at the start. midi_ is not queried again: its
    // reference is still held across terminate.
    h_.result(controller()->lpVtbl->setComponentHandler(controller(), handler_.handler()));
    handStateToController();
    traced("controller terminate, initialize");
  }

  // ---- The processor's other calls -------------------------------------------

  void processorQueries() {
    h_.tag('I');
    switch (r_.below(6)) {
      case 0: {
        // Two media types, two directions and three indices make twelve getBusInfo calls, with -1
        // below the valid range.
        for (Steinberg_Vst_MediaType type = 0; type < 2; ++type)
          for (Steinberg_Vst_BusDirection dir = 0; dir < 2; ++dir) {
            h_.value(component()->lpVtbl->getBusCount(component(), type, dir));
            for (Steinberg_int32 index = -1; index <= 1; ++index) {
              Steinberg_Vst_BusInfo info;
              // The fields are hashed even after a refusal. The fixed pattern makes an untouched
              // structure give the same digest in every run, and a partly written one show up.
              memset(&info, 0x5A, sizeof info);
              h_.result(component()->lpVtbl->getBusInfo(component(), type, dir, index, &info));
              h_.value(info.mediaType);
              h_.value(info.direction);
              h_.value(info.channelCount);
              hashText(info.name, 128);
              h_.value(info.busType);
              h_.value(info.flags);
            }
          }
        traced("getBusCount, getBusInfo");
        break;
      }
      case 1: {
        for (Steinberg_Vst_BusDirection dir = 0; dir < 2; ++dir)
          for (Steinberg_int32 index = -1; index <= 1; ++index) {
            // Starts from a value that is not among the choices below, so a refused call that
            // writes nothing leaves a recognizable number.
            Steinberg_Vst_SpeakerArrangement arrangement = 0x5A5A;
            h_.result(processor()->lpVtbl->getBusArrangement(processor(), dir, index, &arrangement));
            h_.value(arrangement);
          }
        static const Steinberg_Vst_SpeakerArrangement choices[] = {Steinberg_Vst_SpeakerArr_kMono,
                                                                   Steinberg_Vst_SpeakerArr_kStereo, Steinberg_Vst_kSpeakerC, 0};
        // Each array has two entries and the counts go up to 2, so a positive count never promises
        // more than is there. -1 is the count no host should send.
        Steinberg_Vst_SpeakerArrangement inputs[2] = {r_.pick(choices), r_.pick(choices)};
        Steinberg_Vst_SpeakerArrangement outputs[2] = {r_.pick(choices), r_.pick(choices)};
        const Steinberg_int32 numIns = static_cast<Steinberg_int32>(r_.between(-1, 2));
        const Steinberg_int32 numOuts = static_cast<Steinberg_int32>(r_.between(-1, 2));
        h_.result(processor()->lpVtbl->setBusArrangements(processor(), inputs, numIns, outputs, numOuts));
        traced("getBusArrangement, setBusArrangements(%d inputs, %d outputs)", numIns, numOuts);
        break;
      }
      case 2: {
        // VST 3 numbers 32-bit samples 0 and 64-bit samples 1, so -1 and 2 ask about sizes that do
        // not exist.
        for (Steinberg_int32 size = -1; size <= 2; ++size)
          h_.result(processor()->lpVtbl->canProcessSampleSize(processor(), size));
        h_.value(processor()->lpVtbl->getLatencySamples(processor()));
        h_.value(processor()->lpVtbl->getTailSamples(processor()));
        h_.result(processor()->lpVtbl->setProcessing(processor(), static_cast<Steinberg_TBool>(r_.below(2))));
        h_.result(component()->lpVtbl->setIoMode(component(), static_cast<Steinberg_Vst_IoMode>(r_.below(3))));
        Steinberg_Vst_RoutingInfo in = {0, 0, 0}, out = {0, 0, 0};
        h_.result(component()->lpVtbl->getRoutingInfo(component(), &in, &out));
        Steinberg_TUID cid;
        // Only the result is hashed, so that plug-ins of different flavours can give the same
        // digest.
        h_.result(component()->lpVtbl->getControllerClassId(component(), cid));  // the ID itself differs by flavour
        traced("sample sizes, latency, tail, processing, I/O mode, routing, controller class");
        break;
      }
      case 3: {
        // Each interface ID through a random one of the processor's
        // interfaces; what comes back is named, then released.
        static const Steinberg_TUID* const iids[] = {&Steinberg_FUnknown_iid,
                                                     &Steinberg_IPluginBase_iid,
                                                     &Steinberg_Vst_IComponent_iid,
                                                     &Steinberg_Vst_IAudioProcessor_iid,
                                                     &Steinberg_Vst_IProcessContextRequirements_iid,
                                                     &Steinberg_Vst_IEditController_iid,
                                                     &Steinberg_Vst_IMidiMapping_iid,
                                                     &Steinberg_IPluginFactory_iid};
        void* requirements = nullptr;
        component()->lpVtbl->queryInterface(component(), Steinberg_Vst_IProcessContextRequirements_iid, &requirements);
        const void* const faces[3] = {component(), processor(), requirements};
        // Every interface begins with queryInterface, addRef and release, so each face can be used
        // as a plain FUnknown. When the third one is null, the draw is limited to the first two.
        auto* via = static_cast<Steinberg_FUnknown*>(const_cast<void*>(faces[r_.below(requirements ? 3 : 2)]));
        const Steinberg_TUID& iid = *r_.pick(iids);
        // Preset to an address that is none of the faces. If the call leaves it alone, pointerName
        // gives 9, and the test below keeps its null vtable from being used.
        void* obj = reinterpret_cast<void*>(&context_);
        h_.result(via->lpVtbl->queryInterface(via, iid, &obj));
        h_.value(pointerName(obj, faces));
        if (obj != nullptr && obj != &context_) {
          auto* got = static_cast<Steinberg_FUnknown*>(obj);
          // addRef and the first release cancel out, and the second release gives back the
          // reference that queryInterface took. The returned counts go into the digest.
          h_.value(got->lpVtbl->addRef(got));
          h_.value(got->lpVtbl->release(got));
          h_.value(got->lpVtbl->release(got));
        }
        if (requirements != nullptr) {
          auto* face = static_cast<Steinberg_Vst_IProcessContextRequirements*>(requirements);
          h_.value(face->lpVtbl->getProcessContextRequirements(face));
          // Released last, since the pointer may have served as via and is one of the faces
          // compared above.
          h_.value(face->lpVtbl->release(face));
        }
        traced("queryInterface");
        break;
      }
      case 4: {
        // A second initialize is refused; setActive(true) again without
        // setActive(false) releases and rebuilds.
        h_.result(component()->lpVtbl->initialize(component(), &context_));
        h_.result(component()->lpVtbl->setActive(component(), 1));
        traced("initialize again, setActive(true) again");
        break;
      }
      default: {
        Steinberg_PClassInfo2 info2;
        Steinberg_PClassInfoW infoW;
        const Steinberg_int32 index = static_cast<Steinberg_int32>(r_.between(-1, 2));
        // Cleared first, because the numbers are hashed whatever the calls return, including for
        // an index outside the list.
        memset(&info2, 0, sizeof info2);
        memset(&infoW, 0, sizeof infoW);
        h_.result(factory_->lpVtbl->getClassInfo2(factory_, index, &info2));
        h_.result(factory_->lpVtbl->getClassInfoUnicode(factory_, index, &infoW));
        h_.value(info2.cardinality);
        h_.value(info2.classFlags);
        h_.value(infoW.cardinality);
        h_.value(infoW.classFlags);
        h_.result(factory_->lpVtbl->setHostContext(factory_, &context_));
        traced("getClassInfo2, getClassInfoUnicode(%d), setHostContext", index);
        break;
      }
    }
  }

  // ---- State -----------------------------------------------------------------

  // A stream over bytes, with a fault now and then: a failing seek or tell,
  // short reads, a lying count, a position not at the start.
  void readFaults(kvhost::MemoryStream& s) {
    if (!r_.oneIn(10)) return;
    // Each case sets one fault only, so a refusal in the digest has a single cause.
    switch (r_.below(6)) {
      case 0: s.faults.seekEndFails = true; break;
      case 1: s.faults.tellFails = true; break;
      case 2: s.faults.readLimit = 3; break;
      case 3: s.faults.readCountLie = -1; break;
      case 4: s.faults.readResult = Steinberg_kResultFalse; break;
      default: s.setPosition(3); break;
    }
  }

  // getState, the bytes into the digest; a good state (one a release could
  // have written) is kept for later setState calls and, now and then, handed
  // to the controller.
  void saveState(bool faults) {
    kvhost::MemoryStream s;
    // The limits lie below the eight bytes of a state, so each of them cuts the write short.
    // Callers that go on to use lastSaved_ as the current state pass false.
    if (faults && r_.oneIn(10)) {
      static const int32_t limits[] = {0, 4, 7};
      s.faults.writeLimit = r_.pick(limits);
    }
    h_.tag('G');
    const Steinberg_tresult r = component()->lpVtbl->getState(component(), s.stream());
    h_.result(r);
    h_.value(static_cast<uint64_t>(s.bytes().size()));
    h_.bytes(s.bytes().data(), s.bytes().size());
    noteBytes("got", s.bytes());
    // After a failed or shortened save the previous good state stays. Only the result and the
    // length are checked here, not the values inside.
    if (r == Steinberg_kResultOk && stateBlobLengthLoads(static_cast<int64_t>(s.bytes().size()))) lastSaved_ = s.bytes();
  }

  void loadState() {
    // The last good state is passed along as material for the bytes, so what a seed loads can
    // depend on what the plug-in saved before.
    kvhost::MemoryStream s(stateBytes(r_, lastSaved_));
    readFaults(s);
    noteBytes("gave", s.bytes());
    h_.tag('T');
    h_.result(component()->lpVtbl->setState(component(), s.stream()));
  }

  // The processor's state to the controller, as a host does after creating
  // or restarting either.
  void handStateToController() {
    // Refreshes lastSaved_ first. Should that save fail, the controller is handed the last good
    // state instead.
    saveState(false);
    kvhost::MemoryStream s(lastSaved_);
    h_.tag('H');
    h_.result(controller()->lpVtbl->setComponentState(controller(), s.stream()));
  }

  void stateCall() {
    switch (r_.below(3)) {
      case 0:
        saveState(true);
        if (r_.oneIn(2)) {
          // The controller gets lastSaved_ and not the bytes just read, which a write fault may
          // have cut short.
          kvhost::MemoryStream s(lastSaved_);
          h_.result(controller()->lpVtbl->setComponentState(controller(), s.stream()));
        }
        traced("getState");
        break;
      case 1:
        loadState();
        // Saving right after loading, with no block between, records whether the loaded values are
        // reported before process has taken them up.
        if (r_.oneIn(2)) saveState(false);
        traced("setState");
        break;
      default:
        // The second state arrives with no process call after the first, so it meets values that
        // are still waiting to be taken up.
        loadState();
        loadState();
        traced("setState twice");
        break;
    }
  }

  // ---- The controller ------------------------------------------------------------

  void hashText(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    // The length goes in before the characters. A text without a closing zero, such as an
    // untouched buffer, counts as the full capacity.
    h_.value(static_cast<uint64_t>(n));
    h_.bytes(text, n * sizeof(char16_t));
    if (!trace_) return;
    std::string ascii;
    // The trace shows at most 40 characters, with a question mark for each one outside printable
    // ASCII. The digest above has them all.
    for (size_t i = 0; i < n && i < 40; ++i) ascii += text[i] >= 0x20 && text[i] < 0x7F ? static_cast<char>(text[i]) : '?';
    note(" \"%s\"", ascii.c_str());
  }

  // getParamValueByString of a text (copied into a buffer of the host's own).
  void readText(Steinberg_Vst_ParamID id, const std::u16string& text) {
    // The interface takes a pointer to non-const characters, so it gets a copy, closed with a zero
    // further down.
    std::vector<char16_t> buffer(text.begin(), text.end());
    if (trace_) {
      std::string ascii(text.begin(), text.end());
      note(" read \"%s\"", ascii.c_str());
    }
    buffer.push_back(0);
    // If the call refuses the text and writes nothing, this -7 goes into the digest as the
    // returned value.
    double value = -7.0;
    h_.result(controller()->lpVtbl->getParamValueByString(controller(), id, reinterpret_cast<Steinberg_Vst_TChar*>(buffer.data()),
                                                          &value));
    returned(value);
  }

  void controllerCall() {
    Steinberg_Vst_IEditController* c = controller();
    // Drawn for every call, also for the kinds that have no use for a parameter id, so that the
    // draw always comes before the choice of the kind.
    const Steinberg_Vst_ParamID id = parameterId(r_);
    h_.tag('K');
    static const uint32_t weights[] = {20, 10, 12, 12, 14, 10, 4, 4, 10, 4};
    switch (r_.weighted(weights)) {
      case 0: {
        const double v = normalizedValue(r_, o_);
        h_.result(c->lpVtbl->setParamNormalized(c, id, v));
        // Reading back at once shows what the controller kept of the value, which need not be what
        // it was given.
        const double back = c->lpVtbl->getParamNormalized(c, id);
        returned(back);
        traced("setParamNormalized(%08x, %s), getParamNormalized", id, shown(v).c_str());
        break;
      }
      case 1: {
        returned(c->lpVtbl->getParamNormalized(c, id));
        traced("getParamNormalized(%08x)", id);
        break;
      }
      case 2: {
        const double v = normalizedValue(r_, o_);
        returned(c->lpVtbl->normalizedParamToPlain(c, id, v));
        traced("normalizedParamToPlain(%08x, %s)", id, shown(v).c_str());
        break;
      }
      case 3: {
        const double v = plainValue(r_, id, o_);
        returned(c->lpVtbl->plainParamToNormalized(c, id, v));
        traced("plainParamToNormalized(%08x, %s)", id, shown(v).c_str());
        break;
      }
      case 4: {
        const double v = normalizedValue(r_, o_);
        Steinberg_Vst_String128 text;
        // Filling the whole buffer gives unwritten characters a fixed value, so the hash never
        // depends on what was on the stack.
        for (char16_t& u : text) u = kUnwrittenText;
        const Steinberg_tresult r = c->lpVtbl->getParamStringByValue(c, id, v, text);
        h_.result(r);
        hashText(text, 128);
        // The draw happens only after a success, so the plug-in's answer steers the rest of the
        // session. Two plug-ins that differ here may receive different calls from then on, and
        // their later digests say little.
        if (r == Steinberg_kResultOk && r_.oneIn(2)) {
          size_t n = 0;
          while (n < 127 && text[n] != 0) ++n;
          // The text just produced is read back as a value, a round trip through the controller's
          // own formatting. The loop above stops at 127 to leave room for the closing zero.
          readText(id, std::u16string(text, text + n));
        }
        traced("getParamStringByValue(%08x, %s)", id, shown(v).c_str());
        break;
      }
      case 5:
        readText(id, valueText(r_, id, o_));
        traced("getParamValueByString(%08x)", id);
        break;
      case 6: {
        // Every entry, and one past either end.
        const Steinberg_int32 index = static_cast<Steinberg_int32>(r_.between(-1, static_cast<int64_t>(parameterCount)));
        Steinberg_Vst_ParameterInfo info;
        // As with the bus info, all fields are hashed after a refusal too, so they need a fixed
        // content beforehand.
        memset(&info, 0x5A, sizeof info);
        h_.value(c->lpVtbl->getParameterCount(c));
        h_.result(c->lpVtbl->getParameterInfo(c, index, &info));
        h_.value(info.id);
        hashText(info.title, 128);
        hashText(info.shortTitle, 128);
        hashText(info.units, 128);
        h_.value(info.stepCount);
        h_.value(info.defaultNormalizedValue);
        h_.value(info.unitId);
        h_.value(info.flags);
        traced("getParameterInfo(%d)", index);
        break;
      }
      case 7: {
        static const Steinberg_int32 busses[] = {0, 0, 0, 1, -1};
        // 1, 128 and 129 appear twice each and fill six of the twelve places.
        static const Steinberg_Vst_CtrlNumber numbers[] = {1, 128, 129, 0, 7, 64, 127, 130, 131, 1, 128, 129};
        const Steinberg_int32 bus = r_.pick(busses);
        Steinberg_int16 channel = static_cast<Steinberg_int16>(r_.below(16));
        if (o_.wideChannels && r_.oneIn(4)) channel = static_cast<Steinberg_int16>(r_.between(-32768, 32767));
        const Steinberg_Vst_CtrlNumber number = r_.pick(numbers);
        // Hashed in any case, so a refused assignment, or a controller without the mapping
        // interface, leaves this pattern in the digest.
        Steinberg_Vst_ParamID assigned = 0x5A5A5A5Au;
        if (midi_ != nullptr) h_.result(midi_->lpVtbl->getMidiControllerAssignment(midi_, bus, channel, number, &assigned));
        h_.value(assigned);
        traced("getMidiControllerAssignment(%d, %d, %d)", bus, channel, number);
        break;
      }
      case 8: {
        kvhost::MemoryStream s(stateBytes(r_, lastSaved_));
        readFaults(s);
        noteBytes("gave", s.bytes());
        h_.result(c->lpVtbl->setComponentState(c, s.stream()));
        // What the controller took of it: every saved input, in the state's order.
        for (size_t place = 0; place < stateValueCount; ++place)
          returned(c->lpVtbl->getParamNormalized(c, stateParameterId(place)));
        traced("setComponentState");
        break;
      }
      default: {
        kvhost::MemoryStream s;
        h_.value(c->lpVtbl->createView(c, "editor") == nullptr);
        h_.result(c->lpVtbl->setState(c, s.stream()));
        h_.result(c->lpVtbl->getState(c, s.stream()));
        // The sum of the stream's call counters records whether the controller touched the stream
        // at all, beyond the two results.
        h_.value(s.readCalls + s.writeCalls + s.seekCalls + s.tellCalls);
        traced("createView, controller setState, getState");
        break;
      }
    }
  }

  // ---- Null arguments (SessionOptions::nullPointers) --------------------------

  void nullArguments() {
    Steinberg_Vst_IEditController* c = controller();
    const Steinberg_Vst_ParamID id = parameterId(r_);
    h_.tag('N');
    // There is one number for each case, 0 to 17, with 17 falling to default. A new case needs a
    // larger bound here.
    const uint32_t which = r_.below(18);
    // Because the line is written before the call, the result of the call first shows in the
    // digest of the following line.
    traced("null argument %u (before the call)", which);  // a crash is then named by the last line
    switch (which) {
      case 0:
        h_.result(component()->lpVtbl->getBusInfo(component(), Steinberg_Vst_MediaTypes_kAudio,
                                                  Steinberg_Vst_BusDirections_kOutput, 0, nullptr));
        break;
      case 1:
        h_.result(processor()->lpVtbl->getBusArrangement(processor(), Steinberg_Vst_BusDirections_kOutput, 0, nullptr));
        break;
      // No inputs but one output is announced, so the null pointer for the outputs belongs to a
      // count that is not zero.
      case 2: h_.result(processor()->lpVtbl->setBusArrangements(processor(), nullptr, 0, nullptr, 1)); break;
      case 3: h_.result(component()->lpVtbl->queryInterface(component(), Steinberg_Vst_IAudioProcessor_iid, nullptr)); break;
      case 4: h_.result(processor()->lpVtbl->setupProcessing(processor(), nullptr)); break;
      case 5: h_.result(processor()->lpVtbl->process(processor(), nullptr)); break;
      case 6: h_.result(component()->lpVtbl->getControllerClassId(component(), nullptr)); break;
      case 7:
        h_.result(component()->lpVtbl->setState(component(), nullptr));
        h_.result(component()->lpVtbl->getState(component(), nullptr));
        break;
      case 8: h_.result(c->lpVtbl->setComponentState(c, nullptr)); break;
      case 9: h_.result(c->lpVtbl->getParamStringByValue(c, id, 0.5, nullptr)); break;
      case 10: {
        double value = -7.0;
        h_.result(c->lpVtbl->getParamValueByString(c, id, nullptr, &value));
        h_.value(value);
        break;
      }
      case 11: {
        // The text is valid, so the missing place for the value is the only thing wrong with the
        // call.
        char16_t text[] = u"50";
        h_.result(c->lpVtbl->getParamValueByString(c, id, reinterpret_cast<Steinberg_Vst_TChar*>(text), nullptr));
        break;
      }
      case 12: h_.result(c->lpVtbl->getParameterInfo(c, 0, nullptr)); break;
      case 13:
        if (midi_ != nullptr) h_.result(midi_->lpVtbl->getMidiControllerAssignment(midi_, 0, 0, 1, nullptr));
        break;
      case 14: h_.result(factory_->lpVtbl->getFactoryInfo(factory_, nullptr)); break;
      case 15:
        h_.result(factory_->lpVtbl->getClassInfo(factory_, 0, nullptr));
        h_.result(factory_->lpVtbl->getClassInfo2(factory_, 0, nullptr));
        h_.result(factory_->lpVtbl->getClassInfoUnicode(factory_, 0, nullptr));
        break;
      case 16: {
        Steinberg_PClassInfo info;
        // The class id comes from the factory itself, so the null result pointer is the only bad
        // argument. info is read only after a success, since it is not cleared beforehand.
        if (factory_->lpVtbl->getClassInfo(factory_, 0, &info) == Steinberg_kResultOk)
          h_.result(factory_->lpVtbl->createInstance(factory_, info.cid, Steinberg_Vst_IComponent_iid, nullptr));
        // Starts as a non-null address, so the comparison below records whether a refused
        // createInstance sets the pointer to null.
        void* obj = reinterpret_cast<void*>(&context_);
        h_.result(factory_->lpVtbl->createInstance(factory_, nullptr, Steinberg_Vst_IComponent_iid, &obj));
        h_.value(obj == nullptr);
        break;
      }
      default:
        h_.result(c->lpVtbl->setComponentHandler(c, nullptr));
        // The handler is put back at once, so that the rest of the session does not run without
        // one.
        h_.result(c->lpVtbl->setComponentHandler(c, handler_.handler()));
        break;
    }
  }

  // The only source of chance in the session. Adding, removing or moving a draw changes everything
  // that follows it for the same seed.
  SessionRandom r_;
  SessionHash h_;
  SessionOptions o_;
  Steinberg_IPluginFactory3* factory_;
  SessionTrace trace_;
  int step_ = 0;
  // Collects notes between two trace lines and stays empty when no trace is wanted.
  std::string noted_;

  // The handler outlives the controller, which may hold a reference on it.
  kvhost::ComponentHandler handler_;
  std::unique_ptr<kvwin::ModuleInstance> plugin_;
  Steinberg_Vst_IMidiMapping* midi_ = nullptr;
  Steinberg_FUnknown context_ = {nullptr};  // stored by initialize, never called

  double rate_ = 44100.0;
  Steinberg_int32 maxBlock_ = 512;
  // Used by note-offs that come before any note-on of the session.
  Steinberg_int16 lastPitch_ = 69;
  // Empty until the first good save, which start normally makes while handing the state to the
  // controller.
  std::vector<uint8_t> lastSaved_;
};

}  // namespace

SessionResult runHostSession(Steinberg_IPluginFactory3* factory, uint64_t seed, const SessionOptions& options,
                             const SessionTrace& trace) {
  // The session object lives until run has returned, and then gives back its references to the
  // plug-in. The factory is only borrowed and must outlive the call.
  return HostSession(factory, seed, options, trace).run();
}

}  // namespace kvsessions
