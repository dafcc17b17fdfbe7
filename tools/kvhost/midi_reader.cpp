#include "tools/kvhost/midi_reader.h"

#include <functional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace kvhost {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter note: 120 bpm

std::string tracksText(uint32_t n) { return std::to_string(n) + (n == 1 ? " track" : " tracks"); }

// For example, 0xF4 gives digits[15] and digits[4], so the text is "0xF4".
std::string hexByte(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

std::string byteText(size_t at) { return "byte " + std::to_string(at) + ": "; }

// An SMPTE division's frames a second: its high byte, negated.
int smpteFrames(uint16_t division) { return 256 - (division >> 8); }

// Takes at most four bytes, as more would shift the first ones out. The caller checks that they
// lie in the buffer. The bytes 01 E0 give 1 * 256 + 224 = 480.
uint32_t bigEndian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

[[noreturn]] void fail(size_t at, const std::string& what) { throw MidiFormatError(at, what); }

// Ticks to seconds, asked in time order: by the tempo in effect for a
// division in ticks a quarter note, directly for an SMPTE division (frames a
// second times ticks a frame).
class Clock {
 public:
  explicit Clock(uint16_t division) {
    if (division & 0x8000) {
      const int fps = smpteFrames(division);
      const double framesPerSecond = fps == 29 ? 30.0 / 1.001 : fps;
      ticksPerSecond_ = framesPerSecond * (division & 0xFF);
    } else {
      ticksPerQuarter_ = division;
    }
  }
  double seconds(uint64_t tick) const {
    if (ticksPerSecond_ > 0) return static_cast<double>(tick) / ticksPerSecond_;
    const double quarters = static_cast<double>(tick - tick_) / ticksPerQuarter_;
    return start_ + quarters * (microsPerQuarter_ / 1e6);
  }
  // A set tempo at tick, not before any tick asked so far.
  void setTempo(uint64_t tick, uint32_t microsPerQuarter) {
    if (ticksPerSecond_ > 0) return;
    start_ = seconds(tick);
    tick_ = tick;
    microsPerQuarter_ = microsPerQuarter;
  }

 private:
  double ticksPerQuarter_ = 0, ticksPerSecond_ = 0;
  uint64_t tick_ = 0;  // where the tempo in effect starts
  uint32_t microsPerQuarter_ = kDefaultTempo;
  double start_ = 0;  // seconds at tick_
};

struct TrackRange {
  size_t begin, end;
};

// One MTrk chunk as it is read: the position of its next event and that
// event's tick.
struct Track {
  size_t pos, end;
  uint64_t tick = 0;
  uint8_t running = 0;   // the last channel message's status; 0: none
  bool crossed = false;  // a meta or system exclusive event since that message
  std::string name;
};

// Reads every track in time order into song, or with song null only counts
// what it would store (and finds every fault). Every read checks its
// chunk's end.
class SongReader {
 public:
  SongReader(const uint8_t* file, uint16_t division, const std::vector<TrackRange>& ranges, MidiSong* song,
             std::vector<std::string>* warnings)
      : file_(file), clock_(division), song_(song), warnings_(warnings) {
    tracks_.reserve(ranges.size());
    for (const TrackRange& r : ranges) {
      tracks_.push_back({r.begin, r.end, 0, 0, false, "track " + std::to_string(tracks_.size() + 1)});
    }
    if (song_ != nullptr) held_.resize(16 * 128);
  }

  void run() {
    // The tracks whose next event is waiting, soonest (then lowest) first.
    using Next = std::pair<uint64_t, uint32_t>;
    std::priority_queue<Next, std::vector<Next>, std::greater<Next>> waiting;
    for (uint32_t i = 0; i < tracks_.size(); ++i)
      if (startEvent(tracks_[i])) waiting.push({tracks_[i].tick, i});
    while (!waiting.empty()) {
      const uint32_t i = waiting.top().second;
      waiting.pop();
      Track& t = tracks_[i];
      if (event(t) && startEvent(t)) waiting.push({t.tick, i});
    }
  }

  size_t notes = 0, controls = 0;

 private:
  // Reads the delta time of the track's next event; false at the end of its chunk.
  bool startEvent(Track& t) {
    if (t.pos == t.end) return false;
    t.tick += quantity(t, t.pos, "a delta time", "a delta time");
    return true;
  }

  // Reads one event; false when it ends the track.
  bool event(Track& t) {
    const size_t at = t.pos;
    if (t.pos == t.end) fail(at, t.name + " ends after a delta time, before its event");
    uint8_t status = file_[t.pos];
    if (status < 0x80) {
      if (t.running == 0) fail(at, t.name + " has a data byte (" + hexByte(status) + ") with no running status");
      if (t.crossed)
        warnOnce(crossedWarned_,
                 byteText(at) + t.name + " keeps a running status across a meta or system exclusive event, as players do");
      status = t.running;
    } else {
      ++t.pos;
    }
    if (status == 0xFF) {
      t.crossed = true;
      return !meta(t, at);
    }
    if (status == 0xF0 || status == 0xF7) {
      t.crossed = true;
      skip(t, at, quantity(t, at, "a system exclusive message", "a system exclusive length"), "a system exclusive message");
    } else if (status >= 0xF0) {
      fail(at, t.name + " holds the status byte " + hexByte(status) + ", which no MIDI file holds");
    } else {
      t.running = status;
      t.crossed = false;
      channelMessage(t, at, status);
    }
    return true;
  }

  void warnOnce(bool& warned, const std::string& what) {
    if (warned || warnings_ == nullptr) return;
    warned = true;
    warnings_->push_back(what);
  }

  // A variable-length quantity of at most four bytes (28 bits), part of the
  // event at `at`: `event` names that event, `quantity` the number.
  uint32_t quantity(Track& t, size_t at, const char* event, const char* quantity) {
    const size_t start = t.pos;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (t.pos == t.end) fail(at, t.name + " ends inside " + event);
      const uint8_t b = file_[t.pos++];
      v = (v << 7) | (b & 0x7F);
      if (b < 0x80) return v;
    }
    fail(start, t.name + " has " + quantity + " of more than four bytes");
  }

  void skip(Track& t, size_t at, uint32_t length, const char* what) {
    if (length > t.end - t.pos) fail(at, t.name + " ends inside " + what);
    t.pos += length;
  }

  uint8_t dataByte(Track& t, size_t at) {
    if (t.pos == t.end) fail(at, t.name + " ends inside a MIDI message");
    const uint8_t b = file_[t.pos];
    if (b >= 0x80) fail(t.pos, t.name + " has the status byte " + hexByte(b) + " inside a MIDI message");
    ++t.pos;
    return b;
  }

  // Reads a meta event after its FF; true for the end of the track.
  bool meta(Track& t, size_t at) {
    if (t.pos == t.end) fail(at, t.name + " ends inside a meta event");
    const uint8_t type = file_[t.pos++];
    const uint32_t length = quantity(t, at, "a meta event", "a meta event length");
    const size_t body = t.pos;
    skip(t, at, length, "a meta event");
    if (type == 0x2F) return true;
    if (type == 0x51) {
      if (length != 3) fail(at, t.name + " has a set tempo event of " + std::to_string(length) + " bytes (3 expected)");
      const uint32_t tempo = bigEndian(file_ + body, 3);
      if (tempo == 0) fail(at, t.name + " sets a tempo of 0 microseconds a quarter note");
      clock_.setTempo(t.tick, tempo);
      if (song_ != nullptr) {
        ++song_->tempoChanges;
        if (t.tick == 0) song_->tempoBpm = 60e6 / tempo;
      }
    }
    return false;
  }

  void channelMessage(Track& t, size_t at, uint8_t status) {
    const int kind = status >> 4;
    const uint8_t channel = status & 15;
    const uint8_t first = dataByte(t, at);
    const uint8_t second = kind == 0xC || kind == 0xD ? 0 : dataByte(t, at);
    if (kind == 0x9 && second > 0) {
      ++notes;
      if (song_ != nullptr) {
        held_[channel * 128 + first].push_back(static_cast<uint32_t>(song_->notes.size()));
        song_->notes.push_back({clock_.seconds(t.tick), -1, channel, first, second});
      }
      return;
    }
    if (kind == 0x8 || kind == 0x9) {  // a note-on of velocity 0 is a note-off
      if (song_ == nullptr) return;
      std::vector<uint32_t>& keys = held_[channel * 128 + first];
      if (keys.empty()) return;
      const double end = clock_.seconds(t.tick);
      for (uint32_t i : keys) song_->notes[i].end = end;
      keys.clear();
      return;
    }
    uint16_t value;
    uint8_t controller;
    switch (kind) {
      case 0xB: controller = first, value = second; break;
      case 0xD: controller = 128, value = first; break;
      case 0xE: controller = 129, value = static_cast<uint16_t>(first | (second << 7)); break;
      default: return;  // key pressure, program change: not played
    }
    ++controls;
    if (song_ != nullptr) song_->controls.push_back({clock_.seconds(t.tick), value, channel, controller});
  }

  const uint8_t* file_;
  Clock clock_;
  MidiSong* song_;
  std::vector<std::string>* warnings_;
  std::vector<Track> tracks_;
  std::vector<std::vector<uint32_t>> held_;  // by channel and key: the notes sounding
  bool crossedWarned_ = false;
};

}  // namespace

MidiSong readStandardMidiFile(const uint8_t* bytes, size_t size) {
  if (size < 8 || bigEndian(bytes, 4) != bigEndian(reinterpret_cast<const uint8_t*>("MThd"), 4))
    fail(0, "not a Standard MIDI File (it does not start with MThd)");
  const uint32_t headerLength = bigEndian(bytes + 4, 4);
  if (headerLength < 6) fail(4, "the header is " + std::to_string(headerLength) + " bytes long (at least 6 expected)");
  if (headerLength > size - 8)
    fail(4, "the header's length (" + std::to_string(headerLength) + " bytes) runs past the end of the file");
  const uint32_t format = bigEndian(bytes + 8, 2), announced = bigEndian(bytes + 10, 2);
  const uint16_t division = static_cast<uint16_t>(bigEndian(bytes + 12, 2));
  if (format == 2) fail(8, "format 2 (independent sequences) is not supported: kvhost plays format 0 and 1");
  if (format > 2) fail(8, "unknown format " + std::to_string(format) + " (0 or 1 expected)");
  if (announced == 0) fail(10, "the header announces no track");
  if (format == 0 && announced != 1) fail(10, "format 0 holds one track, the header announces " + std::to_string(announced));
  if (division & 0x8000) {
    const int fps = smpteFrames(division);
    if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
      fail(12, "an SMPTE division of " + std::to_string(fps) + " frames a second (24, 25, 29 or 30 expected)");
    if ((division & 0xFF) == 0) fail(12, "an SMPTE division of 0 ticks a frame");
  } else if (division == 0) {
    fail(12, "a division of 0 ticks a quarter note");
  }

  MidiSong song;
  song.format = static_cast<int>(format);
  song.division = division;
  if (division & 0x8000) song.tempoBpm = 0;

  // The chunks first: where each track is.
  size_t lastNonZero = size;  // none
  for (size_t i = size; i > 0; --i)
    if (bytes[i - 1] != 0) {
      lastNonZero = i - 1;
      break;
    }
  std::vector<TrackRange> tracks;
  for (size_t pos = 8 + headerLength; pos < size;) {
    if (lastNonZero == size || pos > lastNonZero) {
      song.warnings.push_back(byteText(pos) + "the file ends in " + std::to_string(size - pos) +
                              " zero bytes after its last chunk; they are ignored");
      break;
    }
    if (size - pos < 8) fail(pos, "the file ends inside a chunk header");
    const uint32_t length = bigEndian(bytes + pos + 4, 4);
    const bool isTrack = bigEndian(bytes + pos, 4) == bigEndian(reinterpret_cast<const uint8_t*>("MTrk"), 4);
    const std::string what = isTrack ? "track " + std::to_string(tracks.size() + 1) + "'s" : "a chunk's";
    if (length > size - pos - 8)
      fail(pos, what + " length (" + std::to_string(length) + " bytes) runs past the end of the file (" +
                    std::to_string(size - pos - 8) + " bytes follow)");
    if (isTrack) {
      if (tracks.size() == announced) {
        if (length != 0) fail(pos, "the header announces " + tracksText(announced) + ", the file holds more");
        song.warnings.push_back(byteText(pos) + "an empty track after the " + tracksText(announced) +
                                " the header announces is ignored");
      } else {
        tracks.push_back({pos + 8, pos + 8 + length});
      }
    }
    pos += 8 + size_t(length);
  }
  if (tracks.empty()) fail(size, "the header announces " + tracksText(announced) + ", the file holds 0");
  if (tracks.size() != announced)
    song.warnings.push_back(byteText(size) + "the header announces " + tracksText(announced) + ", the file holds " +
                            std::to_string(tracks.size()) + "; what it holds is played");
  song.tracks = static_cast<int>(tracks.size());

  // Counted first, so that the song takes exactly its size.
  SongReader counting(bytes, division, tracks, nullptr, &song.warnings);
  counting.run();
  song.notes.reserve(counting.notes);
  song.controls.reserve(counting.controls);
  SongReader(bytes, division, tracks, &song, nullptr).run();
  return song;
}

}  // namespace kvhost
