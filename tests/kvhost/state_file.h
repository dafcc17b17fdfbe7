// kvhost's --state files as a test writes and compares them: the bytes of
// the processor's state blob (tests/support/state_cases.h).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "support/state_cases.h"

namespace kvtest {

// A state file of this release holding Volume and Master tune, every other
// saved input at its default.
inline std::string stateFileOf(float volume, float tune) {
  const std::vector<uint8_t> blob = stateBlobOf(volume, tune);
  return std::string(blob.begin(), blob.end());
}

}  // namespace kvtest
