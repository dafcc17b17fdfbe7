// Creating the two classes through the factory of a plug-in built in process
// (linked once per flavour): what is accepted, what is refused and how.
#include <gtest/gtest.h>
#include <string.h>

#include "descriptor/identity.h"
#include "abi/vst3.h"

// C linkage keeps the name unmangled, so this declaration binds to the factory of whichever
// flavour is linked into the test.
extern "C" Steinberg_IPluginFactory3* KV_VST3_API GetPluginFactory(void);

namespace {

// The class IDs of the flavour this test is not linked with.
#if KV_FLAVOUR_CLASS
constexpr Steinberg_TUID otherPluginCID = KV_UID(0x7F898224, 0x1131453C, 0xBB649F1E, 0x09E17AD3);
constexpr Steinberg_TUID otherControllerCID = KV_UID(0x5DD7BEF0, 0x661A4F75, 0x83B42605, 0x86A5D400);
#else
// Both branches define the same two names, so the refusal table below needs no conditional code.
constexpr Steinberg_TUID otherPluginCID = KV_UID(0x00DE68A0, 0x424C4B3B, 0x9A260CD6, 0xE2D01F5C);
constexpr Steinberg_TUID otherControllerCID = KV_UID(0x659DBFA4, 0xFEDB43FB, 0x8FCB1B52, 0x168DD0B2);
#endif
constexpr Steinberg_TUID zeroCID = {};

// Every interface starts with FUnknown's three slots.
const Steinberg_FUnknownVtbl* unknownOf(void* object) { return *static_cast<const Steinberg_FUnknownVtbl* const*>(object); }

// The fixture keeps no record of the objects it creates, so a test must release each one it gets.
class InstanceCreation : public ::testing::Test {
 protected:
  // The ID parameters are arrays in name only: they decay to pointers, so the IDs are passed by
  // address. The factory goes in explicitly because a C function table has no implicit this.
  Steinberg_tresult create(const Steinberg_TUID cid, const Steinberg_TUID iid, void** obj) {
    return factory->lpVtbl->createInstance(factory, cid, iid, obj);
  }
  Steinberg_IPluginFactory3* factory = GetPluginFactory();
};

// Every refusal stores null, whatever the host had put in the out-pointer:
// a known class asked for an interface it is not created as, and a class
// this module does not make.
TEST_F(InstanceCreation, RefusalsClearTheOutPointer) {
  void* const garbage = reinterpret_cast<void*>(0x5A5A);
  const struct {
    const char* what;
    const Steinberg_TUID* cid;
    const Steinberg_TUID* iid;
  } cases[] = {
      {"processor as IAudioProcessor", &dataPluginCID, &Steinberg_Vst_IAudioProcessor_iid},
      {"processor as IProcessContextRequirements", &dataPluginCID, &Steinberg_Vst_IProcessContextRequirements_iid},
      {"processor as IEditController", &dataPluginCID, &Steinberg_Vst_IEditController_iid},
      {"controller as IComponent", &dataControllerCID, &Steinberg_Vst_IComponent_iid},
      {"controller as IMidiMapping", &dataControllerCID, &Steinberg_Vst_IMidiMapping_iid},
      {"controller as IPluginFactory", &dataControllerCID, &Steinberg_IPluginFactory_iid},
      {"all-zero class ID", &zeroCID, &Steinberg_FUnknown_iid},
      {"other flavour's processor", &otherPluginCID, &Steinberg_Vst_IComponent_iid},
      {"other flavour's controller", &otherControllerCID, &Steinberg_Vst_IEditController_iid},
      {"interface ID as class ID", &Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IComponent_iid},
  };
  for (const auto& c : cases) {
    void* obj = garbage;
    EXPECT_EQ(create(*c.cid, *c.iid, &obj), Steinberg_kNoInterface) << c.what;
    EXPECT_EQ(obj, nullptr) << c.what;
  }
}

TEST_F(InstanceCreation, AcceptedInterfacesAllGiveTheRecordAddress) {
  const struct {
    const Steinberg_TUID* cid;
    const Steinberg_TUID* iid;
    const Steinberg_TUID* main;  // the interface the record's address serves
  } cases[] = {
      {&dataPluginCID, &Steinberg_FUnknown_iid, &Steinberg_Vst_IComponent_iid},
      {&dataPluginCID, &Steinberg_IPluginBase_iid, &Steinberg_Vst_IComponent_iid},
      {&dataPluginCID, &Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IComponent_iid},
      {&dataControllerCID, &Steinberg_FUnknown_iid, &Steinberg_Vst_IEditController_iid},
      {&dataControllerCID, &Steinberg_IPluginBase_iid, &Steinberg_Vst_IEditController_iid},
      {&dataControllerCID, &Steinberg_Vst_IEditController_iid, &Steinberg_Vst_IEditController_iid},
  };
  for (const auto& c : cases) {
    void* obj = nullptr;
    ASSERT_EQ(create(*c.cid, *c.iid, &obj), Steinberg_kResultOk);
    // This must be an assertion that stops the test, since the next step reads the function table
    // through the pointer.
    ASSERT_NE(obj, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknownOf(obj)->queryInterface(obj, *c.main, &main), Steinberg_kResultOk);
    EXPECT_EQ(main, obj);  // whichever ID was asked for, the pointer is the record's address
    // Creation gives one reference and the successful query adds another, so the count goes 2, 1,
    // 0 over these two releases. Both go through the same address.
    EXPECT_EQ(unknownOf(main)->release(main), 1u);
    EXPECT_EQ(unknownOf(obj)->release(obj), 0u);
  }
}

TEST_F(InstanceCreation, EachCallMakesAnIndependentObjectWithOneReference) {
  for (const Steinberg_TUID* cid : {&dataPluginCID, &dataControllerCID}) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(create(*cid, Steinberg_FUnknown_iid, &first), Steinberg_kResultOk);
    ASSERT_EQ(create(*cid, Steinberg_FUnknown_iid, &second), Steinberg_kResultOk);
    // Both objects are still alive here. Had the first been released earlier, the allocator could
    // hand out its address again and the comparison would prove nothing.
    EXPECT_NE(first, second);
    // A count shared between the two objects would already stand at 2 and give 3 here.
    EXPECT_EQ(unknownOf(first)->addRef(first), 2u);  // one reference each at creation
    EXPECT_EQ(unknownOf(second)->addRef(second), 2u);
    EXPECT_EQ(unknownOf(first)->release(first), 1u);
    EXPECT_EQ(unknownOf(first)->release(first), 0u);  // the second lives on
    EXPECT_EQ(unknownOf(second)->release(second), 1u);
    EXPECT_EQ(unknownOf(second)->release(second), 0u);
  }
}

}  // namespace
