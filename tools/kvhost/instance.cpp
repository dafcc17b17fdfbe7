/*
 * Lists the classes a module's factory publishes, and builds a connected processor and controller
 * pair from the first audio class among them. The constructor works step by step and records each
 * success in a pointer or a flag, so teardown undoes only the steps that were reached, after a
 * failure as well as from the destructor. State travels as bytes through a MemoryStream: whatever
 * the processor reports is handed to the controller, at the end of construction and again after
 * loadState.
 */
#include "tools/kvhost/instance.h"

#include <string.h>

#include "host/memory_stream.h"
#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// The host context given to initialize: an FUnknown that offers nothing
// beyond itself. It is static and not reference counted.
struct HostContext {
  // FUnknown gives the context itself, anything else null and kNoInterface. [any thread]
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
    if (uidEquals(iid, Steinberg_FUnknown_iid)) {
      *obj = self;
      // No addRef goes with the pointer, since this object's count never changes.
      return Steinberg_kResultOk;
    }
    *obj = nullptr;
    return Steinberg_kNoInterface;
  }
  // Not counted: the context outlives every instance. [any thread]
  static Steinberg_uint32 KV_VST3_API addRef(void*) { return 1; }
  static Steinberg_uint32 KV_VST3_API release(void*) { return 1; }
};
// The entries stand in the order of FUnknown's table: queryInterface, addRef, release.
const Steinberg_FUnknownVtbl hostContextVtbl = {&HostContext::queryInterface, &HostContext::addRef, &HostContext::release};
Steinberg_FUnknown hostContext = {&hostContextVtbl};

const char kAudioModuleClass[] = "Audio Module Class";

// Takes the pointer by reference so that the member itself becomes null; a repeated teardown then
// finds nothing to release.
template <typename T>
void releaseAndClear(T*& p) {
  if (p != nullptr) p->lpVtbl->release(p);
  p = nullptr;
}

}  // namespace

// Takes each entry in two passes: the 8-bit class info first, then, where the factory has it, the
// Unicode info over the same text fields. One refused index throws and gives up the whole list.
std::vector<ClassDescription> describeClasses(const Module& module) {
  Steinberg_IPluginFactory3* f = module.factory();
  const Steinberg_int32 count = f->lpVtbl->countClasses(f);
  std::vector<ClassDescription> classes;
  for (Steinberg_int32 i = 0; i < count; ++i) {
    ClassDescription d;
    const std::string at = "(" + std::to_string(i) + ")";
    if (module.hasFactory2()) {
      Steinberg_PClassInfo2 info2;
      // Zeroed first, so a field the factory leaves unwritten reads as empty or 0 rather than as
      // stack contents.
      memset(&info2, 0, sizeof info2);
      check(f->lpVtbl->getClassInfo2(f, i, &info2), ("IPluginFactory2::getClassInfo2" + at).c_str());
      // A class id is a plain array, which C++ cannot assign, hence the copy by bytes.
      memcpy(d.cid, info2.cid, sizeof d.cid);
      d.cardinality = info2.cardinality;
      d.category = narrow(info2.category, sizeof info2.category);
      // Both fields start out equal; only the one without Narrow is replaced by the Unicode text
      // below, so a caller can compare the two.
      d.nameNarrow = d.name = narrow(info2.name, sizeof info2.name);
      d.classFlags = info2.classFlags;
      d.subCategories = narrow(info2.subCategories, sizeof info2.subCategories);
      d.vendorNarrow = d.vendor = narrow(info2.vendor, sizeof info2.vendor);
      d.versionNarrow = d.version = narrow(info2.version, sizeof info2.version);
      d.sdkVersionNarrow = d.sdkVersion = narrow(info2.sdkVersion, sizeof info2.sdkVersion);
    } else {
      Steinberg_PClassInfo info;
      memset(&info, 0, sizeof info);
      // The oldest class info carries only id, cardinality, category and name, so the vendor,
      // version, SDK version, subcategories and flags keep their defaults.
      check(f->lpVtbl->getClassInfo(f, i, &info), ("IPluginFactory::getClassInfo" + at).c_str());
      memcpy(d.cid, info.cid, sizeof d.cid);
      d.cardinality = info.cardinality;
      d.category = narrow(info.category, sizeof info.category);
      d.nameNarrow = d.name = narrow(info.name, sizeof info.name);
    }
    if (module.hasFactory3()) {
      Steinberg_PClassInfoW w;
      memset(&w, 0, sizeof w);
      check(f->lpVtbl->getClassInfoUnicode(f, i, &w), ("IPluginFactory3::getClassInfoUnicode" + at).c_str());
      // These sizes count 16-bit units, not bytes; sizeof would give twice the length of the
      // array.
      d.name = utf8(w.name, Steinberg_PClassInfo_kNameSize);
      d.vendor = utf8(w.vendor, Steinberg_PClassInfo2_kVendorSize);
      d.version = utf8(w.version, Steinberg_PClassInfo2_kVersionSize);
      d.sdkVersion = utf8(w.sdkVersion, Steinberg_PClassInfo2_kVersionSize);
    }
    classes.push_back(d);
  }
  return classes;
}

// The module must outlive the instance: the objects made here run code from its library, up to and
// including the final release.
Instance::Instance(const Module& module, ComponentHandler& handler) {
  Steinberg_IPluginFactory3* f = module.factory();
  try {
    const std::vector<ClassDescription> classes = describeClasses(module);
    // Points into classes, so that vector must stay unchanged until createInstance has read the
    // id.
    const ClassDescription* audio = nullptr;
    for (const ClassDescription& c : classes)
      if (c.category == kAudioModuleClass) {
        audio = &c;
        break;
      }
    if (audio == nullptr) throw HostError("the factory publishes no \"Audio Module Class\"");

    void* obj = nullptr;
    check(f->lpVtbl->createInstance(f, audio->cid, Steinberg_Vst_IComponent_iid, &obj),
          "IPluginFactory::createInstance(processor, IComponent)");
    if (obj == nullptr) throw HostError("IPluginFactory::createInstance(processor, IComponent) gave a null object");
    // Stored before initialize, so that a refusal there still releases the component, while the
    // unset flag keeps teardown from calling terminate on it.
    component_ = static_cast<Steinberg_Vst_IComponent*>(obj);
    check(component_->lpVtbl->initialize(component_, &hostContext), "IComponent::initialize");
    componentInitialized_ = true;

    obj = nullptr;
    check(component_->lpVtbl->queryInterface(component_, Steinberg_Vst_IAudioProcessor_iid, &obj),
          "IComponent::queryInterface(IAudioProcessor)");
    processor_ = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);

    Steinberg_TUID controllerCid;
    check(component_->lpVtbl->getControllerClassId(component_, controllerCid), "IComponent::getControllerClassId");
    // Cleared before reuse, so the null test below cannot be satisfied by the processor pointer
    // left from the query above.
    obj = nullptr;
    check(f->lpVtbl->createInstance(f, controllerCid, Steinberg_Vst_IEditController_iid, &obj),
          "IPluginFactory::createInstance(controller, IEditController)");
    if (obj == nullptr) throw HostError("IPluginFactory::createInstance(controller, IEditController) gave a null object");
    controller_ = static_cast<Steinberg_Vst_IEditController*>(obj);
    check(controller_->lpVtbl->initialize(controller_, &hostContext), "IEditController::initialize");
    controllerInitialized_ = true;

    obj = nullptr;
    // The one optional interface: a refusal leaves midiMapping_ null and is not an error.
    if (controller_->lpVtbl->queryInterface(controller_, Steinberg_Vst_IMidiMapping_iid, &obj) == Steinberg_kResultOk)
      midiMapping_ = static_cast<Steinberg_Vst_IMidiMapping*>(obj);

    check(controller_->lpVtbl->setComponentHandler(controller_, handler.handler()), "IEditController::setComponentHandler");
    handlerSet_ = true;
    // Comes last because it needs both objects initialized; if it throws, teardown also takes the
    // handler back.
    handStateToController();
  } catch (...) {
    // C++ runs no destructor for an object whose constructor threw, so the partial work is undone
    // here before the error travels on.
    teardown();
    throw;
  }
}

Instance::~Instance() { teardown(); }

// Every flag and pointer is reset after use, so a second call does nothing. Both objects are
// terminated while all their interfaces are still held, and the references obtained by
// queryInterface go before those of the objects they came from.
void Instance::teardown() {
  if (controller_ != nullptr && handlerSet_) controller_->lpVtbl->setComponentHandler(controller_, nullptr);
  handlerSet_ = false;
  if (controller_ != nullptr && controllerInitialized_) controller_->lpVtbl->terminate(controller_);
  controllerInitialized_ = false;
  if (component_ != nullptr && componentInitialized_) component_->lpVtbl->terminate(component_);
  componentInitialized_ = false;
  releaseAndClear(midiMapping_);
  releaseAndClear(controller_);
  releaseAndClear(processor_);
  releaseAndClear(component_);
}

// The controller gets the state read back from the processor, not the bytes passed in, so it
// follows what the processor made of them. If setState is refused, the controller is left
// untouched.
void Instance::loadState(const std::vector<uint8_t>& bytes) {
  MemoryStream stream(bytes);
  check(component_->lpVtbl->setState(component_, stream.stream()), "IComponent::setState");
  handStateToController();
}

std::vector<uint8_t> Instance::saveState() {
  MemoryStream stream;
  check(component_->lpVtbl->getState(component_, stream.stream()), "IComponent::getState");
  return stream.bytes();
}

void Instance::handStateToController() {
  MemoryStream stream(saveState());
  check(controller_->lpVtbl->setComponentState(controller_, stream.stream()), "IEditController::setComponentState");
}

}  // namespace kvhost
