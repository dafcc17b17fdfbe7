// The files a render writes, checked before anything is loaded or rendered.
#pragma once

#include "tools/kvhost/options.h"

namespace kvhost {

// Refuses outputs that would destroy an input or each other: -o or --state
// naming the MIDI file, -o and --state naming one file (links followed; a
// character device such as /dev/null takes both), with UsageError; a folder
// as -o, with HostError "cannot write X: it is a folder".
void refuseCollidingFiles(const RenderOptions& options);

}  // namespace kvhost
