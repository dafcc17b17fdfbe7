// The random host sessions of the committed reference (reference.txt), run
// on this build's two modules, a slice of the sessions a test so that ctest
// runs the slices side by side. Both flavours must give the same digest, and
// it must be the one the reference gives for this platform: the common
// digest, made on x86-64 Linux, unless the line names this platform.
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/sessions/host_session.h"
#include "tests/sessions/session_reference.h"
#include "tests/windows/module_library.h"

namespace {

const char kReferenceText[] =
#include "session_reference.inc"
    ;

constexpr int kSlices = 8;

std::string hex(uint64_t v) {
  char text[17];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// How to run one seed alone on this build's module, and on the x86-64 Linux
// one of the test preset, to compare the two traces line by line.
std::string replay(uint64_t seed, const kvsessions::SessionOptions& o, const char* module, const char* bundle) {
  const std::string with = kvsessions::sessionOptionsText(o) == "none" ? "" : " --with " + kvsessions::sessionOptionsText(o);
  std::ostringstream s;
  s << "  replay it alone, one line a step: " << KV_SESSIONS_COMMAND << " --seed " << seed << with << " --trace " << module
    << "\n"
    << "  and compare with the same replay in the test preset's build:\n"
    << "    build/test/tests/sessions/kv_sessions --seed " << seed << with << " --trace build/test/VST3/" << bundle
    << ".vst3/Contents/x86_64-linux/" << bundle << ".so\n";
  return s.str();
}

constexpr const char* kFunctionBundle = "kv_example_synth_sampler";
constexpr const char* kClassBundle = "kv_example_synthpp_sampler";

class Sessions : public ::testing::TestWithParam<int> {};

TEST_P(Sessions, GiveTheReferenceDigests) {
  kvsessions::Reference ref;
  std::string error;
  ASSERT_TRUE(kvsessions::parseReference(kReferenceText, ref, error)) << "reference.txt: " << error;
  const std::vector<kvsessions::ReferenceSession>& reference = ref.sessions;
  ASSERT_FALSE(reference.empty()) << "reference.txt holds no session";
  kvwin::ModuleLibrary function(KV_MODULE_FUNCTION), klass(KV_MODULE_CLASS);
  ASSERT_TRUE(function.loaded()) << function.error();
  ASSERT_TRUE(klass.loaded()) << klass.error();
  ASSERT_NE(function.factory(), nullptr);
  ASSERT_NE(klass.factory(), nullptr);

  const std::string platform = kvsessions::thisPlatform();
  const size_t begin = reference.size() * static_cast<size_t>(GetParam()) / kSlices;
  const size_t end = reference.size() * static_cast<size_t>(GetParam() + 1) / kSlices;
  std::vector<uint64_t> differing;
  std::string first;
  for (size_t i = begin; i < end; ++i) {
    const kvsessions::ReferenceSession& s = reference[i];
    const kvsessions::SessionResult f = kvsessions::runHostSession(function.factory(), s.seed, ref.options);
    const kvsessions::SessionResult c = kvsessions::runHostSession(klass.factory(), s.seed, ref.options);
    ASSERT_EQ(f.failure, "") << "session " << s.seed << ", function flavour";
    ASSERT_EQ(c.failure, "") << "session " << s.seed << ", class flavour";
    EXPECT_EQ(hex(f.digest), hex(c.digest)) << "session " << s.seed << ": the flavours differ on " << platform << "\n"
                                            << replay(s.seed, ref.options, KV_MODULE_FUNCTION, kFunctionBundle)
                                            << replay(s.seed, ref.options, KV_MODULE_CLASS, kClassBundle);
    const uint64_t expected = s.expectedOn(platform);
    if (f.digest == expected) continue;
    differing.push_back(s.seed);
    if (!first.empty()) continue;
    std::ostringstream m;
    m << "session " << s.seed << " differs from the reference on " << platform << ": digest " << hex(f.digest) << ", reference "
      << hex(expected) << (expected == s.digest ? " (the common digest)" : " (this platform's own, a known difference)") << "\n"
      << (f.digest == s.digest ? "  it now gives the common digest: the known difference is settled\n" : "")
      << replay(s.seed, ref.options, KV_MODULE_FUNCTION, kFunctionBundle)
      << "  where the change is meant, write the reference anew from the x86-64 Linux build:\n"
      << "    cmake --build build/test --target sessions_reference\n";
    first = m.str();
  }
  if (!differing.empty()) {
    std::ostringstream all;
    for (uint64_t seed : differing) all << " " << seed;
    ADD_FAILURE() << first << "sessions of this slice that differ:" << all.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, Sessions, ::testing::Range(0, kSlices),
                         [](const ::testing::TestParamInfo<int>& slice) { return "slice" + std::to_string(slice.param); });

}  // namespace
