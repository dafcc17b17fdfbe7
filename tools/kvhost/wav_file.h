// Writing the rendered audio: a mono WAV file of 32-bit float samples,
// through libsndfile.
#pragma once

#include <string>
#include <vector>

namespace kvhost {

// Writes samples at rate Hz to path (created or replaced). Throws HostError
// with libsndfile's reason when the file cannot be written.
void writeWavFloatMono(const std::string& path, int rate, const std::vector<float>& samples);

}  // namespace kvhost
