// The performance a render plays: note events and parameter changes on the
// sample grid, from the command line and a MIDI file, checked against the
// plug-in's controller, and the starting values that go into its state.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/kvhost/midi_file.h"
#include "tools/kvhost/options.h"
#include "tools/kvhost/start_state.h"

namespace kvhost {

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
  int64_t length = 0;                // samples
  std::vector<TimedEvent> events;    // by sample, note-offs first at one sample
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
Performance plan(const RenderOptions& options, Steinberg_Vst_IEditController* controller,
                 Steinberg_Vst_IMidiMapping* midiMapping, const MidiSong* song);

}  // namespace kvhost
