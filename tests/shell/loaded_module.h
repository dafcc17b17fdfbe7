// A built plug-in module loaded the way a host loads it: dlopen, then the
// three exports looked up by name. Unloaded again when the object goes.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "abi/vst3.h"

struct LoadedModule {
  typedef bool (*EntryFn)(void*);
  typedef bool (*ExitFn)();
  typedef Steinberg_IPluginFactory3* (*FactoryFn)();

  void* handle = nullptr;
  EntryFn entry = nullptr;
  ExitFn exit = nullptr;
  FactoryFn getFactory = nullptr;

  explicit LoadedModule(const char* path) {
    handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
      ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
      return;
    }
    entry = reinterpret_cast<EntryFn>(dlsym(handle, "ModuleEntry"));
    exit = reinterpret_cast<ExitFn>(dlsym(handle, "ModuleExit"));
    getFactory = reinterpret_cast<FactoryFn>(dlsym(handle, "GetPluginFactory"));
  }
  ~LoadedModule() {
    if (handle != nullptr) dlclose(handle);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool complete() const { return entry != nullptr && exit != nullptr && getFactory != nullptr; }
};
