/*
 * Brings up a plug-in's component and controller as a host would, and takes them down again. The
 * constructor creates and initializes both through the factory, activate readies the component for
 * realtime 32-bit processing, and the destructor undoes it. Constructor and activate stop at the
 * first failing call, and activate refuses unless ok_ is set.
 */
#include "tests/windows/module_instance.h"

namespace kvwin {

ModuleInstance::ModuleInstance(Steinberg_IPluginFactory3* factory) {
  Steinberg_PClassInfo processorInfo, controllerInfo;
  // The classes are picked by position, not category: index 0 must be the processor and index 1
  // the controller.
  if (factory->lpVtbl->getClassInfo(factory, 0, &processorInfo) != Steinberg_kResultOk ||
      factory->lpVtbl->getClassInfo(factory, 1, &controllerInfo) != Steinberg_kResultOk)
    return;
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, processorInfo.cid, Steinberg_Vst_IComponent_iid, &obj) != Steinberg_kResultOk)
    return;
  component = static_cast<Steinberg_Vst_IComponent*>(obj);
  obj = nullptr;
  // A successful queryInterface adds a reference, so the destructor releases processor as well as
  // component.
  if (component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid, &obj) != Steinberg_kResultOk) return;
  processor = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
  obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, controllerInfo.cid, Steinberg_Vst_IEditController_iid, &obj) !=
      Steinberg_kResultOk)
    return;
  controller = static_cast<Steinberg_Vst_IEditController*>(obj);
  ok_ = component->lpVtbl->initialize(component, &context_) == Steinberg_kResultOk &&
        controller->lpVtbl->initialize(controller, &context_) == Steinberg_kResultOk;
}

ModuleInstance::~ModuleInstance() {
  // An early return in the constructor leaves later pointers unset, so these checks need them to
  // start out null.
  if (processor != nullptr) processor->lpVtbl->release(processor);
  if (component != nullptr) {
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->terminate(component);
    component->lpVtbl->release(component);
  }
  if (controller != nullptr) {
    controller->lpVtbl->terminate(controller);
    controller->lpVtbl->release(controller);
  }
}

bool ModuleInstance::activate(double rate) {
  if (!ok_) return false;
  Steinberg_Vst_ProcessSetup setup = {Steinberg_Vst_ProcessModes_kRealtime, Steinberg_Vst_SymbolicSampleSizes_kSample32, 4096,
                                      rate};
  // VST3 takes a new setup only while the component is inactive, so setActive comes last, and a
  // refusal before it leaves it uncalled.
  return processor->lpVtbl->setupProcessing(processor, &setup) == Steinberg_kResultOk &&
         component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput, 0, 1) ==
             Steinberg_kResultOk &&
         component->lpVtbl->activateBus(component, Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput, 0, 1) ==
             Steinberg_kResultOk &&
         component->lpVtbl->setActive(component, 1) == Steinberg_kResultOk;
}

}  // namespace kvwin
