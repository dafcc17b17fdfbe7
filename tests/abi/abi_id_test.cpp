// Interface IDs and both flavours' class IDs in the Linux/macOS byte order,
// against the published bytes.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include "abi_id_check.h"
#include "abi/vst3.h"

#include "descriptor_ids.h"

namespace {

#define KV_IID_ROW(iid, posixBytes, windowsBytes) {#iid, iid, posixBytes},
const UidRow kInterfaceIds[] = {KV_ABI_IIDS(KV_IID_ROW)};
#undef KV_IID_ROW

#define KV_CID_ROW(flavour, cid, posixBytes, windowsBytes) {#flavour "::" #cid, flavour::cid, posixBytes},
const UidRow kClassIds[] = {KV_ABI_CLASS_IDS(KV_CID_ROW)};
#undef KV_CID_ROW

TEST(AbiIds, InterfaceIdsInLinuxByteOrder) { expectUidRows(kInterfaceIds, sizeof kInterfaceIds / sizeof kInterfaceIds[0]); }

TEST(AbiIds, ClassIdsOfBothFlavoursInLinuxByteOrder) { expectUidRows(kClassIds, sizeof kClassIds / sizeof kClassIds[0]); }

// On Linux and macOS each of the four words lies most significant byte first.
TEST(AbiIds, ClassIdBytesAreTheWordsMostSignificantFirst) {
  const ClassIdWords ids[] = {KV_ABI_CLASS_IDS(KV_CID_WORDS_ROW)};
  for (const auto& id : ids) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(static_cast<uint8_t>(id.bytes[i]), static_cast<uint8_t>(id.words[i / 4] >> (24 - 8 * (i % 4))))
          << id.name << " byte " << i;
    }
  }
}

}  // namespace
