// The plug-in module: one translation unit, compiled once per flavour
// (KV_FLAVOUR_CLASS selects the class flavour). It includes the whole shell;
// the shell includes the descriptor, the engine and the DSP library.

#include "vst3/module_entry.h"
#include "vst3/factory.h"
#include "vst3/processor.h"
#include "vst3/controller.h"
#include "vst3/instance_creation.h"

#if KV_FLAVOUR_CLASS
#include "vst3/exports_class.h"
#endif
