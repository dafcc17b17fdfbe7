// A plug-in module loaded as a host loads it: dlopen, ModuleEntry with the
// library handle, GetPluginFactory; and unloaded with ModuleExit and dlclose.
#pragma once

#include <string>

#include "abi/vst3.h"

namespace kve2e {

class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();  // ModuleExit (when entered) and dlclose
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Empty when loading, entering and getting the factory all worked.
  const std::string& error() const { return error_; }
  Steinberg_IPluginFactory3* factory() const { return factory_; }
  // ModuleExit's result; later calls (and the destructor) do not call it again.
  bool exit();

 private:
  void* handle_ = nullptr;
  bool (*moduleExit_)() = nullptr;
  bool entered_ = false;
  Steinberg_IPluginFactory3* factory_ = nullptr;
  std::string error_;
};

}  // namespace kve2e
