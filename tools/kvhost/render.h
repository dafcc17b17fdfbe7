// kvhost render: an offline performance through the plug-in into a sound file.
#pragma once

#include "tools/kvhost/options.h"

namespace kvhost {

// Reads the MIDI file if any, renders block by block into the sound file and
// prints the summary (on stdout, on stderr when the sound goes to stdout);
// throws HostError or UsageError on a failure.
void runRender(const RenderOptions& options);

}  // namespace kvhost
