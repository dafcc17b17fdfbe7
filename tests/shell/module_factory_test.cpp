// Both built modules, loaded as a host loads them: entry and exit counting,
// and everything the factory reports or refuses.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <ostream>
#include <string>

#include "flavour_cases.h"
#include "loaded_module.h"
#include "abi/vst3.h"

// Test names and messages show a flavour by its label.
void PrintTo(const FlavourCase& f, std::ostream* os) { *os << f.label; }

namespace {

// Reads exactly 16 bytes and needs no terminator, because a class or interface id may contain zero
// bytes. The 33 chars hold 32 digits and the final zero.
std::string hexOf(const char* bytes) {
  char text[33];
  // Each call writes two digits and a zero that the next call overwrites; the last zero lands at
  // text[32]. Without the uint8_t cast, a byte such as 0x89 would be sign-extended where char is
  // signed, print as FFFFFF89 and be cut to "FF".
  for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned>(static_cast<uint8_t>(bytes[i])));
  return text;
}

// The field holds `text`, one zero byte, and `fill` in every byte after it.
void expectTextThenFill(const char* field, size_t size, const char* text, uint8_t fill, const char* what) {
  // The text and its zero must both fit, hence strictly less than size. A failed ASSERT here
  // leaves only this helper; the calling test goes on with its next check.
  size_t n = strlen(text);
  ASSERT_LT(n, size) << what;
  EXPECT_EQ(std::string(field, n), text) << what;
  EXPECT_EQ(field[n], '\0') << what;
  for (size_t i = n + 1; i < size; ++i) {
    if (static_cast<uint8_t>(field[i]) != fill) {
      ADD_FAILURE() << what << ": byte " << i << " after the text was overwritten";
      return;
    }
  }
}

// The 64-unit field is the whole array: `text`, then zero units to the end.
void expectWholeWide(const Steinberg_char16* field, const char16_t* text, const char* what) {
  // Counts UTF-16 units, not bytes. Being below 64 guarantees at least one zero unit after the
  // text.
  size_t n = std::char_traits<char16_t>::length(text);
  ASSERT_LT(n, 64u) << what;
  for (size_t i = 0; i < 64; ++i) {
    char16_t expected = i < n ? text[i] : u'\0';
    if (field[i] != expected) {
      ADD_FAILURE() << what << ": unit " << i;
      return;
    }
  }
}

// gtest builds a new fixture for every test, so each one opens its module with dlopen and closes
// it afterwards. The factory pointer comes from that module and must not be used once the fixture
// is gone.
class ModuleTest : public testing::TestWithParam<FlavourCase> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a missing
    // export or a null factory.
    ASSERT_TRUE(module.complete()) << GetParam().modulePath;
    factory = module.getFactory();
    ASSERT_NE(factory, nullptr);
  }

  const Steinberg_IPluginFactory3Vtbl& vtbl() const { return *factory->lpVtbl; }

  // GetParam() already works in a member initializer, because gtest sets the parameter before it
  // constructs the fixture.
  LoadedModule module{GetParam().modulePath};
  Steinberg_IPluginFactory3* factory = nullptr;
};

// The label completes the test name, as in BothFlavours/ModuleTest.ClassInfoOfBothClasses/class,
// so a single flavour can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(BothFlavours, ModuleTest, testing::ValuesIn(kFlavours),
                         [](const testing::TestParamInfo<FlavourCase>& param) { return std::string(param.param.label); });

// The result of exit tells whether entries remain open: the count runs 1, 2, 1, 0, and only the
// exit that leaves 1 returns true.
TEST_P(ModuleTest, EntriesAndExitsAreCounted) {
  EXPECT_TRUE(module.entry(nullptr));
  EXPECT_TRUE(module.entry(nullptr));
  EXPECT_TRUE(module.exit());   // one entry still open
  EXPECT_FALSE(module.exit());  // the last exit
  EXPECT_FALSE(module.exit());  // unmatched: nothing changes
  // The count did not go below zero: one entry is matched by one exit.
  EXPECT_TRUE(module.entry(nullptr));
  EXPECT_FALSE(module.exit());
}

TEST_P(ModuleTest, FactoryIsStaticAndNeedsNoEntry) {
  EXPECT_EQ(module.getFactory(), factory);
  // Both calls answer 1 whatever came before, so the returned number says nothing about how many
  // references a caller holds.
  EXPECT_EQ(vtbl().addRef(factory), 1u);
  EXPECT_EQ(vtbl().release(factory), 1u);
  EXPECT_EQ(vtbl().countClasses(factory), 2);
  ASSERT_TRUE(module.entry(nullptr));
  EXPECT_EQ(module.getFactory(), factory);
  EXPECT_FALSE(module.exit());
  EXPECT_EQ(module.getFactory(), factory);
}

TEST_P(ModuleTest, FactoryInfoWritesOnlyTextAndOneZero) {
  Steinberg_PFactoryInfo info;
  // A fill of 0xFF makes writes past the terminator visible, zero padding included; a record
  // cleared to zero would hide them.
  memset(&info, 0xFF, sizeof info);
  ASSERT_EQ(vtbl().getFactoryInfo(factory, &info), Steinberg_kResultOk);
  expectTextThenFill(info.vendor, sizeof info.vendor, "Morvessa", 0xFF, "vendor");
  expectTextThenFill(info.url, sizeof info.url, "https://morvessa.example", 0xFF, "url");
  expectTextThenFill(info.email, sizeof info.email, "info@morvessa.example", 0xFF, "email");
  EXPECT_EQ(info.flags, 16);
}

TEST_P(ModuleTest, ClassInfoOfBothClasses) {
  const FlavourCase& f = GetParam();
  Steinberg_PClassInfo info;
  memset(&info, 0xFF, sizeof info);
  ASSERT_EQ(vtbl().getClassInfo(factory, 0, &info), Steinberg_kResultOk);
  EXPECT_EQ(hexOf(info.cid), f.processorCidHex);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  expectTextThenFill(info.category, sizeof info.category, "Audio Module Class", 0xFF, "category 0");
  expectTextThenFill(info.name, sizeof info.name, f.processorName, 0xFF, "name 0");

  // Filling again matters because both classes share the same cardinality: a value left over from
  // class 0 would otherwise pass as the answer for class 1.
  memset(&info, 0xFF, sizeof info);
  ASSERT_EQ(vtbl().getClassInfo(factory, 1, &info), Steinberg_kResultOk);
  EXPECT_EQ(hexOf(info.cid), f.controllerCidHex);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  expectTextThenFill(info.category, sizeof info.category, "Component Controller Class", 0xFF, "category 1");
  expectTextThenFill(info.name, sizeof info.name, f.controllerName, 0xFF, "name 1");
}

TEST_P(ModuleTest, ClassInfo2OfBothClasses) {
  const FlavourCase& f = GetParam();
  struct Expected {
    const char* cidHex;
    const char* category;
    const char* name;
    uint32_t classFlags;
    const char* subCategories;
  };
  // The position in the array is the class index passed to the factory: 0 is the processor, 1 the
  // controller.
  const Expected expected[2] = {
      {f.processorCidHex, "Audio Module Class", f.processorName, 1, "Instrument|Synth"},
      {f.controllerCidHex, "Component Controller Class", f.controllerName, 0, ""},
  };
  for (int32_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const Expected& e = expected[index];
    Steinberg_PClassInfo2 info;
    memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(vtbl().getClassInfo2(factory, index, &info), Steinberg_kResultOk);
    EXPECT_EQ(hexOf(info.cid), e.cidHex);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    expectTextThenFill(info.category, sizeof info.category, e.category, 0xFF, "category");
    expectTextThenFill(info.name, sizeof info.name, e.name, 0xFF, "name");
    EXPECT_EQ(info.classFlags, e.classFlags);
    // For the controller the expected text is empty, so byte 0 must be zero and every later byte
    // still 0xFF.
    expectTextThenFill(info.subCategories, sizeof info.subCategories, e.subCategories, 0xFF, "subCategories");
    // The class record leaves its vendor empty, although getFactoryInfo does name one.
    expectTextThenFill(info.vendor, sizeof info.vendor, "", 0xFF, "vendor");
    expectTextThenFill(info.version, sizeof info.version, "1.4.0.1", 0xFF, "version");
    expectTextThenFill(info.sdkVersion, sizeof info.sdkVersion, "VST VST 3.7.13 | Zelko", 0xFF, "sdkVersion");
  }
}

TEST_P(ModuleTest, UnicodeClassInfoOfBothClasses) {
  const FlavourCase& f = GetParam();
  struct Expected {
    const char* cidHex;
    const char* category;
    const char16_t* name;
    uint32_t classFlags;
    const char* subCategories;
  };
  const Expected expected[2] = {
      {f.processorCidHex, "Audio Module Class", f.processorNameW, 1, "Instrument|Synth"},
      {f.controllerCidHex, "Component Controller Class", f.controllerNameW, 0, ""},
  };
  for (int32_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const Expected& e = expected[index];
    Steinberg_PClassInfoW info;
    memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(vtbl().getClassInfoUnicode(factory, index, &info), Steinberg_kResultOk);
    EXPECT_EQ(hexOf(info.cid), e.cidHex);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    expectTextThenFill(info.category, sizeof info.category, e.category, 0xFF, "category");
    // Unlike the narrow fields, the wide name must be zero right up to its last unit, so the 0xFF
    // fill has to be gone completely.
    expectWholeWide(info.name, e.name, "name");
    EXPECT_EQ(info.classFlags, e.classFlags);
    expectTextThenFill(info.subCategories, sizeof info.subCategories, e.subCategories, 0xFF, "subCategories");
    // An empty vendor: one zero unit, the rest as it was.
    EXPECT_EQ(info.vendor[0], 0);
    // Two fill bytes of 0xFF make one 16-bit unit of 0xFFFF.
    for (size_t i = 1; i < 64; ++i) EXPECT_EQ(info.vendor[i], 0xFFFF) << "vendor unit " << i;
    expectWholeWide(info.version, u"1.4.0.1", "version");
    expectWholeWide(info.sdkVersion, u"VST 3.7.13", "sdkVersion");
  }
}

// Any index but 0 and 1 is refused by all three class-info calls, and the
// record keeps every byte.
TEST_P(ModuleTest, OtherClassIndicesAreRefusedUntouched) {
  // 2 is the first index past the end, the negative values catch a check that tests only the upper
  // bound, and the two extremes catch arithmetic done on the index before it is checked.
  const int32_t indices[] = {2, 3, -1, INT32_MIN, INT32_MAX};
  for (int32_t index : indices) {
    SCOPED_TRACE(index);
    // Sized for the largest of the three records; the two smaller ones use only its first bytes.
    unsigned char before[sizeof(Steinberg_PClassInfoW)];
    memset(before, 0xA5, sizeof before);

    Steinberg_PClassInfo info;
    // Copying raw bytes sets any padding as well, so the memcmp after the call can compare the
    // record as a whole.
    memcpy(&info, before, sizeof info);
    EXPECT_EQ(vtbl().getClassInfo(factory, index, &info), Steinberg_kInvalidArgument);
    EXPECT_EQ(memcmp(&info, before, sizeof info), 0);

    Steinberg_PClassInfo2 info2;
    memcpy(&info2, before, sizeof info2);
    EXPECT_EQ(vtbl().getClassInfo2(factory, index, &info2), Steinberg_kInvalidArgument);
    EXPECT_EQ(memcmp(&info2, before, sizeof info2), 0);

    Steinberg_PClassInfoW infoW;
    memcpy(&infoW, before, sizeof infoW);
    EXPECT_EQ(vtbl().getClassInfoUnicode(factory, index, &infoW), Steinberg_kInvalidArgument);
    EXPECT_EQ(memcmp(&infoW, before, sizeof infoW), 0);
  }
}

TEST_P(ModuleTest, QueryInterfaceServesTheFourFactoryIds) {
  const char* ids[] = {Steinberg_FUnknown_iid, Steinberg_IPluginFactory_iid, Steinberg_IPluginFactory2_iid,
                       Steinberg_IPluginFactory3_iid};
  // One object answers for all four ids with the same pointer, since each newer factory interface
  // extends the table of the older one. The references are not released, as the factory is static.
  for (const char* iid : ids) {
    void* obj = nullptr;
    EXPECT_EQ(vtbl().queryInterface(factory, iid, &obj), Steinberg_kResultOk) << hexOf(iid);
    EXPECT_EQ(obj, static_cast<void*>(factory)) << hexOf(iid);
  }
}

TEST_P(ModuleTest, QueryInterfaceRefusesOtherIdsWithNull) {
  Steinberg_TUID allOnes;
  memset(allOnes, 0xFF, sizeof allOnes);
  // IPluginFactory3 with its last byte changed: all 16 bytes count.
  Steinberg_TUID nearFactory3;
  memcpy(nearFactory3, Steinberg_IPluginFactory3_iid, sizeof nearFactory3);
  // Flips only the lowest bit of the last byte, so a comparison that stopped after 15 bytes would
  // wrongly accept this id.
  nearFactory3[15] = static_cast<char>(nearFactory3[15] ^ 1);
  const char* ids[] = {Steinberg_Vst_IComponent_iid, Steinberg_Vst_IEditController_iid, Steinberg_IPluginBase_iid, allOnes,
                       nearFactory3};
  for (const char* iid : ids) {
    int sentinel;
    // Starts out non-null so that a null afterwards proves the call wrote it. Only the address of
    // sentinel is used, never its value.
    void* obj = &sentinel;
    EXPECT_EQ(vtbl().queryInterface(factory, iid, &obj), Steinberg_kNoInterface) << hexOf(iid);
    EXPECT_EQ(obj, nullptr) << hexOf(iid);
  }
}

// The context is neither stored nor called: a context whose table pointer is
// null would crash on any call.
TEST_P(ModuleTest, SetHostContextIsNotImplemented) {
  Steinberg_FUnknown unusable = {nullptr};
  EXPECT_EQ(vtbl().setHostContext(factory, &unusable), Steinberg_kNotImplemented);
  // Null gets the same answer as a real pointer, so the result does not depend on the argument.
  EXPECT_EQ(vtbl().setHostContext(factory, nullptr), Steinberg_kNotImplemented);
}

}  // namespace
