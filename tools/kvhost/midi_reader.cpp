/*
 * Parses a Standard MIDI File from memory into notes and controls timed in seconds. It works in
 * two stages: TrackReader walks each track chunk and appends events stamped in ticks to lists
 * shared by all tracks, then TimeMap turns those ticks into seconds. The second stage has to wait
 * for the last track, because a tempo change found in any of them applies to all. A fault throws
 * MidiFormatError with its offset in the file, and no partial song is returned.
 */
#include "tools/kvhost/midi_reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kvhost {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter note: 120 bpm

struct TempoChange {
  uint64_t tick;
  uint32_t microsPerQuarter;
};

// A note or controller message of one track, its times still in ticks.
struct TickNote {
  // Its start and end are placeholders until the ticks are converted at the end.
  MidiNote note;
  uint64_t on, off;
  // While false, off means nothing and the finished note gets the end -1.
  bool released;
};
struct TickControl {
  MidiControl control;
  uint64_t tick;
};

std::string tracksText(uint32_t n) { return std::to_string(n) + (n == 1 ? " track" : " tracks"); }

// For example, 0xF4 gives digits[15] and digits[4], so the text is "0xF4".
std::string hexByte(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// An SMPTE division's frames a second: its high byte, negated.
int smpteFrames(uint16_t division) { return 256 - (division >> 8); }

// The 14-bit pitch bend as the controller's mapping takes it: the centre
// (8192) exactly 0.5, fully down 0 and fully up exactly 1, each half linear.
double pitchBendNormalized(uint32_t v) {
  // The halves need different divisors because there are 8192 steps below the centre but only 8191
  // above: 16383 gives 0.5 + 8191 / 16382 = 1.
  return v <= 8192 ? static_cast<double>(v) / 16384.0 : 0.5 + static_cast<double>(v - 8192) / 16382.0;
}

// Takes at most four bytes, as more would shift the first ones out. The caller checks that they
// lie in the buffer. The bytes 01 E0 give 1 * 256 + 224 = 480.
uint32_t bigEndian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// One MTrk chunk's events, read in order. Every read checks the chunk's end.
class TrackReader {
 public:
  // begin and end are offsets in the whole file, so pos_ can go straight into an error. The number
  // serves only for messages.
  TrackReader(const uint8_t* file, size_t begin, size_t end, int number)
      : file_(file), pos_(begin), end_(end), name_("track " + std::to_string(number)) {}

  // Returns at the end of track event, or without one when the chunk is used up.
  void read(std::vector<TickNote>& notes, std::vector<TickControl>& controls, std::vector<TempoChange>& tempos) {
    // The notes still sounding, by channel and key; a note-off ends them all.
    std::vector<std::vector<size_t>> held(16 * 128);
    // Kept in 64 bits because deltas of up to 28 bits each can add up beyond 32.
    uint64_t tick = 0;
    uint8_t running = 0;  // the last channel message's status; 0: none
    while (pos_ < end_) {
      tick += quantity(pos_, "a delta time", "a delta time");
      const size_t at = pos_;
      if (pos_ == end_) fail(at, name_ + " ends after a delta time, before its event");
      uint8_t status = file_[pos_];
      if (status < 0x80) {
        if (running == 0) fail(at, name_ + " has a data byte (" + hexByte(status) + ") with no running status");
        // The byte is not consumed: it is already the message's first data byte, and
        // channelMessage reads it from pos_.
        status = running;
      } else {
        ++pos_;
      }
      if (status == 0xFF) {
        running = 0;
        // Bytes left in the chunk after the end of track are ignored; the caller moves on by the
        // chunk's length.
        if (meta(at, tick, tempos)) return;
      } else if (status == 0xF0 || status == 0xF7) {
        running = 0;
        // The length is read as an argument, before skip runs, so skip starts at the first byte of
        // the message's body.
        skip(at, quantity(at, "a system exclusive message", "a system exclusive length"), "a system exclusive message");
      } else if (status >= 0xF0) {
        fail(at, name_ + " holds the status byte " + hexByte(status) + ", which no MIDI file holds");
      } else {
        running = status;
        channelMessage(at, status, tick, held, notes, controls);
      }
    }
  }

 private:
  [[noreturn]] void fail(size_t at, const std::string& what) const { throw MidiFormatError(at, what); }

  // A variable-length quantity of at most four bytes (28 bits), part of the
  // event at `at`: `event` names that event, `quantity` the number.
  uint32_t quantity(size_t at, const char* event, const char* quantity) {
    // Each byte adds seven bits, the high bit meaning that more follow: 81 48 gives 1 * 128 + 72 =
    // 200. The start is kept so that an overlong number is reported where it begins, not at its
    // event.
    const size_t start = pos_;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ == end_) fail(at, name_ + " ends inside " + event);
      const uint8_t b = file_[pos_++];
      v = (v << 7) | (b & 0x7F);
      if (b < 0x80) return v;
    }
    fail(start, name_ + " has " + quantity + " of more than four bytes");
  }

  void skip(size_t at, uint32_t length, const char* what) {
    // Compared with the bytes left instead of adding to pos_ first, so a huge length cannot wrap
    // around; pos_ never exceeds end_.
    if (length > end_ - pos_) fail(at, name_ + " ends inside " + what);
    pos_ += length;
  }

  uint8_t dataByte(size_t at) {
    if (pos_ == end_) fail(at, name_ + " ends inside a MIDI message");
    const uint8_t b = file_[pos_];
    // Tested before pos_ moves, so the error names the offending byte itself.
    if (b >= 0x80) fail(pos_, name_ + " has the status byte " + hexByte(b) + " inside a MIDI message");
    ++pos_;
    return b;
  }

  // Reads a meta event after its FF; true for the end of the track.
  bool meta(size_t at, uint64_t tick, std::vector<TempoChange>& tempos) {
    if (pos_ == end_) fail(at, name_ + " ends inside a meta event");
    const uint8_t type = file_[pos_++];
    const uint32_t length = quantity(at, "a meta event", "a meta event length");
    const size_t body = pos_;
    // Steps over the body before looking into it; this is also the check that lets the tempo bytes
    // be read below.
    skip(at, length, "a meta event");
    if (type == 0x2F) return true;
    if (type == 0x51) {
      if (length != 3) fail(at, name_ + " has a set tempo event of " + std::to_string(length) + " bytes (3 expected)");
      // The bytes 07 A1 20 give 500000, which is 120 bpm. Zero is refused because it would make
      // time stand still.
      const uint32_t tempo = bigEndian(file_ + body, 3);
      if (tempo == 0) fail(at, name_ + " sets a tempo of 0 microseconds a quarter note");
      tempos.push_back({tick, tempo});
    }
    return false;
  }

  void channelMessage(size_t at, uint8_t status, uint64_t tick, std::vector<std::vector<size_t>>& held,
                      std::vector<TickNote>& notes, std::vector<TickControl>& controls) {
    const int kind = status >> 4, channel = status & 15;
    const uint8_t first = dataByte(at);
    // Program change and channel pressure have a single data byte; reading a second would swallow
    // the start of the next event.
    const uint8_t second = kind == 0xC || kind == 0xD ? 0 : dataByte(at);
    switch (kind) {
      case 0x9:
        if (second > 0) {
          // Holds an index, not a pointer, because notes grows and may move its elements. It
          // counts from the start of the shared list, so it stays right in later tracks.
          held[channel * 128 + first].push_back(notes.size());
          notes.push_back({{channel, first, second, 0, -1}, tick, 0, false});
          break;
        }
        [[fallthrough]];  // velocity 0: a note-off
      case 0x8:
        // Two note-ons of one key at ticks 0 and 240 and a note-off at 480 both get 480 as their
        // end. With nothing held, the note-off has no effect.
        for (size_t i : held[channel * 128 + first]) {
          notes[i].off = tick;
          notes[i].released = true;
        }
        held[channel * 128 + first].clear();
        break;
      case 0xB:
        controls.push_back({{0, channel, first, second / 127.0}, tick});
        break;
      case 0xD:
        controls.push_back({{0, channel, 128, first / 127.0}, tick});
        break;
      case 0xE:
        // The low seven bits come first: data bytes 0 and 64 give 64 * 128 = 8192, the centre,
        // hence 0.5.
        controls.push_back({{0, channel, 129, pitchBendNormalized(first | (second << 7))}, tick});
        break;
      // Their data bytes have already been read above, so the position is right for the next
      // event.
      default:  // key pressure, program change: not played
        break;
    }
  }

  const uint8_t* file_;
  size_t pos_, end_;
  std::string name_;
};

// Ticks to seconds: by the tempo map for a division in ticks a quarter note,
// directly for an SMPTE division (frames a second times ticks a frame).
class TimeMap {
 public:
  // An SMPTE division fixes the rate by itself: 0xE728 means 256 - 231 = 25 frames of 40 ticks, so
  // 1000 ticks a second. Tempo changes are then ignored and segments_ stays empty, which is how
  // seconds tells the two cases apart.
  TimeMap(uint16_t division, std::vector<TempoChange> tempos) {
    if (division & 0x8000) {
      const int fps = smpteFrames(division);
      const double framesPerSecond = fps == 29 ? 30.0 / 1.001 : fps;  // 29: 30 drop-frame, 29.97 a second
      ticksPerSecond_ = framesPerSecond * (division & 0xFF);
      return;
    }
    ticksPerQuarter_ = division;
    // Tempos arrive track by track, not by time. The stable sort keeps file order at equal ticks,
    // so the last one read there takes effect.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // This segment at tick 0 makes sure that every tick has a segment at or before it.
    segments_.push_back({0, kDefaultTempo, 0.0});
    for (const TempoChange& t : tempos) {
      // Each start builds on the segment before: at 480 ticks a quarter, a change at tick 960
      // starts at 2 * 0.5 = 1 second under the default tempo.
      const double start = secondsIn(segments_.back(), t.tick);
      segments_.push_back({t.tick, t.microsPerQuarter, start});
    }
  }

  double seconds(uint64_t tick) const {
    if (segments_.empty()) return static_cast<double>(tick) / ticksPerSecond_;
    // Finds the first segment that starts after the tick; the one before it governs. A tick
    // exactly on a change already belongs to the new tempo.
    auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                  [](uint64_t t, const Segment& s) { return t < s.tick; });
    return secondsIn(*(after - 1), tick);
  }

 private:
  struct Segment {
    uint64_t tick;
    uint32_t microsPerQuarter;
    double start;  // seconds at tick
  };
  double secondsIn(const Segment& s, uint64_t tick) const {
    // The tick must not lie before the segment, since the unsigned difference would wrap.
    const double quarters = static_cast<double>(tick - s.tick) / ticksPerQuarter_;
    return s.start + quarters * (s.microsPerQuarter / 1e6);
  }

  double ticksPerQuarter_ = 0, ticksPerSecond_ = 0;
  std::vector<Segment> segments_;  // empty for an SMPTE division
};

}  // namespace

MidiSong readStandardMidiFile(const uint8_t* bytes, size_t size) {
  auto fail = [](size_t at, const std::string& what) { throw MidiFormatError(at, what); };
  // The size is tested first, so the eight bytes of id and length exist before they are read.
  if (size < 8 || bigEndian(bytes, 4) != bigEndian(reinterpret_cast<const uint8_t*>("MThd"), 4))
    fail(0, "not a Standard MIDI File (it does not start with MThd)");
  const uint32_t headerLength = bigEndian(bytes + 4, 4);
  if (headerLength < 6) fail(4, "the header is " + std::to_string(headerLength) + " bytes long (at least 6 expected)");
  // With at least 6 header bytes inside the file, the three fields at offsets 8 to 13 can be read.
  if (headerLength > size - 8)
    fail(4, "the header's length (" + std::to_string(headerLength) + " bytes) runs past the end of the file");
  const uint32_t format = bigEndian(bytes + 8, 2), announced = bigEndian(bytes + 10, 2);
  const uint16_t division = static_cast<uint16_t>(bigEndian(bytes + 12, 2));
  if (format == 2) fail(8, "format 2 (independent sequences) is not supported: kvhost plays format 0 and 1");
  if (format > 2) fail(8, "unknown format " + std::to_string(format) + " (0 or 1 expected)");
  if (announced == 0) fail(10, "the header announces no track");
  if (format == 0 && announced != 1)
    fail(10, "format 0 holds one track, the header announces " + std::to_string(announced));
  if (division & 0x8000) {
    const int fps = smpteFrames(division);
    if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
      fail(12, "an SMPTE division of " + std::to_string(fps) + " frames a second (24, 25, 29 or 30 expected)");
    if ((division & 0xFF) == 0) fail(12, "an SMPTE division of 0 ticks a frame");
  } else if (division == 0) {
    fail(12, "a division of 0 ticks a quarter note");
  }

  std::vector<TickNote> notes;
  std::vector<TickControl> controls;
  std::vector<TempoChange> tempos;
  int tracks = 0;
  // Starts after the header's stated length, not after 14 bytes, so a longer header is stepped
  // over.
  for (size_t pos = 8 + headerLength; pos < size;) {
    // One to seven stray bytes at the end are an error too, not padding.
    if (size - pos < 8) fail(pos, "the file ends inside a chunk header");
    const uint32_t length = bigEndian(bytes + pos + 4, 4);
    const bool isTrack = bigEndian(bytes + pos, 4) == bigEndian(reinterpret_cast<const uint8_t*>("MTrk"), 4);
    const std::string what = isTrack ? "track " + std::to_string(tracks + 1) + "'s" : "a chunk's";
    if (length > size - pos - 8)
      fail(pos, what + " length (" + std::to_string(length) + " bytes) runs past the end of the file (" +
                    std::to_string(size - pos - 8) + " bytes follow)");
    if (isTrack) {
      // Tested before the track is read, so a surplus track adds no events.
      if (static_cast<uint32_t>(tracks) == announced)
        fail(pos, "the header announces " + tracksText(announced) + ", the file holds more");
      TrackReader(bytes, pos + 8, pos + 8 + length, ++tracks).read(notes, controls, tempos);
    }
    pos += 8 + size_t(length);
  }
  if (static_cast<uint32_t>(tracks) != announced)
    fail(size, "the header announces " + tracksText(announced) + ", the file holds " + std::to_string(tracks));

  const TimeMap time(division, tempos);
  MidiSong song;
  song.tracks = tracks;
  song.notes.reserve(notes.size());
  for (const TickNote& n : notes) {
    MidiNote note = n.note;
    note.start = time.seconds(n.on);
    // A note still held when its track ended gets -1, whatever the length of the track.
    note.end = n.released ? time.seconds(n.off) : -1;
    song.notes.push_back(note);
  }
  song.controls.reserve(controls.size());
  for (const TickControl& c : controls) {
    MidiControl control = c.control;
    control.time = time.seconds(c.tick);
    song.controls.push_back(control);
  }
  // Controls were collected track by track; notes are deliberately not sorted, as MidiSong keeps
  // them in track order.
  std::stable_sort(song.controls.begin(), song.controls.end(),
                   [](const MidiControl& a, const MidiControl& b) { return a.time < b.time; });
  return song;
}

}  // namespace kvhost
