// The fixture of a test of one built module flavour (the test's parameter):
// the module loaded as a host loads it, and one processor and controller of
// it made before each test and released after it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/windows/module_flavours.h"
#include "tests/windows/module_instance.h"
#include "tests/windows/module_library.h"

namespace kvwin {

class InstanceTest : public ::testing::TestWithParam<ModuleFlavour> {
 protected:
  void SetUp() override {
    module_ = std::make_unique<ModuleLibrary>(GetParam().path);
    ASSERT_TRUE(module_->loaded()) << module_->error();
    factory = module_->factory();
    ASSERT_NE(factory, nullptr);
    plugin = std::make_unique<ModuleInstance>(factory);
    ASSERT_TRUE(plugin->ok());
  }
  void TearDown() override {
    plugin.reset();
    module_.reset();
  }

  Steinberg_IPluginFactory3* factory = nullptr;  // the module's, valid while it is loaded
  std::unique_ptr<ModuleInstance> plugin;

 private:
  std::unique_ptr<ModuleLibrary> module_;
};

}  // namespace kvwin
