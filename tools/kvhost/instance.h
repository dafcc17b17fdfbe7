// One plug-in instance as a host holds it: the processor component (with its
// audio-processor interface) and its edit controller, both created from the
// module's factory, initialized, and connected the host's way: the controller
// gets the component handler and the processor's state.
//
// Teardown (the destructor) runs in the order a host uses: the controller lets
// go of the handler and is terminated, then the component; then every
// interface is released.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "host/component_handler.h"
#include "tools/kvhost/module.h"

namespace kvhost {

// The class a factory publishes, from its richest class info.
struct ClassDescription {
  Steinberg_TUID cid;
  std::string category, name, vendor, version, sdkVersion, subCategories;
  std::string nameNarrow, vendorNarrow, versionNarrow, sdkVersionNarrow;  // from the 8-bit class info 2
  Steinberg_int32 cardinality = 0;
  Steinberg_uint32 classFlags = 0;
};

// Every class the factory reports (getClassInfoUnicode where the factory has
// it, getClassInfo2 / getClassInfo otherwise). Throws HostError on a refusal.
std::vector<ClassDescription> describeClasses(const Module& module);

class Instance {
 public:
  // Creates the processor from the first "Audio Module Class" of the factory
  // and the controller its getControllerClassId names, initializes both, sets
  // the handler and hands the processor's state to the controller.
  Instance(const Module& module, ComponentHandler& handler);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Steinberg_Vst_IComponent* component() const { return component_; }
  Steinberg_Vst_IAudioProcessor* processor() const { return processor_; }
  Steinberg_Vst_IEditController* controller() const { return controller_; }
  Steinberg_Vst_IMidiMapping* midiMapping() const { return midiMapping_; }  // null if not offered

  // setState on the processor with these bytes, then the state handed on.
  void loadState(const std::vector<uint8_t>& bytes);
  // getState of the processor.
  std::vector<uint8_t> saveState();
  // getState of the processor → setComponentState of the controller.
  void handStateToController();

 private:
  void teardown();

  Steinberg_Vst_IComponent* component_ = nullptr;
  Steinberg_Vst_IAudioProcessor* processor_ = nullptr;
  Steinberg_Vst_IEditController* controller_ = nullptr;
  Steinberg_Vst_IMidiMapping* midiMapping_ = nullptr;
  bool componentInitialized_ = false, controllerInitialized_ = false, handlerSet_ = false;
};

}  // namespace kvhost
