// A processor and a controller made by a loaded module's factory, as a host
// makes them (class 0 through IComponent, class 1 through IEditController),
// each initialized. When the object goes, the processor is deactivated, both
// are terminated and every reference is released.
#pragma once

#include "abi/vst3.h"

namespace kvwin {

class ModuleInstance {
 public:
  explicit ModuleInstance(Steinberg_IPluginFactory3* factory);
  ~ModuleInstance();
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;

  // Every creation, query and initialize went through.
  bool ok() const { return ok_; }
  // setupProcessing at rate with 32-bit samples, both buses on,
  // setActive(true); false at the first refusal.
  bool activate(double rate);

  Steinberg_Vst_IComponent* component = nullptr;
  Steinberg_Vst_IAudioProcessor* processor = nullptr;
  Steinberg_Vst_IEditController* controller = nullptr;

 private:
  Steinberg_FUnknown context_ = {nullptr};  // stored by initialize, never called
  bool ok_ = false;
};

}  // namespace kvwin
