/*
 * Implements the functions a plug-in reaches through the table pointer in a ComponentHandler's
 * face. They recover the owner from self, then bump its reference counters or append what was
 * passed to its public vectors. The three edit calls share one vector, so their order across
 * parameters is kept.
 */
#include "host/component_handler.h"

namespace kvhost {

namespace {
ComponentHandler* handlerOf(void* self) { return ownerOf<ComponentHandler, Steinberg_Vst_IComponentHandlerVtbl>(self); }
}  // namespace

// Entries bind to the table's fields by position, so this order must match the interface
// declaration.
const Steinberg_Vst_IComponentHandlerVtbl ComponentHandler::vtbl = {
    &ComponentHandler::queryInterface,   &ComponentHandler::addRef,      &ComponentHandler::release,
    &ComponentHandler::beginEdit,        &ComponentHandler::performEdit, &ComponentHandler::endEdit,
    &ComponentHandler::restartComponent,
};

Steinberg_tresult ComponentHandler::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(handlerOf(self)->refs, self, Steinberg_Vst_IComponentHandler_iid, iid, obj);
}
Steinberg_uint32 ComponentHandler::addRef(void* self) { return ++handlerOf(self)->refs.addRefCalls; }
// The result is a constant 1, so a caller never sees a count of zero; the true balance is
// refs.outstanding().
Steinberg_uint32 ComponentHandler::release(void* self) {
  ++handlerOf(self)->refs.releaseCalls;
  return 1;
}

Steinberg_tresult ComponentHandler::beginEdit(void* self, Steinberg_Vst_ParamID id) {
  handlerOf(self)->edits.push_back({Edit::begin, id, 0.0});
  return Steinberg_kResultOk;
}
Steinberg_tresult ComponentHandler::performEdit(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue valueNormalized) {
  handlerOf(self)->edits.push_back({Edit::perform, id, valueNormalized});
  return Steinberg_kResultOk;
}
Steinberg_tresult ComponentHandler::endEdit(void* self, Steinberg_Vst_ParamID id) {
  handlerOf(self)->edits.push_back({Edit::end, id, 0.0});
  return Steinberg_kResultOk;
}
Steinberg_tresult ComponentHandler::restartComponent(void* self, Steinberg_int32 flags) {
  handlerOf(self)->restartFlags.push_back(flags);
  return Steinberg_kResultOk;
}

}  // namespace kvhost
