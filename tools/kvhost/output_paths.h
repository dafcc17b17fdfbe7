// The files a render writes, checked before anything is loaded or rendered.
#pragma once

#include "tools/kvhost/options.h"

namespace kvhost {

// Refuses outputs that would destroy an input or each other: -o or --state
// naming the MIDI file, -o and --state naming one file (links followed; a
// character device such as /dev/null takes both), with UsageError; a folder
// as -o, with HostError "cannot write X: it is a folder".
void refuseCollidingFiles(const RenderOptions& options);

// True when -o is standard output: "-", or a name of what it is open on
// (/dev/stdout, /proc/self/fd/1, the FIFO or file it goes to); the words
// then go to standard error.
bool outputIsStandardOutput(const RenderOptions& options);

}  // namespace kvhost
