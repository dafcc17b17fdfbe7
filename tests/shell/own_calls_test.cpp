// The module's own calls stay inside it: this program is linked with a
// library that defines TCharToD another way (foreign_tchartod.cpp), loaded
// before either module, and each module's controller still reads value text
// its own way.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "descriptor/parameters.h"
#include "flavour_cases.h"
#include "loaded_module.h"
#include "abi/vst3.h"

extern "C" void TCharToD(const char16_t* text, double* value);

void PrintTo(const FlavourCase& f, std::ostream* os) { *os << f.label; }

namespace {

class OwnCalls : public ::testing::TestWithParam<FlavourCase> {};

TEST_P(OwnCalls, ValueTextReadsTheModulesWayWhateverTheProcessDefines) {
  // The foreign definition is the one the process's global scope finds.
  double foreign = 0.0;
  TCharToD(u"10", &foreign);
  ASSERT_EQ(foreign, 100.0);
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "TCharToD"), reinterpret_cast<void*>(&TCharToD));

  LoadedModule m(GetParam().modulePath);
  ASSERT_TRUE(m.complete());
  ASSERT_TRUE(m.entry(nullptr));
  Steinberg_IPluginFactory3* f = m.getFactory();
  Steinberg_PClassInfo info;
  ASSERT_EQ(f->lpVtbl->getClassInfo(f, 1, &info), Steinberg_kResultOk);
  void* obj = nullptr;
  ASSERT_EQ(f->lpVtbl->createInstance(f, info.cid, Steinberg_Vst_IEditController_iid, &obj), Steinberg_kResultOk);
  auto* c = static_cast<Steinberg_Vst_IEditController*>(obj);
  Steinberg_FUnknown context = {nullptr};
  ASSERT_EQ(c->lpVtbl->initialize(c, &context), Steinberg_kResultOk);

  // Volume 10 % reads as 0.1, not as the foreign 100 % (1.0).
  std::u16string text = u"10";
  double normalized = -1.0;
  EXPECT_EQ(c->lpVtbl->getParamValueByString(c, paramIdVolume, text.data(), &normalized), Steinberg_kResultOk);
  EXPECT_EQ(normalized, 0.1);

  // The class flavour still exports its own TCharToD, apart from the foreign one.
  void* exported = dlsym(m.handle, "TCharToD");
  if (std::string(GetParam().label) == "class") {
    ASSERT_NE(exported, nullptr);
    EXPECT_NE(exported, reinterpret_cast<void*>(&TCharToD));
  }

  c->lpVtbl->terminate(c);
  c->lpVtbl->release(c);
  m.exit();
}

INSTANTIATE_TEST_SUITE_P(Flavours, OwnCalls, ::testing::ValuesIn(kFlavours),
                         [](const ::testing::TestParamInfo<FlavourCase>& p) { return std::string(p.param.label); });

}  // namespace
