// Which build this kvhost is: the release's version and the commit of its source.
#pragma once

#include <string>

namespace kvhost {

// The release's version (the project's, as in the packages' names).
extern const char kReleaseVersion[];
// The source's commit, 40 hex digits, or "unknown" when the build could not tell.
extern const char kSourceCommit[];
// Whether the source's tracked files differed from that commit when it was built.
extern const bool kSourceChanged;

// What kvhost --version prints: "kvhost <release>", then the source's commit.
std::string versionText();

}  // namespace kvhost
