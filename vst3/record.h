// Getting from an interface pointer back to the record that holds it.
//
// Every object the host sees is a record whose leading fields point at static
// interface tables; an interface pointer is the address of one of those
// fields. KV_RECORD_OF(Type, field, iface) undoes that: it subtracts the
// compiler-computed offset of the field, so no offset is written by hand.
#pragma once

#include <stddef.h>

#define KV_RECORD_OF(Type, field, iface) (reinterpret_cast<Type*>(reinterpret_cast<char*>(iface) - offsetof(Type, field)))

// Marks a function as one of the module's exports (everything else is hidden;
// Windows exports come from a module-definition file instead).
#if defined(_WIN32)
#define KV_EXPORT
#else
#define KV_EXPORT __attribute__((visibility("default")))
#endif
