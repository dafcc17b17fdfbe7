// Fuzz target: kvhost's Standard MIDI File reader on any bytes.
//
// The input is the whole file. Invariants: the reader either refuses it with
// a MidiFormatError that names a byte inside the file (or its end) and says
// what is wrong, or gives a song whose every value is in its range: channels
// 0 … 15, keys 0 … 127, velocities 1 … 127, times finite and not negative, a
// note's end not before its start (or -1, never released), controllers
// 0 … 129 with values in 0 … 1, sorted by time, warnings of one line each.
// Only the reader's exception leaves it: anything else (std::bad_alloc aside) ends the run.
#include <math.h>

#include <new>

#include "tests/fuzz/fuzz_support.h"
#include "tools/kvhost/midi_reader.h"

namespace {

bool isTime(double t) { return isfinite(t) && t >= 0; }

void checkSong(const kvhost::MidiSong& song) {
  KV_FUZZ_CHECK(song.tracks >= 1 && song.tracks <= 65535);
  for (const kvhost::MidiNote& n : song.notes) {
    KV_FUZZ_CHECK(n.channel < 16);
    KV_FUZZ_CHECK(n.pitch < 128);
    KV_FUZZ_CHECK(n.velocity >= 1 && n.velocity < 128);
    KV_FUZZ_CHECK(isTime(n.start));
    KV_FUZZ_CHECK(n.end == -1 || (isTime(n.end) && n.end >= n.start));
  }
  for (const std::string& w : song.warnings) KV_FUZZ_CHECK(!w.empty() && w.find('\n') == std::string::npos);
  for (size_t i = 0; i < song.controls.size(); ++i) {
    const kvhost::MidiControl& c = song.controls[i];
    KV_FUZZ_CHECK(isTime(c.time));
    KV_FUZZ_CHECK(i == 0 || song.controls[i - 1].time <= c.time);
    KV_FUZZ_CHECK(c.channel < 16);
    KV_FUZZ_CHECK(c.controller <= 129);
    KV_FUZZ_CHECK(c.controller == 129 ? c.value < 16384 : c.value < 128);
    KV_FUZZ_CHECK(c.normalized() >= 0 && c.normalized() <= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    checkSong(kvhost::readStandardMidiFile(data, size));
  } catch (const kvhost::MidiFormatError& e) {
    KV_FUZZ_CHECK(e.offset <= size);
    KV_FUZZ_CHECK(e.what()[0] != '\0');
    KV_FUZZ_CHECK(strchr(e.what(), '\n') == nullptr);
  } catch (const std::bad_alloc&) {
    // A file of many million events may need more than the fuzzer allows.
  }
  return 0;
}
