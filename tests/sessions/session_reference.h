// The reference digests of the host sessions, one line a session:
//
//   <seed> <digest> [<platform>=<digest> ...]
//
// seed in decimal, digests in 16 hexadecimal digits; '#' starts a comment.
// A line "with <list>" (SessionOptions: nonfinite, channels, nulls, or
// none) tells which inputs beyond a well-behaved host's the sessions send.
// The digest is what both flavours give on x86-64 Linux, where the reference
// is made; a platform=digest pair records what one platform gives instead,
// a difference known and not yet settled. Writing the reference anew (the
// sessions_reference target) writes no such pair: every platform then has to
// give the one digest.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/sessions/session_values.h"

namespace kvsessions {

struct ReferenceSession {
  uint64_t seed = 0;
  uint64_t digest = 0;
  std::vector<std::pair<std::string, uint64_t>> platforms;  // known differences: platform, its digest

  // The digest expected on platform.
  uint64_t expectedOn(const std::string& platform) const;
};

struct Reference {
  SessionOptions options;
  std::vector<ReferenceSession> sessions;
};

// Parses the text; false (with the line and what is wrong in error) at the
// first line that is neither a comment, nor the options, nor a session.
bool parseReference(const std::string& text, Reference& reference, std::string& error);

// Reads a comma-separated list of nonfinite, channels and nulls ("none" or
// empty: none of them); false for any other word.
bool parseSessionOptions(const std::string& list, SessionOptions& options);
// The list that parseSessionOptions reads back into options.
std::string sessionOptionsText(const SessionOptions& options);

// The name of the platform this program was built for, as the reference
// writes it: linux-x86_64, linux-aarch64, windows-x86_64, macos-x86_64,
// macos-arm64.
const char* thisPlatform();

// 64-bit FNV-1a over the digests in order: one figure for a whole run.
uint64_t combinedDigest(const std::vector<uint64_t>& digests);

}  // namespace kvsessions
