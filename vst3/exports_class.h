// The class flavour makes the process functions of the three multichannel
// templates visible in its Linux module (the export list names them).
#pragma once

#include <stddef.h>

#include "dsp/korvane.h"

#if !defined(_WIN32)
template __attribute__((visibility("default"))) void Korvane::Gain<1>::process(const float* const*, float* const*, size_t);
template __attribute__((visibility("default"))) void Korvane::PPM<1>::process(const float* const*, float* const*, size_t);
template __attribute__((visibility("default"))) void Korvane::Sampler<1>::process(const float* const*, const size_t*,
                                                                                  float* const*, size_t);
#endif
