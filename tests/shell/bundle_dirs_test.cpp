// The cut of a module path into the module directory and the bundle's
// resource directory, called directly, including paths reached through
// symbolic links (resolved with realpath first, as the module entry does).
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vst3/bundle_dirs.h"

namespace {

struct CutResult {
  bool ok;
  std::string bin;
  std::string data;
};

CutResult cut(const char* path) {
  char* buffer = strdup(path);
  char* bin = nullptr;
  char* data = nullptr;
  CutResult r{bundleDirsFromPath(buffer, &bin, &data), "", ""};
  free(buffer);
  if (r.ok) {
    r.bin = bin;
    r.data = data;
  } else {
    EXPECT_EQ(bin, nullptr);
    EXPECT_EQ(data, nullptr);
  }
  free(bin);
  free(data);
  return r;
}

TEST(BundleDirs, PathsAreCutIntoModuleAndResourceDirectories) {
  struct Case {
    const char* path;
    bool ok;
    const char* bin;
    const char* data;
  };
  const Case cases[] = {
      {"/a/b.vst3/Contents/x86_64-linux/m.so", true, "/a/b.vst3/Contents/x86_64-linux", "/a/b.vst3/Contents/Resources"},
      {"/b/m.so", true, "/b", "/Resources"},  // two separators: the least that works
      {"/m.so", false, "", ""},               // directly below the root
      {"m.so", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    CutResult r = cut(c.path);
    EXPECT_EQ(r.ok, c.ok) << c.path;
    EXPECT_EQ(r.bin, c.bin) << c.path;
    EXPECT_EQ(r.data, c.data) << c.path;
  }
}

// A temporary bundle with a real module file, a symbolic link to that file
// elsewhere and a symbolic link to the whole bundle folder.
class LinkedBundle : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kv_bundle_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(pattern.c_str(), resolved), nullptr);
    root = resolved;
    for (const char* dir : {"/real", "/real/b.vst3", "/real/b.vst3/Contents", "/real/b.vst3/Contents/x86_64-linux", "/other"})
      ASSERT_EQ(mkdir((root + dir).c_str(), 0700), 0) << dir;
    FILE* f = fopen((root + kModule).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(symlink((root + kModule).c_str(), (root + "/other/alias.so").c_str()), 0);
    ASSERT_EQ(symlink((root + "/real/b.vst3").c_str(), (root + "/other/linked.vst3").c_str()), 0);
  }
  void TearDown() override {
    unlink((root + "/other/linked.vst3").c_str());
    unlink((root + "/other/alias.so").c_str());
    unlink((root + kModule).c_str());
    for (const char* dir : {"/real/b.vst3/Contents/x86_64-linux", "/real/b.vst3/Contents", "/real/b.vst3", "/real", "/other", ""})
      rmdir((root + dir).c_str());
  }

  static constexpr const char* kModule = "/real/b.vst3/Contents/x86_64-linux/m.so";
  std::string root;
};

TEST_F(LinkedBundle, LinksAreResolvedToTheRealModule) {
  for (const char* link : {"/other/alias.so", "/other/linked.vst3/Contents/x86_64-linux/m.so"}) {
    char* path = realpath((root + link).c_str(), nullptr);
    ASSERT_NE(path, nullptr) << link;
    CutResult r = cut(path);
    free(path);
    EXPECT_TRUE(r.ok) << link;
    EXPECT_EQ(r.bin, root + "/real/b.vst3/Contents/x86_64-linux") << link;
    EXPECT_EQ(r.data, root + "/real/b.vst3/Contents/Resources") << link;
  }
}

TEST(BundleDirs, FormattedStringHasExactlyTheNeededSize) {
  char* s = x_asprintf("%s/Resources", "/a/b.vst3/Contents");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "/a/b.vst3/Contents/Resources");
  free(s);
}

}  // namespace
