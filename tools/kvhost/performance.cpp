#include "tools/kvhost/performance.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/parameters.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// Rounds to the nearest sample: 0.5 s at 48000 Hz is sample 24000. The length and all events use
// it, so equal times land on equal samples.
int64_t toSample(double seconds, long long rate) { return llround(seconds * static_cast<double>(rate)); }

// True when typed, rounded to the decimals of printed (a number as the
// controller prints it), reads as printed.
bool roundsTo(const std::string& typed, const std::string& printed) {
  double t, p;
  if (!parseDouble(typed, t) || !parseDouble(printed, p)) return false;
  if (t == 0) t = 0;  // "-0" is the end "0.00"
  const size_t point = printed.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, t);
  return text == printed;
}

// Resolves --param against the controller: the parameter by name, the value
// converted from its units by the controller, refused outside 0 … 1, at
// either end (where a controller that clamps puts values beyond it) or when
// the controller reads no usable value, unless it rounds to an end of the
// range as the controller prints it.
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
  // Texts at the ends of the range read back a hair outside it. A controller
  // that holds what it reads to 0 … 1 gives an end for a value beyond it too:
  // an end counts only for a text that rounds to it.
  const double slack = 1e-9;
  if (!(n >= -slack && n <= 1 + slack) || n == 0.0 || n == 1.0) {
    const std::string low = valueText(controller, d->info.id, 0.0), high = valueText(controller, d->info.id, 1.0);
    if (roundsTo(p.value, low)) {
      n = 0;
    } else if (roundsTo(p.value, high)) {
      n = 1;
    } else {
      const std::string unit = d->units.empty() ? "" : " " + d->units;
      throw UsageError("--param " + p.text + ": " + p.value + unit + " is outside the range of \"" + d->title + "\", " + low +
                       " to " + high + unit);
    }
  }
  n = std::min(1.0, std::max(0.0, n));
  // Past the longest render it is refused before it is used.
  return {static_cast<int32_t>(std::min<int64_t>(toSample(p.time, rate), INT32_MAX)), d->info.id, n};
}

void addNote(Performance& perf, int channel, int pitch, int velocity, int64_t start, int64_t end) {
  const auto c = static_cast<uint8_t>(channel), k = static_cast<uint8_t>(pitch), v = static_cast<uint8_t>(velocity);
  perf.events.push_back({static_cast<int32_t>(start), 1, c, k, v});
  if (end >= 0) perf.events.push_back({static_cast<int32_t>(end), 0, c, k, 0});
  ++perf.notes;
}

}  // namespace

Performance plan(const RenderOptions& o, Steinberg_Vst_IEditController* controller, Steinberg_Vst_IMidiMapping* midiMapping,
                 MidiSong* song) {
  Performance perf;
  const std::vector<ParameterDescription> params = describeParameters(controller);

  // The length first: it decides what of the MIDI file is played. A file's
  // events past the longest render are cut, not the render refused.
  // A float WAV file holds at most 4 GiB: 2^30 samples; a quarter of that is
  // still over an hour at 48 kHz.
  const int64_t kMaxSamples = int64_t(1) << 28;
  const double rate = static_cast<double>(o.rate), longest = static_cast<double>(kMaxSamples) / rate;
  double lastEvent = 0;
  bool cut = false;
  auto fileEvent = [&](double t) {
    if (t + 1.0 <= longest)
      lastEvent = std::max(lastEvent, t);
    else
      cut = true;
  };
  for (const NoteOption& n : o.notes) lastEvent = std::max(lastEvent, n.end);
  for (const ParamOption& p : o.params) lastEvent = std::max(lastEvent, p.time);
  if (song != nullptr) {
    for (const MidiNote& n : song->notes) {
      fileEvent(n.start);
      if (n.end >= 0) fileEvent(n.end);
    }
    for (const MidiControl& c : song->controls) fileEvent(c.time);
  }
  const double seconds = o.length > 0 ? o.length : lastEvent + 1.0;
  if (!(seconds * rate < static_cast<double>(kMaxSamples) + 0.5)) {
    char limit[64];
    snprintf(limit, sizeof limit, "%.1f", longest);
    throw UsageError("--length: " + secondsText(seconds) + " s is too long a render at " + std::to_string(o.rate) +
                     " Hz (at most " + limit + " s at this rate)");
  }
  perf.length = toSample(seconds, o.rate);
  if (cut && o.length <= 0)
    perf.warnings.push_back(o.midiFile + ": the events after " + secondsText(longest - 1.0) +
                            " s lie past the longest render at " + std::to_string(o.rate) + " Hz and are cut");
  if (perf.length < 1) throw UsageError("--length: the render would hold no sample at this rate");
  // Times past the render's end are not converted: they may lie beyond any sample count.
  const double endSeconds = static_cast<double>(perf.length) / rate;

  const int64_t block = o.block;
  perf.events.reserve(2 * (o.notes.size() + (song != nullptr ? song->notes.size() : 0)));
  for (const NoteOption& n : o.notes) {
    const int64_t start = toSample(n.start, o.rate), end = toSample(n.end, o.rate);
    const std::string option = "--note " + n.text;
    if (start >= perf.length) throw UsageError(option + " starts at or after the end of the render (--length)");
    if (start / block == end / block)
      throw UsageError(option + " starts and ends inside one block of " + std::to_string(block) +
                       " samples: the plug-in takes a block's notes at its start, so the note would not sound "
                       "(give a smaller --block)");
    addNote(perf, 0, n.pitch, n.velocity, start, end);
  }
  std::vector<TimedChange> changes;
  for (const ParamOption& p : o.params) {
    const TimedChange c = resolveChange(p, controller, params, o.rate);
    if (c.sample >= perf.length) throw UsageError("--param " + p.text + " comes after the end of the render (--length)");
    changes.push_back(c);
  }

  if (song != nullptr) {
    size_t lost = 0;
    for (const MidiNote& n : song->notes) {
      if (!(n.start < endSeconds)) continue;
      const int64_t start = toSample(n.start, o.rate);
      const int64_t stop = n.end < 0 ? -1 : toSample(std::min(n.end, endSeconds + 1.0), o.rate);
      if (start >= perf.length) continue;
      if (stop >= 0 && start / block == stop / block) {
        if (++lost <= 3)
          perf.warnings.push_back(o.midiFile + ": the note " + std::to_string(n.pitch) + " at " + secondsText(n.start) +
                                  " s starts and ends inside one block of " + std::to_string(block) +
                                  " samples and does not sound (a smaller --block plays it)");
        continue;
      }
      addNote(perf, n.channel, n.pitch, n.velocity, start, stop);
    }
    if (lost > 3) perf.warnings.push_back(o.midiFile + ": " + std::to_string(lost - 3) + " more such notes");
    std::vector<MidiNote>().swap(song->notes);
    changes.reserve(changes.size() + song->controls.size());
    for (const MidiControl& c : song->controls) {
      if (!(c.time < endSeconds)) continue;
      const int64_t sample = toSample(c.time, o.rate);
      if (sample >= perf.length) continue;
      Steinberg_Vst_ParamID id = 0;
      if (midiMapping == nullptr || midiMapping->lpVtbl->getMidiControllerAssignment(
                                        midiMapping, 0, static_cast<Steinberg_int16>(c.channel),
                                        static_cast<Steinberg_int16>(c.controller), &id) != Steinberg_kResultOk) {
        ++perf.midiUnmapped;
        continue;
      }
      ++perf.midiControls;
      changes.push_back({static_cast<int32_t>(sample), id, c.normalized()});
    }
    std::vector<MidiControl>().swap(song->controls);
  }

  // Values at sample 0 of the parameters in the state start the render; the
  // last one given for a parameter counts.
  for (const TimedChange& c : changes) {
    const ParameterDescription* d = nullptr;
    for (const ParameterDescription& p : params)
      if (p.info.id == c.id) d = &p;
    if (c.sample == 0 && d != nullptr && inState(*d)) {
      auto same = std::find_if(perf.start.begin(), perf.start.end(), [&](const ParamValue& v) { return v.id == c.id; });
      if (same != perf.start.end())
        same->normalized = c.normalized;
      else
        perf.start.push_back({c.id, c.normalized});
    } else {
      perf.changes.push_back(c);
    }
  }

  std::stable_sort(perf.events.begin(), perf.events.end(), [](const TimedNote& a, const TimedNote& b) {
    return a.sample != b.sample ? a.sample < b.sample : a.on < b.on;
  });
  std::stable_sort(perf.changes.begin(), perf.changes.end(),
                   [](const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; });
  return perf;
}

namespace {

std::string changeText(Steinberg_Vst_IEditController* controller, const std::vector<ParameterDescription>& params,
                       Steinberg_Vst_ParamID id, double normalized) {
  std::string title = paramIdText(id), units;
  for (const ParameterDescription& p : params)
    if (p.info.id == id) title = p.title, units = p.units;
  return title + " = " + valueText(controller, id, normalized) + (units.empty() ? "" : " " + units);
}

std::string atText(int64_t sample, long long rate) {
  return "  sample " + std::to_string(sample) + " (" + secondsText(static_cast<double>(sample) / static_cast<double>(rate)) +
         " s): ";
}

}  // namespace

std::string describePerformance(const Performance& perf, Steinberg_Vst_IEditController* controller,
                                const std::vector<ParameterDescription>& params, long long rate) {
  std::string text;
  for (const ParamValue& v : perf.start) text += atText(0, rate) + changeText(controller, params, v.id, v.normalized) + "\n";
  size_t e = 0, c = 0;
  while (e < perf.events.size() || c < perf.changes.size()) {
    if (c == perf.changes.size() || (e < perf.events.size() && perf.events[e].sample <= perf.changes[c].sample)) {
      const TimedNote& n = perf.events[e++];
      text += atText(n.sample, rate) + (n.on ? "note-on " : "note-off ") + std::to_string(n.pitch) +
              (n.on ? ", velocity " + std::to_string(n.velocity) : "") + ", channel " + std::to_string(n.channel + 1) + "\n";
    } else {
      const TimedChange& ch = perf.changes[c++];
      text += atText(ch.sample, rate) + changeText(controller, params, ch.id, ch.normalized) + "\n";
    }
  }
  return text;
}

}  // namespace kvhost
