// A test module made of the module entry code alone (the same header the
// plug-in modules are built from) plus one export that reports the entry's
// process-wide state. Its module-definition file exports DllMain as ordinal
// 1, like the plug-in modules, and the probe as ordinal 2.
#include "vst3/module_entry.h"

// Copies refs, bindir and datadir out. [any thread]
extern "C" void kvEntryProbe(int32_t* refsOut, const char** bindirOut, const char** datadirOut) {
  *refsOut = refs;
  *bindirOut = bindir;
  *datadirOut = datadir;
}
