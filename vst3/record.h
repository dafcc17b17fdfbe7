// Getting from an interface pointer back to the record that holds it.
//
// Every object the host sees is a record whose leading fields point at static
// interface tables; an interface pointer is the address of one of those
// fields. KV_RECORD_OF(Type, field, iface) undoes that: it subtracts the
// compiler-computed offset of the field, so no offset is written by hand.
#pragma once

#include <stddef.h>

#include "abi/vst3.h"

#define KV_RECORD_OF(Type, field, iface) (reinterpret_cast<Type*>(reinterpret_cast<char*>(iface) - offsetof(Type, field)))

// Marks a function as one of the module's exports (everything else is hidden;
// Windows exports come from a module-definition file instead).
#if defined(_WIN32)
#define KV_EXPORT
#else
#define KV_EXPORT __attribute__((visibility("default")))
#endif

// The check a call that hands out an interface makes first (queryInterface,
// createInstance): kResultOk when the out-pointer obj and every ID it names
// are there (idsThere); otherwise kInvalidArgument, with null stored in *obj
// when obj itself is there. [any thread]
static inline Steinberg_tresult interfaceRequestCheck(bool idsThere, void** obj) {
  if (obj == nullptr) return Steinberg_kInvalidArgument;
  if (!idsThere) {
    *obj = nullptr;
    return Steinberg_kInvalidArgument;
  }
  return Steinberg_kResultOk;
}
