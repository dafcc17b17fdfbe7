// The engine as the processor starts it: after engineInit every input
// parameter gets the product's default from the descriptor.
#pragma once

#include "descriptor/parameters.h"
#include "engine/synth_engine.h"

inline void engineSetProductDefaults(synthEngine* e) {
  for (const parameterData& r : parameterInData) engineSetParameter(e, r.engineIndex, static_cast<float>(r.defaultValue));
}
