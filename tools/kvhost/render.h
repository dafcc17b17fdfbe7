// kvhost render: an offline performance through the plug-in into a WAV file.
#pragma once

#include "tools/kvhost/options.h"

namespace kvhost {

// Renders, writes the WAV file and prints the one-line summary on stdout;
// throws HostError or UsageError on a failure.
void runRender(const RenderOptions& options);

}  // namespace kvhost
