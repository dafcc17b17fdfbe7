// The plug-in module: one translation unit, compiled once per flavour
// (KV_FLAVOUR_CLASS selects the class flavour). It includes the whole shell
// (the factory brings instance creation, the processor and the controller);
// the shell includes the descriptor, the engine and the DSP library.

#include "vst3/factory.h"
#include "vst3/module_entry.h"

#if KV_FLAVOUR_CLASS
#include "vst3/exports_class.h"
#endif
