#include "tools/kvhost/midi_file.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>  // portSMF's header uses memcpy without including it
#include <sstream>

#include <portSMF/allegro.h>

#include "tools/kvhost/host_error.h"

namespace kvhost {

namespace {

std::string readWhole(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw HostError("cannot read the MIDI file " + path + ": " + strerror(errno));
  if (S_ISDIR(st.st_mode)) throw HostError("cannot read the MIDI file " + path + ": it is a folder");
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) throw HostError("cannot read the MIDI file " + path + ": " + strerror(errno));
  std::string bytes;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  const bool failed = ferror(f) != 0;
  const int err = errno;
  fclose(f);
  if (failed) throw HostError("cannot read the MIDI file " + path + ": " + strerror(err));
  return bytes;
}

// portSMF prints its reader's complaints with printf; standard output may
// carry the rendered sound, so they go into a temporary file for the message.
class StdoutCapture {
 public:
  StdoutCapture() {
    fflush(stdout);
    file_ = tmpfile();
    saved_ = dup(STDOUT_FILENO);
    if (file_ != nullptr && saved_ >= 0) dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { finish(); }
  // Restores standard output and gives what was printed meanwhile.
  std::string finish() {
    std::string text;
    if (saved_ < 0) return text;
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
    if (file_ != nullptr) {
      rewind(file_);
      char chunk[512];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, file_)) > 0 && text.size() < 4096) text.append(chunk, n);
      fclose(file_);
      file_ = nullptr;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
};

int clampInt(long v, int lo, int hi) { return static_cast<int>(std::min<long>(hi, std::max<long>(lo, v))); }

}  // namespace

MidiSong readMidiFile(const std::string& path) {
  const std::string bytes = readWhole(path);
  if (bytes.size() < 4 || bytes.compare(0, 4, "MThd") != 0)
    throw HostError("the MIDI file " + path + " is not a Standard MIDI File (it does not start with MThd)");

  std::istringstream in(bytes);
  StdoutCapture capture;
  Alg_seq seq(in, true);
  const std::string complaint = capture.finish();
  if (seq.get_read_error() != alg_no_error) {
    const std::string why = complaint.empty() ? "it cannot be read" : complaint;
    throw HostError("the MIDI file " + path + " is truncated or damaged (" + why + ")");
  }
  seq.convert_to_seconds();

  MidiSong song;
  song.tracks = seq.tracks();
  for (int t = 0; t < seq.tracks(); ++t) {
    Alg_track& track = *seq.track(t);
    for (int i = 0; i < track.length(); ++i) {
      Alg_event* e = track[i];
      const int channel = clampInt(e->chan, 0, 1 << 30) % 16;
      if (e->is_note()) {
        Alg_note* n = static_cast<Alg_note*>(e);
        MidiNote note;
        note.channel = channel;
        note.pitch = clampInt(lround(n->pitch), 0, 127);
        note.velocity = clampInt(lround(n->loud), 1, 127);
        note.start = e->time;
        note.end = n->dur >= 0 ? e->time + n->dur : -1;
        song.notes.push_back(note);
        continue;
      }
      if (!e->is_update()) continue;
      Alg_update* u = static_cast<Alg_update*>(e);
      const char* attr = u->get_attribute();
      if (u->get_update_type() != 'r' || attr == nullptr) continue;
      // The reader keeps these as reals: controllers and pressure as the
      // 7-bit value / 127, pitch bend as (value - 8192) / 8192; the message's
      // own value is recovered from them.
      const double r = u->get_real_value();
      MidiControl c = {e->time, channel, -1, 0};
      int controller = -1;
      if (strcmp(attr, "bendr") == 0) {
        c.controller = 129;
        c.normalized = clampInt(lround(r * 8192.0) + 8192, 0, 16383) / 16383.0;
      } else if (strcmp(attr, "pressurer") == 0 && e->get_identifier() < 0) {
        c.controller = 128;  // channel pressure; a key's own pressure has its note as identifier
        c.normalized = clampInt(lround(r * 127.0), 0, 127) / 127.0;
      } else if (sscanf(attr, "control%dr", &controller) == 1 && controller >= 0 && controller < 128) {
        c.controller = controller;
        c.normalized = clampInt(lround(r * 127.0), 0, 127) / 127.0;
      } else {
        continue;
      }
      song.controls.push_back(c);
    }
  }
  std::stable_sort(song.controls.begin(), song.controls.end(),
                   [](const MidiControl& a, const MidiControl& b) { return a.time < b.time; });
  return song;
}

}  // namespace kvhost
