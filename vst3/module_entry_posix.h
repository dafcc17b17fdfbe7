// Entry and exit points on Linux (ModuleEntry, ModuleExit) and macOS
// (bundleEntry, bundleExit).
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include "vst3/bundle_dirs.h"
#include "vst3/glibc_symbols.h"
#include "vst3/module_dirs.h"
#include "vst3/record.h"

// The first entry: finds this module's file through the loader, resolves it
// to a canonical path and derives bindir and datadir. False, with nothing
// kept, when any step fails. [setup thread]
static bool moduleFirstEntry() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&vstExit), &info) == 0 || info.dli_fname == nullptr) return false;
  char* path = realpath(info.dli_fname, nullptr);
  if (path == nullptr) return false;
  bool ok = bundleDirsFromPath(path, &bindir, &datadir);
  free(path);
  return ok;
}

// Counts an entry; the first one resolves the directories. [setup thread]
static bool moduleEntry() {
  if (refs != 0) {
    refs += 1;
    return true;
  }
  if (!moduleFirstEntry()) return false;
  refs = 1;
  return true;
}

#if defined(__APPLE__)
// bundle: the host's bundle reference, not used. [setup thread]
extern "C" KV_EXPORT bool bundleEntry(void* bundle) {
  (void)bundle;
  return moduleEntry();
}
// True while entries remain, false at the last exit. [setup thread]
extern "C" KV_EXPORT bool bundleExit(void) { return vstExit(); }
#else
// sharedLibraryHandle: the host's handle of this module, not used. [setup thread]
extern "C" KV_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
  (void)sharedLibraryHandle;
  return moduleEntry();
}
// True while entries remain, false at the last exit. [setup thread]
extern "C" KV_EXPORT bool ModuleExit(void) { return vstExit(); }
#endif
