// A scripted performance played through a processor created by a loaded
// module's factory: notes on several channels and pitches, Volume and Master
// tune changes at and after the block start, odd block sizes (0 and 1
// included), a state round trip and a re-activation at another rate.
//
// What comes back is a digest of every output sample's bits and every Level
// point (sample offset, bits of the value) the processor reports, one digest
// per section of the script, so that a mismatch shows where it begins. The
// same script on every platform and in both flavours must give the same
// digests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "abi/vst3.h"

namespace kvwin {

struct PerformanceDigest {
  std::vector<uint64_t> sections;  // 64-bit FNV-1a per section of the script
  uint64_t samples = 0;            // output samples rendered in all
  uint64_t levelPoints = 0;        // Level points reported in all
  uint64_t audible = 0;            // output samples of magnitude above 1e-3
  std::string failure;             // the first refused host call; empty when all went through
};

// Names of the sections, in the order of PerformanceDigest::sections.
extern const char* const kPerformanceSections[];
extern const size_t kPerformanceSectionCount;

// Plays the script on a new processor from the factory (class index 0).
PerformanceDigest playPerformance(Steinberg_IPluginFactory3* factory);

}  // namespace kvwin
