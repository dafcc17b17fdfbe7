/*
 * Loads a MIDI file whole, has it parsed, and can put the resulting song into one line of text. In
 * readMidiFile the bytes go from readWhole to readStandardMidiFile, and a read or format error
 * leaves as a HostError that names the path. describeSong needs only the finished song and does
 * not touch the file.
 */
#include "tools/kvhost/midi_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/midi_reader.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// MIDI files are kilobytes; anything this large is not one.
constexpr size_t kMaxMidiFileBytes = size_t(64) << 20;

// Shared by the check before opening and the one after reading.
std::string tooLarge(const std::string& path) {
  return path + ": larger than 64 MiB, more than any MIDI file holds; it is not read";
}

std::string readWhole(const std::string& path) {
  auto cannot = [&](int err) { return HostError("cannot read the MIDI file " + path + ": " + strerror(err)); };
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw cannot(errno);
  // Caught here because fopen for reading can succeed on a folder and fail only at the first read.
  if (S_ISDIR(st.st_mode)) throw HostError("cannot read the MIDI file " + path + ": it is a folder");
  // Only a regular file's st_size tells its length; a pipe is held to the limit by the read loop.
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxMidiFileBytes) throw HostError(tooLarge(path));
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) throw cannot(errno);
  std::string bytes;
  // Read once into its exact size: a 64 MiB file does not pass through a
  // 32 MiB and a 64 MiB buffer at once.
  if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size) + 1);
  char chunk[65536];
  size_t n;
  // The size is checked again as the bytes come: the file may grow, or be a pipe.
  while (bytes.size() <= kMaxMidiFileBytes && (n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  const bool failed = ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  fclose(f);
  if (failed) throw cannot(err);
  // The loop stops once the limit is passed, so exactly 64 MiB is still accepted.
  if (bytes.size() > kMaxMidiFileBytes) throw HostError(tooLarge(path));
  return bytes;
}

}  // namespace

MidiSong readMidiFile(const std::string& path) {
  const std::string bytes = readWhole(path);
  try {
    return readStandardMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } catch (const MidiFormatError& e) {
    throw HostError(path + ": byte " + std::to_string(e.offset) + ": " + e.what());
  }
}

std::string describeSong(const std::string& path, const MidiSong& song) {
  std::string s = path + ": format " + std::to_string(song.format) + ", " + std::to_string(song.tracks) +
                  (song.tracks == 1 ? " track, " : " tracks, ");
  // The top bit marks an SMPTE division, whose high byte is the negated frame rate: 0xE728 gives
  // 256 - 231 = 25 frames of 40 ticks.
  if (song.division & 0x8000) {
    const int fps = 256 - (song.division >> 8);
    s += "SMPTE " + std::string(fps == 29 ? "29.97" : std::to_string(fps)) + " frames a second of " +
         std::to_string(song.division & 0xFF) + " ticks";
  } else {
    char bpm[32];
    snprintf(bpm, sizeof bpm, "%.6g", song.tempoBpm);
    s += std::to_string(song.division) + " ticks a quarter note, " + bpm + " bpm at the start, " +
         std::to_string(song.tempoChanges) + (song.tempoChanges == 1 ? " tempo change" : " tempo changes");
  }
  double length = 0;
  // Both start outside the keys 0 to 127, so the first note replaces them; without notes high
  // stays -1 and the key range is left out.
  int low = 128, high = -1;
  for (const MidiNote& n : song.notes) {
    // A note with no note-off keeps the reader's end of -1, so its start counts instead.
    length = std::max(length, std::max(n.start, n.end));
    low = std::min<int>(low, n.pitch);
    high = std::max<int>(high, n.pitch);
  }
  // A controller message after the last note lengthens the song.
  for (const MidiControl& c : song.controls) length = std::max(length, c.time);
  s += "; " + std::to_string(song.notes.size()) + (song.notes.size() == 1 ? " note" : " notes");
  if (high >= 0) s += " (keys " + std::to_string(low) + " to " + std::to_string(high) + ")";
  s += ", " + std::to_string(song.controls.size()) + " controller messages; " + secondsText(length) + " s long";
  return s;
}

}  // namespace kvhost
