// The declarations compiled into two translation units agree: one address per
// ID constant (no per-unit copies) and the same layouts.
#include <gtest/gtest.h>

#include "abi_second_unit.h"
#include "abi/vst3.h"

namespace {

TEST(AbiOdr, IdConstantsHaveOneDefinition) {
  EXPECT_EQ(static_cast<const void*>(secondUnitFactory3Iid()), static_cast<const void*>(Steinberg_IPluginFactory3_iid));
  EXPECT_EQ(static_cast<const void*>(secondUnitComponentIid()), static_cast<const void*>(Steinberg_Vst_IComponent_iid));
}

TEST(AbiOdr, LayoutsAgree) {
  EXPECT_EQ(secondUnitEventSize(), sizeof(Steinberg_Vst_Event));
  EXPECT_EQ(secondUnitFactoryVtblSize(), sizeof(Steinberg_IPluginFactory3Vtbl));
}

}  // namespace
