// Loads every module named on the command line into this one process, as a
// host holds the plug-ins of a project, and only then reads each one's
// factory: one line per module, in the order given,
//   <vendor> TAB <class 0's ID, 32 hex digits in this platform's order> TAB <class 0's name>
// A module that does not load, or whose factory does not answer, makes the
// exit status 1. The modules are unloaded in the reverse order at the end.
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "abi/vst3.h"
#include "tests/windows/module_library.h"

namespace {

std::string hexOf(const Steinberg_TUID id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    const unsigned char b = static_cast<unsigned char>(id[i]);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// The text of a fixed-size field up to its zero (or its end).
std::string fieldText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(field, n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s MODULE...\n", argv[0]);
    return 2;
  }
  std::vector<std::unique_ptr<kvwin::ModuleLibrary>> modules;
  for (int i = 1; i < argc; ++i) {
    modules.push_back(std::make_unique<kvwin::ModuleLibrary>(argv[i]));
    if (!modules.back()->loaded()) {
      fprintf(stderr, "%s: %s\n", argv[i], modules.back()->error().c_str());
      return 1;
    }
  }
  int status = 0;
  for (size_t i = 0; i < modules.size(); ++i) {
    Steinberg_IPluginFactory3* factory = modules[i]->factory();
    Steinberg_PFactoryInfo factoryInfo;
    Steinberg_PClassInfo classInfo;
    if (factory == nullptr || factory->lpVtbl->getFactoryInfo(factory, &factoryInfo) != Steinberg_kResultOk ||
        factory->lpVtbl->getClassInfo(factory, 0, &classInfo) != Steinberg_kResultOk) {
      fprintf(stderr, "%s: its factory does not answer\n", argv[i + 1]);
      status = 1;
      continue;
    }
    printf("%s\t%s\t%s\n", fieldText(factoryInfo.vendor, sizeof factoryInfo.vendor).c_str(), hexOf(classInfo.cid).c_str(),
           fieldText(classInfo.name, sizeof classInfo.name).c_str());
  }
  while (!modules.empty()) modules.pop_back();
  return status;
}
