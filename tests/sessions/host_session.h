// One random host session, driven through a loaded module's binary interface
// alone: the factory, both objects created and initialized, then a seeded
// mix of audio blocks (any size, notes, parameter points at any offset),
// state saved and restored, re-activations at other rates, setupProcessing
// changes, bus switches, queries, restarts, and controller calls.
//
// Everything the host gets back goes into one 64-bit digest: every output
// sample's bits, every output parameter point (offset and value bits), every
// state byte, every result code (by its VST 3 name), every value and text
// the controller returns. Names and class IDs, the only things the flavours
// may differ in, stay out of it, and so do pointers. The same seed gives the
// same calls on every platform, so the same digest is expected from every
// build of either flavour.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "abi/vst3.h"
#include "tests/sessions/session_values.h"

namespace kvsessions {

struct SessionResult {
  uint64_t digest = 0;
  std::string failure;  // the creation or initialize that failed, when the session could not start
};

// Receives one line per step of the session: what the step did and the
// digest so far, for comparing two builds' replays of one seed.
using SessionTrace = std::function<void(const std::string& line)>;

// Runs the session of this seed with a module's factory; the module stays
// loaded, each session creates and releases objects of its own.
SessionResult runHostSession(Steinberg_IPluginFactory3* factory, uint64_t seed, const SessionOptions& options,
                             const SessionTrace& trace = nullptr);

}  // namespace kvsessions
