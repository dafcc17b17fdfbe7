// The state the module's entry and exit points share: the entry count and
// the two bundle directories, and the common exit step.
//
// The first successful entry finds the module's own file, keeps the module
// directory (bindir) and the bundle's resource directory (datadir) as
// process-wide strings, and counts itself in refs; every further entry only
// counts. The exit that brings refs back to 0 releases both strings. The host
// calls entries and exits from one thread at a time (the Windows loader
// serialises DllMain), so the three variables have no lock.
#pragma once

#include <stdint.h>
#include <stdlib.h>

// Successful entries not yet matched by an exit.
static int32_t refs = 0;
// Module directory; owned, set by the first successful entry, else null.
static char* bindir = nullptr;
// Bundle resource directory; owned, set with bindir, else null.
static char* datadir = nullptr;

// Releases both directory strings. [setup thread]
static void moduleReleaseDirs() {
  free(bindir);
  free(datadir);
  bindir = nullptr;
  datadir = nullptr;
}

// The common exit step: one entry less; true while entries remain, false
// (strings released) at the last exit. An exit without a matching entry
// changes nothing and returns false. [setup thread]
static bool vstExit() {
  if (refs <= 0) return false;
  refs -= 1;
  if (refs != 0) return true;
  moduleReleaseDirs();
  return false;
}
