// Every fact of layout_table.h and uid_table.h as a static_assert, so a
// declaration that drifts fails to compile. Included by the tests and by the
// MinGW syntax check (which proves the Windows layouts and ID bytes).
#pragma once

#include <stddef.h>

#include "layout_table.h"
#include "uid_table.h"
#include "abi/vst3.h"

#define KV_ASSERT_SIZE(T, size, align)               \
  static_assert(sizeof(T) == (size), "size of " #T); \
  static_assert(alignof(T) == (align), "alignment of " #T);
KV_ABI_SIZES(KV_ASSERT_SIZE)
#undef KV_ASSERT_SIZE

#define KV_ASSERT_OFFSET(T, field, offset) static_assert(offsetof(T, field) == (offset), "offset of " #T "." #field);
KV_ABI_OFFSETS(KV_ASSERT_OFFSET)
#undef KV_ASSERT_OFFSET

#define KV_ASSERT_SLOT(T, method, slot) static_assert(offsetof(T, method) == 8 * (slot), "slot of " #T "." #method);
KV_ABI_SLOTS(KV_ASSERT_SLOT)
#undef KV_ASSERT_SLOT

#define KV_ASSERT_SLOT_COUNT(T, count) static_assert(sizeof(T) == 8 * (count), "slot count of " #T);
KV_ABI_SLOT_COUNTS(KV_ASSERT_SLOT_COUNT)
#undef KV_ASSERT_SLOT_COUNT

#define KV_ASSERT_INTERFACE(T) static_assert(sizeof(T) == 8 && offsetof(T, lpVtbl) == 0, "interface record " #T);
KV_ABI_INTERFACES(KV_ASSERT_INTERFACE)
#undef KV_ASSERT_INTERFACE

// The IDs in this platform's byte order.
#if defined(_WIN32)
#define KV_ASSERT_IID(iid, posixBytes, windowsBytes) static_assert(kvUidEquals(iid, windowsBytes), #iid);
#else
#define KV_ASSERT_IID(iid, posixBytes, windowsBytes) static_assert(kvUidEquals(iid, posixBytes), #iid);
#endif
KV_ABI_IIDS(KV_ASSERT_IID)
#undef KV_ASSERT_IID
