// The plug-in factory: one static, stateless object behind GetPluginFactory
// that implements IPluginFactory, IPluginFactory2 and IPluginFactory3 through
// one table. It describes the two classes (index 0 the processor, index 1 the
// controller) from the descriptor and creates them (factoryCreateInstance,
// in instance_creation.h).
//
// Every operation may run on any thread at the same time: nothing here is
// mutable. A null record, ID or out-pointer is refused with kInvalidArgument
// (an out-pointer that is there is cleared), as the objects' queryInterface
// does; the processor's own calls keep their results (getControllerClassId
// of a null record gives kResultFalse).
#pragma once

#include <stddef.h>
#include <string.h>

#include "abi/vst3.h"
#include "descriptor/identity.h"
#include "vst3/instance_creation.h"
#include "vst3/record.h"

// Copies a narrow text and its one terminating zero; the bytes after it stay
// as the caller left them. The destination size is checked at compile time.
template <size_t D, size_t S>
static void factoryCopyText(Steinberg_char8 (&dst)[D], const char (&src)[S]) {
  static_assert(S <= D, "text does not fit its field");
  memcpy(dst, src, S);
}

// Copies a whole 64-unit wide name, zero units included.
static void factoryCopyWide(Steinberg_char16 (&dst)[64], const WideName& src) { memcpy(dst, src, sizeof(WideName)); }

// The fields every class info starts with (cid, cardinality, category) for
// index 0 or 1.
template <typename Info>
static void factoryFillClassHead(Steinberg_int32 index, Info* info) {
  memcpy(info->cid, index == 0 ? dataPluginCID : dataControllerCID, sizeof(Steinberg_TUID));
  info->cardinality = dataClassCardinality;
  if (index == 0) {
    factoryCopyText(info->category, dataProcessorCategory);
  } else {
    factoryCopyText(info->category, dataControllerCategory);
  }
}

// The 8-bit class name (info and info 2).
template <typename Info>
static void factoryFillNarrowName(Steinberg_int32 index, Info* info) {
  if (index == 0) {
    factoryCopyText(info->name, dataProductName);
  } else {
    factoryCopyText(info->name, dataVST3ControllerName);
  }
}

// Class flags and sub-categories (narrow in both info 2 and unicode info).
template <typename Info>
static void factoryFillClassKind(Steinberg_int32 index, Info* info) {
  if (index == 0) {
    info->classFlags = dataProcessorClassFlags;
    factoryCopyText(info->subCategories, dataProcessorSubCategories);
  } else {
    info->classFlags = dataControllerClassFlags;
    info->subCategories[0] = '\0';
  }
}

static bool factoryIsClassIndex(Steinberg_int32 index) { return index == 0 || index == 1; }

// FUnknown and the three factory IDs store the factory itself; anything else
// stores null and returns kNoInterface. No count changes. A null out-pointer
// gives kInvalidArgument, a null iid kInvalidArgument with null stored.
// [any thread]
static Steinberg_tresult KV_VST3_API factoryQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  if (const Steinberg_tresult r = interfaceRequestCheck(iid != nullptr, obj); r != Steinberg_kResultOk) return r;
  if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_IPluginFactory_iid) ||
      uidEquals(iid, Steinberg_IPluginFactory2_iid) || uidEquals(iid, Steinberg_IPluginFactory3_iid)) {
    *obj = self;
    return Steinberg_kResultOk;
  }
  *obj = nullptr;
  return Steinberg_kNoInterface;
}

// The factory is static: always 1. [any thread]
static Steinberg_uint32 KV_VST3_API factoryAddRef(void* self) {
  (void)self;
  return 1;
}

// The factory is static: always 1. [any thread]
static Steinberg_uint32 KV_VST3_API factoryRelease(void* self) {
  (void)self;
  return 1;
}

// Vendor, web address and e-mail (each text + one zero, the rest of each field
// untouched) and flags kUnicode; kResultOk. A null info: kInvalidArgument.
// [any thread]
static Steinberg_tresult KV_VST3_API factoryGetFactoryInfo(void* self, Steinberg_PFactoryInfo* info) {
  (void)self;
  if (info == nullptr) return Steinberg_kInvalidArgument;
  factoryCopyText(info->vendor, dataVendor);
  factoryCopyText(info->url, dataVendorUrl);
  factoryCopyText(info->email, dataVendorEmail);
  info->flags = dataFactoryFlags;
  return Steinberg_kResultOk;
}

// Two classes: the processor and the controller. [any thread]
static Steinberg_int32 KV_VST3_API factoryCountClasses(void* self) {
  (void)self;
  return 2;
}

// cid, cardinality, category, narrow name of class 0 or 1; kInvalidArgument,
// nothing written, for any other index or a null info. [any thread]
static Steinberg_tresult KV_VST3_API factoryGetClassInfo(void* self, Steinberg_int32 index, Steinberg_PClassInfo* info) {
  (void)self;
  if (!factoryIsClassIndex(index) || info == nullptr) return Steinberg_kInvalidArgument;
  factoryFillClassHead(index, info);
  factoryFillNarrowName(index, info);
  return Steinberg_kResultOk;
}

// The narrow class info plus class flags, sub-categories, empty vendor,
// version and the narrow SDK text; same results as getClassInfo. [any thread]
static Steinberg_tresult KV_VST3_API factoryGetClassInfo2(void* self, Steinberg_int32 index, Steinberg_PClassInfo2* info) {
  (void)self;
  if (!factoryIsClassIndex(index) || info == nullptr) return Steinberg_kInvalidArgument;
  factoryFillClassHead(index, info);
  factoryFillNarrowName(index, info);
  factoryFillClassKind(index, info);
  info->vendor[0] = '\0';
  factoryCopyText(info->version, dataProductVersion);
  factoryCopyText(info->sdkVersion, dataVST3SDKVersion);
  return Steinberg_kResultOk;
}

// As getClassInfo2 with name, vendor, version and SDK version in UTF-16 (the
// wide names copied whole); same results. [any thread]
static Steinberg_tresult KV_VST3_API factoryGetClassInfoUnicode(void* self, Steinberg_int32 index, Steinberg_PClassInfoW* info) {
  (void)self;
  if (!factoryIsClassIndex(index) || info == nullptr) return Steinberg_kInvalidArgument;
  factoryFillClassHead(index, info);
  factoryCopyWide(info->name, index == 0 ? dataProductNameW : dataVST3ControllerNameW);
  factoryFillClassKind(index, info);
  info->vendor[0] = 0;
  factoryCopyWide(info->version, dataProductVersionW);
  factoryCopyWide(info->sdkVersion, dataVST3SDKVersionW);
  return Steinberg_kResultOk;
}

// Not supported: the context is neither stored nor referenced. [any thread]
static Steinberg_tresult KV_VST3_API factorySetHostContext(void* self, Steinberg_FUnknown* context) {
  (void)self;
  (void)context;
  return Steinberg_kNotImplemented;
}

static const Steinberg_IPluginFactory3Vtbl factoryVtbl = {
    factoryQueryInterface, factoryAddRef,         factoryRelease,       factoryGetFactoryInfo,      factoryCountClasses,
    factoryGetClassInfo,   factoryCreateInstance, factoryGetClassInfo2, factoryGetClassInfoUnicode, factorySetHostContext,
};

// The factory object: only a pointer to its table; no count, never freed.
static Steinberg_IPluginFactory3 factory = {&factoryVtbl};

// The factory, as the host's IPluginFactory pointer: always the same pointer,
// no reference added, usable whether or not the module entry has run.
// [any thread]
extern "C" KV_EXPORT Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void) { return &factory; }
