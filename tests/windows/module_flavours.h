// The two built modules, one per flavour, for tests that run on each as a
// value-parameterised GoogleTest (KV_MODULE_FUNCTION and KV_MODULE_CLASS are
// the module files' paths, given by the build).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kvwin {

struct ModuleFlavour {
  const char* name;  // "function" or "class", the test name's suffix
  const char* path;  // the module file
};

inline const ModuleFlavour kModuleFlavours[] = {
    {"function", KV_MODULE_FUNCTION},
    {"class", KV_MODULE_CLASS},
};

// Names each instance of a test after its flavour.
inline std::string moduleFlavourName(const ::testing::TestParamInfo<ModuleFlavour>& info) { return info.param.name; }

}  // namespace kvwin
