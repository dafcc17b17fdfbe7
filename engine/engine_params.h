// The engine's parameter indices: what engineSetParameter and
// engineGetParameter take. The product descriptor names them in its data
// records (engineIndex), so each index is written here only.
#pragma once

#include <stdint.h>

enum : uint64_t {
  engineParamVolume = 0,      // input, plain 0 ... 100 (%)
  engineParamMasterTune = 1,  // input, plain Hz, the pitch of MIDI note 69
  engineParamLevel = 2,       // output, dB, unclamped (-600 after a reset)
};
