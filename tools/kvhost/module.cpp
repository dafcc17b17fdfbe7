#include "tools/kvhost/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <vector>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// A path that cannot be examined counts as no folder; stat follows symbolic links, so a linked
// bundle is accepted.
bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The platform folder inside Contents: the machine name, as uname -m gives it,
// followed by "-linux".
std::string platformFolder() {
  struct utsname u;
  if (uname(&u) != 0) return "x86_64-linux";
  return std::string(u.machine) + "-linux";
}

// Asks the factory for one of its interfaces; the reference the answer adds
// is given back at once (the factory pointer itself is kept).
bool answers(Steinberg_IPluginFactory3* f, const Steinberg_TUID iid) {
  // A result of success with a null object still counts as not offered.
  void* obj = nullptr;
  if (f->lpVtbl->queryInterface(f, iid, &obj) != Steinberg_kResultOk || obj == nullptr) return false;
  static_cast<Steinberg_FUnknown*>(obj)->lpVtbl->release(obj);
  return true;
}

// The bundle beside path whose name is closest to path's, with path's
// folder in front; "" when none is close.
std::string nearestBundle(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> bundles;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".vst3") == 0 && isDirectory(folder + n)) bundles.push_back(n);
    }
    closedir(d);
  }
  std::sort(bundles.begin(), bundles.end());
  const std::string near = closest(name, bundles);
  return near.empty() ? "" : (slash == std::string::npos ? "" : folder) + near;
}

}  // namespace

Module::Module(const std::string& bundlePath) : bundle_(bundlePath) {
  while (bundle_.size() > 1 && bundle_.back() == '/') bundle_.pop_back();
  if (!isDirectory(bundle_)) {
    // The two slips a user makes: the name without .vst3, and the module
    // inside the bundle instead of the bundle.
    std::string hint;
    const size_t contents = bundle_.rfind(".vst3/Contents/");
    if (isDirectory(bundle_ + ".vst3"))
      hint = " (did you mean " + bundle_ + ".vst3?)";
    else if (contents != std::string::npos && isFile(bundle_))
      hint = " (it is the bundle's module; did you mean " + bundle_.substr(0, contents + 5) + "?)";
    else if (const std::string near = nearestBundle(bundle_); !near.empty())
      hint = " (did you mean " + near + "?)";
    throw HostError("bundle not found: " + bundle_ + " is not a folder" + hint);
  }

  const size_t slash = bundle_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? bundle_ : bundle_.substr(slash + 1);
  const std::string suffix = ".vst3";
  if (folder.size() <= suffix.size() || folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0)
    throw HostError("not a VST 3 bundle: " + bundle_ + " (the folder name must end in .vst3)");
  name_ = folder.substr(0, folder.size() - suffix.size());

  binary_ = bundle_ + "/Contents/" + platformFolder() + "/" + name_ + ".so";
  if (!isFile(binary_)) throw HostError("the bundle has no module for this platform: " + binary_ + " is missing");

  handle_ = dlopen(binary_.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw HostError("the module failed to load: dlopen: " + std::string(why ? why : "unknown error"));
  }

  try {
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    exit_ = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
    auto getFactory = reinterpret_cast<Steinberg_FUnknown* (*)()>(dlsym(handle_, "GetPluginFactory"));
    if (entry == nullptr) throw HostError("the module does not export ModuleEntry: " + binary_);
    if (exit_ == nullptr) throw HostError("the module does not export ModuleExit: " + binary_);
    if (getFactory == nullptr) throw HostError("the module does not export GetPluginFactory: " + binary_);

    if (!entry(handle_)) throw HostError("ModuleEntry returned false: " + binary_);
    entered_ = true;

    factory_ = reinterpret_cast<Steinberg_IPluginFactory3*>(getFactory());
    if (factory_ == nullptr) throw HostError("GetPluginFactory returned null: " + binary_);
    factory2_ = answers(factory_, Steinberg_IPluginFactory2_iid);
    factory3_ = factory2_ && answers(factory_, Steinberg_IPluginFactory3_iid);
  } catch (...) {
    unload();
    throw;
  }
}

Module::~Module() { unload(); }

void Module::unload() {
  // The factory's code lives in the library: it is released before ModuleExit, and dlclose comes
  // last.
  if (factory_ != nullptr) factory_->lpVtbl->release(factory_);
  factory_ = nullptr;
  // The last exit reports false by this module's convention; nothing to do
  // about it either way.
  if (entered_ && exit_ != nullptr) exit_();
  entered_ = false;
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace kvhost
