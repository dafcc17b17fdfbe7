// One scripted session with a loaded module, as a host runs it: both objects
// created and initialized, the processor's state handed to the controller,
// audio blocks with notes and parameter changes, state saved and restored,
// then everything ended and released. Each step's result is checked with
// gtest expectations; what was rendered and reported is returned so the two
// flavours can be compared.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace kve2e {

struct LevelPoint {
  int block;
  int32_t sampleOffset;
  double value;  // normalized: (dB + 60) / 60
};

struct SessionRecord {
  std::vector<float> audio;              // every output sample, block after block
  std::vector<LevelPoint> levels;        // the Level points the processor sent
  std::vector<uint8_t> initialState;     // getState right after initialize
  std::vector<uint8_t> finalState;       // getState after the session's parameter changes
  std::vector<double> controllerValues;  // getParamNormalized of every parameter at the end, in table order
};

// Runs the session on the module file at path; failures are reported to gtest.
SessionRecord runSession(const std::string& path);

}  // namespace kve2e
