// The Windows byte order of every interface ID and class ID, checked on this
// machine: the ID declarations are compiled here as a Windows build sees them
// (KV_UID in its GUID layout), each set in its own namespace so nothing clashes
// with the other translation units. The Windows result codes come along.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "abi_id_check.h"

#if defined(_WIN32)
#error "this translation unit imitates a Windows build; compile it for Linux or macOS"
#endif
#define _WIN32 1
#include "abi/types.h"
namespace windows_layout {
#include "abi/iids.h"
#include "descriptor_ids.h"
}  // namespace windows_layout
#undef _WIN32

namespace {

using namespace windows_layout;

#define KV_IID_ROW(iid, posixBytes, windowsBytes) {#iid, windows_layout::iid, windowsBytes},
const UidRow kInterfaceIds[] = {KV_ABI_IIDS(KV_IID_ROW)};
#undef KV_IID_ROW

#define KV_CID_ROW(flavour, cid, posixBytes, windowsBytes) {#flavour "::" #cid, windows_layout::flavour::cid, windowsBytes},
const UidRow kClassIds[] = {KV_ABI_CLASS_IDS(KV_CID_ROW)};
#undef KV_CID_ROW

TEST(AbiWindowsIds, InterfaceIdsInGuidByteOrder) { expectUidRows(kInterfaceIds, sizeof kInterfaceIds / sizeof kInterfaceIds[0]); }

TEST(AbiWindowsIds, ClassIdsOfBothFlavoursInGuidByteOrder) { expectUidRows(kClassIds, sizeof kClassIds / sizeof kClassIds[0]); }

// In the GUID layout the first word and each half of the second lie least
// significant byte first, the third and fourth words most significant first.
TEST(AbiWindowsIds, ClassIdBytesAreTheWordsInGuidOrder) {
  const ClassIdWords ids[] = {KV_ABI_CLASS_IDS(KV_CID_WORDS_ROW)};
  for (const auto& id : ids) {
    const uint32_t w0 = id.words[0], w1 = id.words[1];
    const uint8_t head[8] = {static_cast<uint8_t>(w0),       static_cast<uint8_t>(w0 >> 8),  static_cast<uint8_t>(w0 >> 16),
                             static_cast<uint8_t>(w0 >> 24), static_cast<uint8_t>(w1 >> 16), static_cast<uint8_t>(w1 >> 24),
                             static_cast<uint8_t>(w1),       static_cast<uint8_t>(w1 >> 8)};
    for (int i = 0; i < 16; ++i) {
      const uint8_t expected = i < 8 ? head[i] : static_cast<uint8_t>(id.words[i / 4] >> (24 - 8 * (i % 4)));
      EXPECT_EQ(static_cast<uint8_t>(id.bytes[i]), expected) << id.name << " byte " << i;
    }
  }
}

TEST(AbiWindowsIds, ResultCodesAreHresults) {
  EXPECT_EQ(Steinberg_kResultOk, 0);
  EXPECT_EQ(Steinberg_kResultFalse, 1);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kNoInterface), 0x80004002u);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kInvalidArgument), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kNotImplemented), 0x80004001u);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kInternalError), 0x80004005u);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kNotInitialized), 0x8000FFFFu);
  EXPECT_EQ(static_cast<uint32_t>(Steinberg_kOutOfMemory), 0x8007000Eu);
}

}  // namespace
