// Writing the rendered audio block by block into a mono sound file through
// libsndfile: the container from the file's extension (WAV for a FIFO or
// device without one), float or integer samples, integers rounded with TPDF
// dither; handed on in pieces of kPendingSamples, and written out in pieces
// of 64 KiB (sound_file_io.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/kvhost/options.h"
#include "tools/kvhost/replacing_file.h"

typedef struct sf_private_tag SNDFILE;

namespace kvhost {

class SoundFileIo;  // sound_file_io.h

// The libsndfile format (container | sample format) for path and format:
// .wav, .flac, .aiff/.aif, .ogg, and "-" (standard output) as an AU stream;
// a FIFO or device of none of these extensions as WAV. Throws UsageError for an unknown extension or a sample format the
// container cannot hold.
int soundFileFormat(const std::string& path, SampleFormat format);

class SoundFile {
 public:
  // Starts the file that will replace path, or takes standard output for
  // "-". Throws HostError with the reason when it cannot.
  SoundFile(const std::string& path, int format, int rate);
  // Without finish (an error on the way), path is left as it was.
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // Appends n samples (they are written in pieces of kPendingSamples).
  // Throws HostError when they cannot be written.
  void write(const float* samples, size_t n);
  // Completes the file, for file()->commit() to put it in place of path.
  // Throws HostError when that fails.
  void finish();
  // The file being written; null for standard output.
  ReplacingFile* file() { return target_.get(); }

  // The format in words, e.g. "24-bit FLAC".
  std::string description() const;

 private:
  static constexpr size_t kPendingSamples = 16384;
  [[noreturn]] void fail(const std::string& why);
  void writePending();

  std::string name_;  // for messages: the path, or "standard output"
  int format_;
  std::unique_ptr<ReplacingFile> target_;  // null for standard output
  std::unique_ptr<SoundFileIo> io_;        // the way to target_
  std::vector<float> pending_;             // samples not handed to libsndfile yet
  SNDFILE* file_ = nullptr;
  uint32_t dither_ = 0x9E3779B9u;  // a fixed seed: the same render gives the same file
};

}  // namespace kvhost
