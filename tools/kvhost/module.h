// A VST 3 module loaded from its bundle the way a host loads it on Linux:
//   dlopen(<bundle>/Contents/<machine>-linux/<name>.so) → ModuleEntry(handle)
//   → GetPluginFactory(); and on destruction: release the factory →
//   ModuleExit() → dlclose.
#pragma once

#include <string>

#include "abi/vst3.h"

namespace kvhost {

class Module {
 public:
  // Loads the bundle at bundlePath (a folder named <name>.vst3). Throws
  // HostError naming what is missing or which step refused.
  explicit Module(const std::string& bundlePath);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& bundlePath() const { return bundle_; }
  const std::string& binaryPath() const { return binary_; }
  const std::string& name() const { return name_; }

  // The factory through the one table of IPluginFactory … IPluginFactory3;
  // slots past getClassInfo/createInstance may be called only when the
  // factory answered the matching queryInterface.
  Steinberg_IPluginFactory3* factory() const { return factory_; }
  bool hasFactory2() const { return factory2_; }
  bool hasFactory3() const { return factory3_; }

 private:
  void unload();

  std::string bundle_, binary_, name_;
  void* handle_ = nullptr;
  bool (*exit_)() = nullptr;
  bool entered_ = false;
  Steinberg_IPluginFactory3* factory_ = nullptr;
  bool factory2_ = false, factory3_ = false;
};

}  // namespace kvhost
