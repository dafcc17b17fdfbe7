// A library of the host's process that happens to define TCharToD, the name
// the class-flavour module exports, with another meaning: it reads every
// text as 100. Loaded before the module, it comes first in the global scope.
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) void TCharToD(const char16_t* /*text*/, double* value) { *value = 100.0; }
