// Compiled only with the MinGW-w64 cross compiler (-fsyntax-only): the
// published layouts, method slots and Windows ID bytes hold for a Windows
// build of the declarations and of both flavours' descriptors.
#include "static_checks.h"

#include "descriptor_ids.h"

#define KV_ASSERT_CID(flavour, cid, posixBytes, windowsBytes) \
  static_assert(kvUidEquals(flavour::cid, windowsBytes), #flavour #cid);
KV_ABI_CLASS_IDS(KV_ASSERT_CID)
#undef KV_ASSERT_CID

static_assert(Steinberg_kNoInterface == static_cast<Steinberg_tresult>(0x80004002u), "kNoInterface");
static_assert(Steinberg_kInvalidArgument == static_cast<Steinberg_tresult>(0x80070057u), "kInvalidArgument");
static_assert(Steinberg_kNotImplemented == static_cast<Steinberg_tresult>(0x80004001u), "kNotImplemented");
static_assert(Steinberg_kOutOfMemory == static_cast<Steinberg_tresult>(0x8007000Eu), "kOutOfMemory");
