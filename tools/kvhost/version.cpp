/*
 * Fixes the build's version macros as linkable constants and joins them into the version text.
 */
#include "tools/kvhost/version.h"

#include "source_commit.h"  // generated at every build: KV_SOURCE_COMMIT, KV_SOURCE_CHANGED

namespace kvhost {

const char kReleaseVersion[] = KV_PROJECT_VERSION;
const char kSourceCommit[] = KV_SOURCE_COMMIT;
const bool kSourceChanged = KV_SOURCE_CHANGED != 0;

std::string versionText() {
  // Starting from a std::string makes each + concatenate; two char arrays cannot be added.
  return std::string("kvhost ") + kReleaseVersion + "\nsource commit " + kSourceCommit +
         (kSourceChanged ? " with local changes" : "") + "\n";
}

}  // namespace kvhost
