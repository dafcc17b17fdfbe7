// The Windows module entry (DllMain) in a probe module built from the same
// entry code as the plug-ins, loaded with LoadLibraryW from a bundle layout:
// counting of process attach and detach, the two directories with
// backslashes, and a module path longer than MAX_PATH read in full.
#include <gtest/gtest.h>
#include <stdint.h>
#include <windows.h>

#include <string>

#include "tests/windows/module_flavours.h"
#include "tests/windows/module_library.h"

namespace {

typedef BOOL(WINAPI* DllMainFn)(HINSTANCE, DWORD, LPVOID);
typedef void (*ProbeFn)(int32_t*, const char**, const char**);

struct EntryState {
  int32_t refs;
  const char* bindir;
  const char* datadir;
};

// The narrow Windows form of a build-machine path.
std::string windowsNarrowPathOf(const std::string& unixPath) {
  std::string out = "Z:";
  for (char c : unixPath) out.push_back(c == '/' ? '\\' : c);
  return out;
}

class Probe {
 public:
  explicit Probe(const std::string& modulePath) : module(modulePath) {
    dllMain = reinterpret_cast<DllMainFn>(module.ordinal(1));
    probe = reinterpret_cast<ProbeFn>(module.ordinal(2));
  }
  EntryState state() const {
    EntryState s = {-1, nullptr, nullptr};
    probe(&s.refs, &s.bindir, &s.datadir);
    return s;
  }
  kvwin::ModuleLibrary module;
  DllMainFn dllMain = nullptr;
  ProbeFn probe = nullptr;
};

// The probe bundle at an ordinary path, and its copy at a deep one.
std::string probeBundle() { return kvwin::testFilePath("KV_PROBE_BUNDLE"); }
std::string deepProbeBundle() { return kvwin::testFilePath("KV_PROBE_DEEP_BUNDLE"); }
// The module file in a bundle; empty (the load says what is missing) when the
// bundle is not given.
std::string probeModule(const std::string& bundle, const char* file) {
  return bundle.empty() ? std::string() : bundle + "/Contents/x86_64-win/" + file;
}

DWORD WINAPI idleThread(LPVOID) { return 0; }

TEST(ModuleEntry, LoaderAttachFindsBothDirectoriesWithBackslashes) {
  Probe p(probeModule(probeBundle(), "kv_entry_probe.vst3"));
  ASSERT_TRUE(p.module.loaded()) << p.module.error();
  ASSERT_NE(p.probe, nullptr);
  const EntryState s = p.state();
  EXPECT_EQ(s.refs, 1);
  ASSERT_NE(s.bindir, nullptr);
  ASSERT_NE(s.datadir, nullptr);
  const std::string bundle = windowsNarrowPathOf(probeBundle());
  EXPECT_EQ(std::string(s.bindir), bundle + "\\Contents\\x86_64-win");
  EXPECT_EQ(std::string(s.datadir), bundle + "\\Contents\\Resources");
}

TEST(ModuleEntry, CountsProcessAttachAndDetachAndIgnoresThreadNotifications) {
  Probe p(probeModule(probeBundle(), "kv_entry_probe.vst3"));
  ASSERT_TRUE(p.module.loaded()) << p.module.error();
  ASSERT_NE(p.dllMain, nullptr);
  ASSERT_EQ(p.module.ordinal(1), p.module.symbol("DllMain"));
  const EntryState first = p.state();
  ASSERT_EQ(first.refs, 1);

  // A further attach only counts: the same strings stay.
  EXPECT_TRUE(p.dllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  EntryState s = p.state();
  EXPECT_EQ(s.refs, 2);
  EXPECT_EQ(s.bindir, first.bindir);
  EXPECT_EQ(s.datadir, first.datadir);

  // Thread notifications, called directly and sent by the loader for a real
  // thread, change nothing.
  EXPECT_TRUE(p.dllMain(nullptr, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(p.dllMain(nullptr, DLL_THREAD_DETACH, nullptr));
  HANDLE thread = CreateThread(nullptr, 0, idleThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(p.state().refs, 2);

  // The first detach keeps the strings, the last releases them.
  EXPECT_TRUE(p.dllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  s = p.state();
  EXPECT_EQ(s.refs, 1);
  EXPECT_EQ(s.bindir, first.bindir);
  EXPECT_TRUE(p.dllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  s = p.state();
  EXPECT_EQ(s.refs, 0);
  EXPECT_EQ(s.bindir, nullptr);
  EXPECT_EQ(s.datadir, nullptr);

  // A detach without an attach leaves the count at 0, so the next attach
  // resolves the directories again.
  EXPECT_TRUE(p.dllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(p.state().refs, 0);
  EXPECT_TRUE(p.dllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  s = p.state();
  EXPECT_EQ(s.refs, 1);
  ASSERT_NE(s.bindir, nullptr);
  EXPECT_EQ(std::string(s.bindir), windowsNarrowPathOf(probeBundle()) + "\\Contents\\x86_64-win");
  // FreeLibrary sends the detach that balances the loader's attach.
}

TEST(ModuleEntry, ReadsAModulePathLongerThanMaxPathCompletely) {
  const std::string bundle = windowsNarrowPathOf(deepProbeBundle());
  const std::string file = bundle + "\\Contents\\x86_64-win\\kv_entry_probe_deep.vst3";
  ASSERT_GT(file.size(), 259u) << "the deep copy must lie beyond MAX_PATH for this test to mean anything";
  ASSERT_GT(file.size(), 520u) << "the buffer must be doubled more than once";
  Probe p(probeModule(deepProbeBundle(), "kv_entry_probe_deep.vst3"));
  ASSERT_TRUE(p.module.loaded()) << p.module.error();
  const EntryState s = p.state();
  EXPECT_EQ(s.refs, 1);
  ASSERT_NE(s.bindir, nullptr);
  ASSERT_NE(s.datadir, nullptr);
  EXPECT_EQ(std::string(s.bindir), bundle + "\\Contents\\x86_64-win");
  EXPECT_EQ(std::string(s.datadir), bundle + "\\Contents\\Resources");
}

}  // namespace
