// The performance a render plays: note events and parameter changes on the
// sample grid, from the command line and a MIDI file, checked against the
// plug-in's controller, and the starting values that go into its state.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/kvhost/midi_file.h"
#include "tools/kvhost/options.h"
#include "tools/kvhost/parameters.h"
#include "tools/kvhost/start_state.h"

namespace kvhost {

// A note-on or note-off, 8 bytes: a MIDI file of a million notes becomes
// two million of these. (A render holds at most 2^28 samples.)
struct TimedNote {
  int32_t sample;
  uint8_t on;  // 1 note-on, 0 note-off; at the same sample, note-offs go first
  uint8_t channel, pitch, velocity;
};

struct TimedChange {
  int32_t sample;
  Steinberg_Vst_ParamID id;
  double normalized;
};

struct Performance {
  int64_t length = 0;                // samples
  std::vector<TimedNote> events;     // by sample, note-offs first at one sample, else in the order given
  std::vector<TimedChange> changes;  // by sample, in the order given at one sample
  // Values at sample 0 of the parameters the state carries, the last given
  // for each; they go into the state before activation, not into a block.
  std::vector<ParamValue> start;
  size_t notes = 0;
  size_t midiControls = 0, midiUnmapped = 0;  // controller messages of the MIDI file: mapped, not mapped
  std::vector<std::string> warnings;          // for standard error
};

// Builds the performance; throws UsageError for a note, change or length the
// render cannot play (naming the option), HostError for a controller refusal.
// The song's notes and controls are moved into the performance: song keeps
// only its other fields, so that its events are held once.
Performance plan(const RenderOptions& options, Steinberg_Vst_IEditController* controller, Steinberg_Vst_IMidiMapping* midiMapping,
                 MidiSong* song);

// What -v prints of the performance, a line each, in time order: the values
// at 0 s that go into the state, then every note-on, note-off (channels
// counted from 1) and change with its sample and time, e.g.
// "  sample 96000 (2.000 s): note-off 69, channel 1".
std::string describePerformance(const Performance& perf, Steinberg_Vst_IEditController* controller,
                                const std::vector<ParameterDescription>& params, long long rate);

}  // namespace kvhost
