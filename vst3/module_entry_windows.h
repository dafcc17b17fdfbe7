// The Windows entry point: DllMain, exported as ordinal 1 by the module
// definition file.
#pragma once

#include <stdlib.h>
#include <windows.h>

#include "vst3/bundle_dirs.h"
#include "vst3/module_dirs.h"

// The first attach: finds this module's file name (growing the buffer until
// the name fits) and derives bindir and datadir. False, with nothing kept,
// when any step fails. [loader thread]
static bool moduleFirstAttach() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&refs), &self))
    return false;
  DWORD size = 260;
  char* path = static_cast<char*>(malloc(size));
  if (path == nullptr) return false;
  for (;;) {
    DWORD length = GetModuleFileNameA(self, path, size);
    if (length == 0) {
      free(path);
      return false;
    }
    if (length < size) break;
    // The name was cut: twice the room, then ask again.
    if (size > 0x7FFFFFFFu / 2) {
      free(path);
      return false;
    }
    size *= 2;
    char* grown = static_cast<char*>(realloc(path, size));
    if (grown == nullptr) {
      free(path);
      return false;
    }
    path = grown;
  }
  bool ok = bundleDirsFromPath(path, &bindir, &datadir);
  free(path);
  return ok;
}

// Process attach counts an entry (the first resolves the directories);
// process detach is the exit step; thread notifications do nothing. The
// module handle and the reserved argument are not used. [loader thread]
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    if (refs != 0) {
      refs += 1;
      return TRUE;
    }
    if (!moduleFirstAttach()) return FALSE;
    refs = 1;
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) vstExit();
  return TRUE;
}
