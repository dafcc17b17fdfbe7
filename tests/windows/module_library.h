// A plug-in module loaded the way a host loads it: LoadLibraryW on Windows
// (the loader runs DllMain), dlopen and ModuleEntry on Linux; ModuleExit and
// dlclose, or FreeLibrary, when it goes.
#pragma once

#include <string>

#include "abi/vst3.h"

namespace kvwin {

class ModuleLibrary {
 public:
  // path: the module file as the build knows it (a Unix path on the build
  // machine; on Windows it is reached through Wine's Z: drive).
  explicit ModuleLibrary(const std::string& path);
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // False when the module did not load or its entry refused.
  bool loaded() const { return handle_ != nullptr && entered_; }
  // What went wrong, for test messages.
  const std::string& error() const { return error_; }

  // The exported function of that name, or null.
  void* symbol(const char* name) const;
#if defined(_WIN32)
  // The function exported under that ordinal, or null.
  void* ordinal(unsigned ordinal) const;
#endif
  // GetPluginFactory(), or null when it is not exported.
  Steinberg_IPluginFactory3* factory() const;

 private:
  void* handle_ = nullptr;
  bool entered_ = false;
  std::string error_;
};

#if defined(_WIN32)
// The Windows form of a build-machine path: the Z: drive, backslashes.
std::wstring windowsPathOf(const std::string& unixPath);
#endif

}  // namespace kvwin
