/*
 * Loads a module and looks up its exports, with one set of definitions for Windows and another for
 * every other platform. A constructor that fails leaves its reason in error_ instead of throwing,
 * so loaded() has to be asked before the module is used. The destructor undoes as much as the
 * constructor got done. factory() serves both branches, because it reaches the module only through
 * symbol().
 */
#include "tests/windows/module_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kvwin {

#if defined(_WIN32)

std::wstring windowsPathOf(const std::string& unixPath) {
  std::wstring out = L"Z:";
  // /a/b becomes Z:\a\b. The step through unsigned char stops sign extension: byte 0xE9 gives
  // 0x00E9, not 0xFFE9.
  for (char c : unixPath) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

ModuleLibrary::ModuleLibrary(const std::string& path) {
  if (path.empty()) {
    error_ = "no module file given (the test registration names it in an environment variable)";
    return;
  }
  HMODULE h = LoadLibraryW(windowsPathOf(path).c_str());
  if (h == nullptr) {
    error_ = "LoadLibraryW failed with error " + std::to_string(GetLastError()) + " for " + path;
    return;
  }
  handle_ = h;
  entered_ = true;  // the loader ran DllMain and it did not refuse
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* ModuleLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* ModuleLibrary::ordinal(unsigned n) const {
  if (handle_ == nullptr) return nullptr;
  // MAKEINTRESOURCEA puts the number where the name pointer goes, and GetProcAddress takes such a
  // small value as an ordinal.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(n)));
}

#else

ModuleLibrary::ModuleLibrary(const std::string& path) {
  if (path.empty()) {
    error_ = "no module file given (the test registration names it in an environment variable)";
    return;
  }
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* e = dlerror();
    error_ = std::string("dlopen failed: ") + (e ? e : "?");
    return;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
  if (entry == nullptr) {
    error_ = "no ModuleEntry in " + path;
    // handle_ stays set while entered_ is false, so the destructor closes the library without
    // calling ModuleExit.
    return;
  }
  entered_ = entry(handle_);
  if (!entered_) error_ = "ModuleEntry refused " + path;
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ == nullptr) return;
  if (entered_) {
    auto exitFn = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
    if (exitFn != nullptr) exitFn();
  }
  dlclose(handle_);
}

void* ModuleLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

#endif

Steinberg_IPluginFactory3* ModuleLibrary::factory() const {
  auto get = reinterpret_cast<Steinberg_IPluginFactory3*(KV_VST3_API*)()>(symbol("GetPluginFactory"));
  return get != nullptr ? get() : nullptr;
}

}  // namespace kvwin
