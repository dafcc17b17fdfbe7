// Instance creation when the allocator fails: kOutOfMemory and null in the
// out-pointer. The plug-in's translation unit is compiled into
// this test with its malloc calls routed through a switch; every system header
// it uses is included first, so only the plug-in's own calls are renamed.
#include <dlfcn.h>
#include <math.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <new>

#include <gtest/gtest.h>

namespace {
bool allocationsFail = false;
int allocationCalls = 0;
void* switchableMalloc(size_t size) {
  ++allocationCalls;
  return allocationsFail ? nullptr : malloc(size);
}
}  // namespace

#define malloc switchableMalloc
#include "vst3/plugin.cpp"
#undef malloc

namespace {

TEST(InstanceCreationOutOfMemory, BothClassesReportItAndClearTheOutPointer) {
  Steinberg_IPluginFactory3* factory = GetPluginFactory();
  const struct {
    const Steinberg_TUID* cid;
    const Steinberg_TUID* iid;
  } cases[] = {
      {&dataPluginCID, &Steinberg_Vst_IComponent_iid},
      {&dataPluginCID, &Steinberg_FUnknown_iid},
      {&dataControllerCID, &Steinberg_Vst_IEditController_iid},
      {&dataControllerCID, &Steinberg_IPluginBase_iid},
  };
  for (const auto& c : cases) {
    void* obj = reinterpret_cast<void*>(0x5A5A);  // the host's garbage
    allocationsFail = true;
    allocationCalls = 0;
    EXPECT_EQ(factory->lpVtbl->createInstance(factory, *c.cid, *c.iid, &obj), Steinberg_kOutOfMemory);
    EXPECT_EQ(allocationCalls, 1);  // the failure came from the record's allocation
    EXPECT_EQ(obj, nullptr);

    allocationsFail = false;  // and the same call succeeds once memory is back
    ASSERT_EQ(factory->lpVtbl->createInstance(factory, *c.cid, *c.iid, &obj), Steinberg_kResultOk);
    Steinberg_FUnknown* object = static_cast<Steinberg_FUnknown*>(obj);
    EXPECT_EQ(object->lpVtbl->release(object), 0u);
  }
}

}  // namespace
