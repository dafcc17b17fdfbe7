// The way a float WAV file goes to disk, so that sox, audio editors and
// DAWs read it without a warning.
#pragma once

#include <sndfile.h>

namespace kvhost {

// libsndfile writes a float WAV file's fmt chunk in 16 bytes, without the
// cbSize field that every format but PCM carries (sox warns of a "wave
// header missing extended part of fmt chunk"; WAVE_FORMAT_EXTENSIBLE does
// not help, sox then misses the part after the extension). The file goes
// through this layer, which stores it with an 18-byte fmt chunk: cbSize 0
// after the first 36 bytes, everything after them 2 bytes on, the RIFF and
// fmt chunk sizes 2 more. libsndfile writes its header in one piece, so the
// two sizes arrive whole.
class FmtWithCbSize {
 public:
  // Over fd, open for writing and seekable; a failed write is kept in error.
  explicit FmtWithCbSize(int fd);
  // For sf_open_virtual, with this object as its user data.
  static SF_VIRTUAL_IO io;
  int error = 0;  // errno of the first failed write

 private:
  static sf_count_t length(void* user);
  static sf_count_t seek(sf_count_t offset, int whence, void* user);
  static sf_count_t tell(void* user);
  static sf_count_t read(void* ptr, sf_count_t count, void* user);
  static sf_count_t write(const void* ptr, sf_count_t count, void* user);

  int fd_;
  sf_count_t pos_ = 0;  // where libsndfile is, in the file as it writes it
};

}  // namespace kvhost
