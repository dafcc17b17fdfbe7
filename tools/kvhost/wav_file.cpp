/*
 * Writes all samples in one libsndfile call and turns a refused format, a failed open, a short
 * write or a failed close into a HostError naming the path.
 */
#include "tools/kvhost/wav_file.h"

#include <sndfile.h>

#include "tools/kvhost/host_error.h"

namespace kvhost {

void writeWavFloatMono(const std::string& path, int rate, const std::vector<float>& samples) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  if (!sf_format_check(&info)) throw HostError("cannot write " + path + ": libsndfile refuses a float WAV at this rate");
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
  // No PEAK chunk: it carries a time stamp, and the same render should give
  // the same file.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // With one channel a frame is one sample, so the vector's size is the frame count.
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = sf_writef_float(file, samples.data(), count);
  // Copied before sf_close frees the handle; closing ahead of both checks keeps either throw from
  // leaking it.
  const std::string why = sf_strerror(file);
  const int closed = sf_close(file);
  if (written != count) throw HostError("cannot write " + path + ": " + why);
  if (closed != 0) throw HostError("cannot write " + path + ": " + sf_error_number(closed));
}

}  // namespace kvhost
