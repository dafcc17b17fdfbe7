// The way libsndfile's bytes go to a file kvhost writes: in pieces of 64 KiB
// (a render writes block by block, a few hundred bytes each), keeping the
// errno of the first write that fails, and for a float WAV file with the fmt
// chunk that sox, audio editors and DAWs read without a warning.
#pragma once

#include <sndfile.h>

#include <vector>

namespace kvhost {

// libsndfile writes a float WAV file's fmt chunk in 16 bytes, without the
// cbSize field that every format but PCM carries (sox warns of a "wave
// header missing extended part of fmt chunk"; WAVE_FORMAT_EXTENSIBLE does
// not help, sox then misses the part after the extension). With fmtCbSize
// the file is stored with an 18-byte fmt chunk: cbSize 0 after the first 36
// bytes, everything after them 2 bytes on, the RIFF and fmt chunk sizes 2
// more. libsndfile writes its header in one piece, so the two sizes arrive
// whole.
class SoundFileIo {
 public:
  // Over fd, open for writing (and reading) and seekable; or with stream, a
  // pipe written in order from its start (libsndfile then must not seek).
  SoundFileIo(int fd, bool fmtCbSize, bool stream = false);
  // For sf_open_virtual, with this object as its user data.
  static SF_VIRTUAL_IO io;
  // Writes out what waits; false when that fails (error tells why).
  bool flush();
  int error = 0;  // errno of the first failed write

 private:
  static sf_count_t length(void* user);
  static sf_count_t seek(sf_count_t offset, int whence, void* user);
  static sf_count_t tell(void* user);
  static sf_count_t read(void* ptr, sf_count_t count, void* user);
  static sf_count_t write(const void* ptr, sf_count_t count, void* user);
  sf_count_t physical(sf_count_t at) const;
  bool put(const char* bytes, sf_count_t n, sf_count_t at);

  int fd_;
  bool stream_;
  sf_count_t headerEnd_;  // fmtCbSize: 36, where the 2 bytes go in; else 0
  sf_count_t pos_ = 0;    // where libsndfile is, in the file as it writes it
  std::vector<char> pending_;
  sf_count_t pendingAt_ = 0;  // where pending_ goes, as pos_ counts
};

}  // namespace kvhost
