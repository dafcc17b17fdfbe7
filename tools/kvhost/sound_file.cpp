/*
 * Chooses a libsndfile format from the output name and the sample option, then writes one channel
 * of float samples in it. Samples gather in pending_ and go out in batches through libsndfile,
 * whose bytes pass through SoundFileIo to a ReplacingFile or to standard output; 16 and 24-bit
 * samples are dithered on the way. finish() has to follow the last write(), as it sends what is
 * still pending and closes the stream. Replacing the target is a separate step, the
 * ReplacingFile's commit().
 */
#include "tools/kvhost/sound_file.h"

#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tools/kvhost/sound_file_io.h"
#include "tools/kvhost/host_error.h"

namespace kvhost {

namespace {

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "out.d/take" has no extension,
  // "out.d/take.WAV" gives "wav".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Keep in step with the tests in soundFileFormat: an extension missing here turns into WAV for a
// FIFO or device.
bool isKnownExtension(const std::string& ext) {
  for (const char* known : {"wav", "aiff", "aif", "au", "flac", "ogg"})
    if (ext == known) return true;
  return false;
}

// Everything but pcm16 becomes 24-bit, so automatic means 24-bit in FLAC; float32 has to be
// handled before the call.
int integerFormat(SampleFormat f) { return f == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24; }

// One value of triangular (TPDF) dither, in units of the last place: the sum
// of two uniform values in [-0.5, 0.5), from a 32-bit xorshift generator.
double tpdf(uint32_t& state) {
  // The state must not start at 0: xorshift would stay there and every dither value would be -1.
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 4294967296.0 - 0.5;
  };
  const double a = next();
  return a + next();
}

}  // namespace

int soundFileFormat(const std::string& path, SampleFormat format) {
  std::string ext = path == "-" ? "au" : lowerExtension(path);
  // A FIFO or device needs no extension: one kvhost knows still counts.
  struct stat st;
  if (path != "-" && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !isKnownExtension(ext))
    ext = "wav";
  int container;
  if (ext == "wav") {
    container = SF_FORMAT_WAV;
  } else if (ext == "aiff" || ext == "aif") {
    container = SF_FORMAT_AIFF;
  } else if (ext == "au") {
    container = SF_FORMAT_AU;
  } else if (ext == "flac") {
    if (format == SampleFormat::float32) throw UsageError("--format float: FLAC holds only integer samples (--format 24 or 16)");
    return SF_FORMAT_FLAC | integerFormat(format);
  } else if (ext == "ogg") {
    if (format != SampleFormat::automatic)
      throw UsageError("--format: Ogg Vorbis is a lossy format with no sample format to choose");
    return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  } else {
    throw UsageError("-o " + path + ": unknown extension \"" + (ext.empty() ? "" : "." + ext) +
                     "\" (kvhost writes .wav, .flac, .aiff, .aif, .ogg, or - for standard output; a FIFO or device takes WAV)");
  }
  const int sample =
      format == SampleFormat::automatic || format == SampleFormat::float32 ? SF_FORMAT_FLOAT : integerFormat(format);
  return container | sample;
}

SoundFile::SoundFile(const std::string& path, int format, int rate)
    : name_(path == "-" ? "standard output" : path), format_(format) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  // Checked before the target is opened, so a refused format or rate leaves no trace on disk.
  if (!sf_format_check(&info)) fail("libsndfile refuses " + description() + " at " + std::to_string(rate) + " Hz");
  if (path != "-") target_.reset(new ReplacingFile(path, path));
  if (target_) {
    io_.reset(new SoundFileIo(target_->fd(), format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT)));
  } else {
    // An AU stream: kvhost writes the header, with the 4 bytes of
    // annotation that readers expect (libsndfile's 24-byte one makes sox
    // warn), then libsndfile the samples, big-endian, as they come.
    io_.reset(new SoundFileIo(STDOUT_FILENO, false, true));
    const int sub = format & SF_FORMAT_SUBMASK;
    const uint32_t encoding = sub == SF_FORMAT_PCM_16 ? 3 : sub == SF_FORMAT_PCM_24 ? 4 : 6;
    // Seven words make 28 bytes, the offset at which the samples start.
    const uint32_t header[7] = {0x2E736E64, 28, 0xFFFFFFFF, encoding, static_cast<uint32_t>(rate), 1, 0};
    unsigned char bytes[sizeof header];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(header[i / 4] >> (24 - 8 * (i % 4)));
    SoundFileIo::io.write(bytes, sizeof bytes, io_.get());
    // Raw, so that libsndfile adds no second header; format_ still says AU for description().
    info.format = SF_FORMAT_RAW | sub | SF_ENDIAN_BIG;
  }
  file_ = sf_open_virtual(&SoundFileIo::io, SFM_WRITE, &info, io_.get());
  pending_.reserve(kPendingSamples);
  if (file_ == nullptr) fail(io_ && io_->error != 0 ? strerror(io_->error) : sf_strerror(nullptr));
  // No PEAK chunk: it carries a time stamp, and the same render should give
  // the same file.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

SoundFile::~SoundFile() {
  // Runs before the members are destroyed, because closing can still write through io_. Samples
  // left in pending_ are dropped.
  if (file_ != nullptr) sf_close(file_);
}

void SoundFile::fail(const std::string& why) { throw HostError("cannot write " + name_ + ": " + why); }

void SoundFile::write(const float* samples, size_t n) {
  pending_.insert(pending_.end(), samples, samples + n);
  if (pending_.size() >= kPendingSamples) writePending();
}

void SoundFile::writePending() {
  const float* samples = pending_.data();
  const size_t n = pending_.size();
  pending_.clear();
  const int sub = format_ & SF_FORMAT_SUBMASK;
  sf_count_t written;
  if (sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24) {
    // libsndfile takes integers left-justified in 32 bits.
    const int bits = sub == SF_FORMAT_PCM_16 ? 16 : 24;
    const double scale = static_cast<double>(1 << (bits - 1));
    int buffer[1024];
    written = 0;
    for (size_t done = 0; done < n;) {
      const size_t count = std::min(n - done, sizeof buffer / sizeof buffer[0]);
      for (size_t i = 0; i < count; ++i) {
        // Adding 0.5 before floor rounds to the nearest step: at 16 bits, 0.25 becomes 8192 before
        // dither.
        double v = floor(static_cast<double>(samples[done + i]) * scale + tpdf(dither_) + 0.5);
        // At 16 bits 1.0 scales to 32768 and is held at 32767. With this argument order a NaN ends
        // at -scale, so the cast stays in range.
        v = std::min(scale - 1, std::max(-scale, v));
        // Shifted as unsigned because the value may be negative: at 16 bits, -1 becomes
        // 0xFFFF0000.
        buffer[i] = static_cast<int>(static_cast<uint32_t>(static_cast<int32_t>(v)) << (32 - bits));
      }
      written += sf_writef_int(file_, buffer, static_cast<sf_count_t>(count));
      done += count;
    }
  } else {
    written = sf_writef_float(file_, samples, static_cast<sf_count_t>(n));
  }
  // With one channel a frame is one sample, so a smaller count is a failed write. The errno kept
  // by io_ is preferred as the closer cause.
  if (written != static_cast<sf_count_t>(n)) fail(io_ && io_->error != 0 ? strerror(io_->error) : sf_strerror(file_));
}

void SoundFile::finish() {
  if (!pending_.empty()) writePending();
  SNDFILE* f = file_;
  // Cleared first, so the destructor does not close it again if a step below throws.
  file_ = nullptr;
  // Closing may still write, such as the final header, so io_ is flushed after it and the target
  // finished last.
  const int closed = sf_close(f);
  if (io_ && !io_->flush()) fail(strerror(io_->error));
  if (closed != 0) fail(sf_error_number(closed));
  if (target_) target_->finish();
}

std::string SoundFile::description() const {
  std::string container;
  switch (format_ & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: container = "WAV"; break;
    case SF_FORMAT_AIFF: container = "AIFF"; break;
    case SF_FORMAT_AU: container = "AU"; break;
    case SF_FORMAT_FLAC: container = "FLAC"; break;
    case SF_FORMAT_OGG: return "Ogg Vorbis";
    default: container = "sound file"; break;
  }
  switch (format_ & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return "16-bit " + container;
    case SF_FORMAT_PCM_24: return "24-bit " + container;
    default: return "32-bit float " + container;
  }
}

}  // namespace kvhost
