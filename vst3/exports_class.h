// The class flavour makes the process functions of the three multichannel
// templates visible in its Linux module; the module's export list keeps only
// those members of the instantiations below.
#pragma once

#include "dsp/korvane.h"

#if !defined(_WIN32)
template class __attribute__((visibility("default"))) Korvane::Gain<1>;
template class __attribute__((visibility("default"))) Korvane::PPM<1>;
template class __attribute__((visibility("default"))) Korvane::Sampler<1>;
#endif
