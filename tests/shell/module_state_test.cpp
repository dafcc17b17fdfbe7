// The module entry's process-wide state, seen from inside: this program
// compiles the entry points itself, so the module it finds is this program
// and refs, bindir and datadir are visible.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "vst3/module_entry.h"

namespace {

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(ModuleState, FirstEntryKeepsTheDirectoriesUntilTheLastExit) {
  char exe[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
  const std::string expectedBin = parentOf(exe);
  const std::string expectedData = parentOf(expectedBin) + "/Resources";

  ASSERT_EQ(refs, 0);
  ASSERT_EQ(bindir, nullptr);
  ASSERT_TRUE(ModuleEntry(nullptr));
  EXPECT_EQ(refs, 1);
  ASSERT_NE(bindir, nullptr);
  ASSERT_NE(datadir, nullptr);
  EXPECT_EQ(std::string(bindir), expectedBin);
  EXPECT_EQ(std::string(datadir), expectedData);
  const char* firstBin = bindir;
  const char* firstData = datadir;

  // A second entry only counts.
  ASSERT_TRUE(ModuleEntry(nullptr));
  EXPECT_EQ(refs, 2);
  EXPECT_EQ(bindir, firstBin);
  EXPECT_EQ(datadir, firstData);

  // The first exit keeps the strings, the second releases them.
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(refs, 1);
  EXPECT_EQ(bindir, firstBin);
  EXPECT_EQ(std::string(datadir), expectedData);
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(refs, 0);
  EXPECT_EQ(bindir, nullptr);
  EXPECT_EQ(datadir, nullptr);

  // An exit without an entry changes nothing.
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(refs, 0);

  // Entering again starts from the beginning.
  ASSERT_TRUE(ModuleEntry(nullptr));
  EXPECT_EQ(std::string(bindir), expectedBin);
  EXPECT_FALSE(ModuleExit());
  EXPECT_EQ(bindir, nullptr);
}

}  // namespace
