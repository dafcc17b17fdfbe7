// IComponentHandler on the host side: counts references and records the edit
// calls a controller makes.
#pragma once

#include <vector>

#include "host/host_object.h"

namespace kvhost {

// The begin, perform, end sequence is recorded but not checked: an end without a begin is stored
// and answered with kResultOk like the rest.
class ComponentHandler {
 public:
  struct Edit {
    enum Kind { begin, perform, end } kind;
    Steinberg_Vst_ParamID id;
    Steinberg_Vst_ParamValue value;  // perform only
  };

  ComponentHandler() = default;
  // A copied face_ would keep its owner pointer aimed at the source object, so calls made through
  // the copy would be recorded in the wrong place.
  ComponentHandler(const ComponentHandler&) = delete;
  ComponentHandler& operator=(const ComponentHandler&) = delete;

  // The cast relies on lpVtbl being the first member of Face, which is where a caller of the C
  // interface looks for the table pointer.
  Steinberg_Vst_IComponentHandler* handler() { return reinterpret_cast<Steinberg_Vst_IComponentHandler*>(&face_); }

  RefCounter refs;
  std::vector<Edit> edits;
  std::vector<Steinberg_int32> restartFlags;

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_tresult KV_VST3_API beginEdit(void* self, Steinberg_Vst_ParamID id);
  static Steinberg_tresult KV_VST3_API performEdit(void* self, Steinberg_Vst_ParamID id,
                                                   Steinberg_Vst_ParamValue valueNormalized);
  static Steinberg_tresult KV_VST3_API endEdit(void* self, Steinberg_Vst_ParamID id);
  static Steinberg_tresult KV_VST3_API restartComponent(void* self, Steinberg_int32 flags);
  static const Steinberg_Vst_IComponentHandlerVtbl vtbl;

  Face<Steinberg_Vst_IComponentHandlerVtbl, ComponentHandler> face_{&vtbl, this};
};

}  // namespace kvhost
