// The module's entry and exit points for the platform being built
// (module_dirs.h holds the state they share).
#pragma once

#if defined(_WIN32)
#include "vst3/module_entry_windows.h"
#else
#include "vst3/module_entry_posix.h"
#endif
