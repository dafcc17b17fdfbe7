// The two modules under test, one per flavour, for tests that run on each as
// a value-parameterised GoogleTest. The test program is told at run time
// which module files to load: the environment variables KV_MODULE_FUNCTION
// and KV_MODULE_CLASS hold their paths (the test registration sets them), so
// one Windows test program checks the modules of either Windows build
// (MinGW-w64 or MSVC).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace kvwin {

// The value of an environment variable that names a file the tests use (a
// path on the build machine); empty when it is not set, so that loading the
// file fails and says so.
inline const char* testFilePath(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr ? value : "";
}

struct ModuleFlavour {
  const char* name;  // "function" or "class", the test name's suffix
  const char* path;  // the module file
};

inline const ModuleFlavour kModuleFlavours[] = {
    {"function", testFilePath("KV_MODULE_FUNCTION")},
    {"class", testFilePath("KV_MODULE_CLASS")},
};

// Names each instance of a test after its flavour.
inline std::string moduleFlavourName(const ::testing::TestParamInfo<ModuleFlavour>& info) { return info.param.name; }

}  // namespace kvwin
