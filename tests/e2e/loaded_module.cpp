/*
 * Resolves the entry points of a plug-in library and enters it, keeping the first failure as text
 * in error_. The entered_ flag records whether a ModuleExit call is still owed.
 */
#include "loaded_module.h"

#include <dlfcn.h>

namespace kve2e {

LoadedModule::LoadedModule(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = std::string("dlopen: ") + dlerror();
    return;
  }
  auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
  moduleExit_ = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
  auto getFactory = reinterpret_cast<Steinberg_IPluginFactory3* (*)()>(dlsym(handle_, "GetPluginFactory"));
  if (moduleEntry == nullptr || moduleExit_ == nullptr || getFactory == nullptr) {
    error_ = "missing export";
    return;
  }
  if (!moduleEntry(handle_)) {
    error_ = "ModuleEntry returned false";
    return;
  }
  entered_ = true;
  factory_ = getFactory();
  if (factory_ == nullptr) error_ = "GetPluginFactory returned null";
}

bool LoadedModule::exit() {
  if (!entered_) return false;
  // Cleared before the call, so the destructor's own exit() after an explicit one returns at once.
  entered_ = false;
  return moduleExit_();
}

LoadedModule::~LoadedModule() {
  exit();
  // Comes after exit(), because moduleExit_ points into the library.
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace kve2e
