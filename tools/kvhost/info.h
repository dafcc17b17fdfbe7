// kvhost info: everything a host learns about a bundle before playing it.
#pragma once

#include "tools/kvhost/options.h"

namespace kvhost {

// Prints the report on stdout; throws HostError on a failure.
void runInfo(const InfoOptions& options);

}  // namespace kvhost
