// The scripted performance through each built module, loaded as a host loads
// it, against the digests pinned in performance_reference.h. The Linux build
// and the Windows build (under Wine) run this same test against the same
// digests, and both flavours must meet them: together that pins the two
// platforms and the two flavours to the same output bits and Level values.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>

#include <string>

#include "tests/windows/module_flavours.h"
#include "tests/windows/module_library.h"
#include "tests/windows/performance.h"
#include "tests/windows/performance_reference.h"

namespace {

// The digests as the reference header spells them, for pasting after an
// intended change of the script or the sound.
std::string asReference(const kvwin::PerformanceDigest& d) {
  std::string s = "inline constexpr uint64_t kReferenceSections[] = {\n";
  char line[64];
  for (uint64_t h : d.sections) {
    snprintf(line, sizeof line, "    0x%016" PRIX64 "ull,\n", h);
    s += line;
  }
  snprintf(line, sizeof line, "};\n// samples %" PRIu64 " (%" PRIu64 " audible), Level points %" PRIu64 "\n", d.samples,
           d.audible, d.levelPoints);
  return s + line;
}

class Performance : public ::testing::TestWithParam<kvwin::ModuleFlavour> {};

TEST_P(Performance, MatchesThePinnedDigests) {
  kvwin::ModuleLibrary module(GetParam().path);
  ASSERT_TRUE(module.loaded()) << module.error();
  Steinberg_IPluginFactory3* factory = module.factory();
  ASSERT_NE(factory, nullptr);

  const kvwin::PerformanceDigest d = kvwin::playPerformance(factory);
  ASSERT_EQ(d.failure, "") << "a host call was refused";
  ASSERT_EQ(d.sections.size(), kvwin::kPerformanceSectionCount);
  const size_t referenced = sizeof kReferenceSections / sizeof kReferenceSections[0];
  EXPECT_EQ(referenced, kvwin::kPerformanceSectionCount) << "the reference does not fit the script";

  // The script must make sound for its digests to pin anything.
  EXPECT_GT(d.audible, d.samples / 2);
  EXPECT_EQ(d.samples, kReferenceSamples);
  EXPECT_EQ(d.levelPoints, kReferenceLevelPoints);
  for (size_t i = 0; i < d.sections.size() && i < referenced; ++i)
    EXPECT_EQ(d.sections[i], kReferenceSections[i]) << "section \"" << kvwin::kPerformanceSections[i] << "\" differs";
  if (HasFailure()) {
    ADD_FAILURE() << "digests of this build:\n"
                  << asReference(d)
                  << "The performance sounds different. If that is meant, run tools/update-golden on x86-64 Linux: it "
                     "writes these digests into tests/windows/performance_reference.h and the engine's golden hash, and "
                     "shows old and new; then the windows and linux-arm64 presets must meet them unchanged.";
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, Performance, ::testing::ValuesIn(kvwin::kModuleFlavours), kvwin::moduleFlavourName);

}  // namespace
