// Broken modules for kvhost's error paths, one per KV_FAKE_KIND:
//   1  exports GetPluginFactory only (no ModuleEntry, no ModuleExit)
//   2  ModuleEntry returns false
//   3  loads, but its factory refuses to create anything
#include <string.h>

#include "abi/vst3.h"

// extern "C" keeps the plain name that a host looks up with dlsym, and default visibility exports
// it even if the module is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// IDs are 16 raw bytes that may contain zeros, hence memcmp. IPluginFactory3 is not among them, so
// a host that asks for it is turned down.
Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  const char* ids[] = {Steinberg_FUnknown_iid, Steinberg_IPluginFactory_iid, Steinberg_IPluginFactory2_iid};
  for (const char* id : ids)
    if (memcmp(iid, id, 16) == 0) {
      *obj = self;
      return Steinberg_kResultOk;
    }
  *obj = nullptr;
  return Steinberg_kNoInterface;
}
// The factory is a static object, so the count is constant and release never frees anything.
Steinberg_uint32 KV_VST3_API addRef(void*) { return 1; }
Steinberg_uint32 KV_VST3_API release(void*) { return 1; }
Steinberg_tresult KV_VST3_API getFactoryInfo(void*, Steinberg_PFactoryInfo* info) {
  memset(info, 0, sizeof *info);
  strcpy(info->vendor, "Fake");
  return Steinberg_kResultOk;
}
Steinberg_int32 KV_VST3_API countClasses(void*) { return 1; }
// Clearing first leaves every field not set below as zero or empty text.
void fill(Steinberg_PClassInfo2* info) {
  memset(info, 0, sizeof *info);
  memset(info->cid, 0x42, 16);
  info->cardinality = Steinberg_PClassInfo_kManyInstances;
  strcpy(info->category, "Audio Module Class");
  strcpy(info->name, "Fake");
}
Steinberg_tresult KV_VST3_API getClassInfo(void*, Steinberg_int32 index, Steinberg_PClassInfo* info) {
  if (index != 0) return Steinberg_kInvalidArgument;
  Steinberg_PClassInfo2 i2;
  fill(&i2);
  // The size is that of the smaller struct, so the copy stays inside the caller's memory.
  memcpy(info, &i2, sizeof *info);  // PClassInfo is the head of PClassInfo2
  return Steinberg_kResultOk;
}
// The class is listed but cannot be created, which is the refusal kvhost reports as kNoInterface
// (-1).
Steinberg_tresult KV_VST3_API createInstance(void*, Steinberg_FIDString, Steinberg_FIDString, void** obj) {
  *obj = nullptr;
  return Steinberg_kNoInterface;
}
Steinberg_tresult KV_VST3_API getClassInfo2(void*, Steinberg_int32 index, Steinberg_PClassInfo2* info) {
  if (index != 0) return Steinberg_kInvalidArgument;
  fill(info);
  return Steinberg_kResultOk;
}

// The order must be that of the interface, since callers go by position. The last two slots belong
// to IPluginFactory3, which queryInterface does not offer, so they stay null.
const Steinberg_IPluginFactory3Vtbl vtbl = {&queryInterface, &addRef,         &release,       &getFactoryInfo, &countClasses,
                                            &getClassInfo,   &createInstance, &getClassInfo2, nullptr,         nullptr};
Steinberg_IPluginFactory3 factory = {&vtbl};

}  // namespace

FAKE_EXPORT Steinberg_IPluginFactory3* GetPluginFactory() { return &factory; }

#if KV_FAKE_KIND != 1
// Kind 2 fails here; kind 3 passes and fails later, in createInstance.
FAKE_EXPORT bool ModuleEntry(void*) { return KV_FAKE_KIND != 2; }
FAKE_EXPORT bool ModuleExit() { return true; }
#endif
