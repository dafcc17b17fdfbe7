// Common ground of the host-side objects: an interface face that carries a
// pointer back to its C++ owner, and a reference counter that only counts.
//
// These objects live on the host side (tests, the command-line host), so they
// may use the C++ library freely. Their lifetime belongs to whoever declared
// them: addRef and release are counted and never delete anything.
#pragma once

#include <string.h>

#include "abi/vst3.h"

namespace kvhost {

// What an interface pointer handed to the plug-in points at: the table
// pointer the plug-in calls through, then the owner the methods recover.
template <typename Vtbl, typename Owner>
struct Face {
  const Vtbl* lpVtbl;
  Owner* owner;
};

// The owner of the face an interface pointer points at.
template <typename Owner, typename Vtbl>
inline Owner* ownerOf(void* self) {
  return static_cast<Face<Vtbl, Owner>*>(self)->owner;
}

// Counts addRef and release calls; the object is not freed by them.
struct RefCounter {
  Steinberg_uint32 addRefCalls = 0;
  Steinberg_uint32 releaseCalls = 0;
  Steinberg_uint32 queryInterfaceCalls = 0;
  // Outstanding references taken by the plug-in (addRef minus release).
  long outstanding() const { return static_cast<long>(addRefCalls) - static_cast<long>(releaseCalls); }
};

// queryInterface of a host object: FUnknown and its own interface ID give the
// face and count a reference; anything else gives null and kNoInterface.
inline Steinberg_tresult hostQueryInterface(RefCounter& refs, void* face, const Steinberg_TUID own, const Steinberg_TUID iid,
                                            void** obj) {
  ++refs.queryInterfaceCalls;
  if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, own)) {
    ++refs.addRefCalls;
    *obj = face;
    return Steinberg_kResultOk;
  }
  *obj = nullptr;
  return Steinberg_kNoInterface;
}

}  // namespace kvhost
