/*
 * Reads the text of the reference into options and sessions, one line at a time, and answers which
 * digest a session should give on a platform. parseReference splits each line into words and hands
 * them to parseSessionOptions, parseDecimal and parseHex, which write their result only when the
 * whole word is valid. A run then looks up its digest with expectedOn, under the name thisPlatform
 * returns.
 */
#include "tests/sessions/session_reference.h"

#include <sstream>

#include "tests/sessions/session_hash.h"

namespace kvsessions {

namespace {

// Takes exactly 16 digits, lower case only, so the shifts below fill the 64 bits and push none
// out.
bool parseHex(const std::string& word, uint64_t& out) {
  if (word.size() != 16) return false;
  uint64_t v = 0;
  for (char c : word) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  out = v;
  return true;
}

bool parseDecimal(const std::string& word, uint64_t& out) {
  // 19 digits reach at most 10^19 - 1, below 2^64, so the sum cannot overflow. A 20-digit seed is
  // refused even where it would fit.
  if (word.empty() || word.size() > 19) return false;
  uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  out = v;
  return true;
}

}  // namespace

uint64_t ReferenceSession::expectedOn(const std::string& platform) const {
  // The first pair that names the platform wins; without one the common digest holds.
  for (const auto& p : platforms)
    if (p.first == platform) return p.second;
  return digest;
}

bool parseSessionOptions(const std::string& list, SessionOptions& options) {
  // Starts from all options off, so a later "with" line replaces an earlier one instead of adding
  // to it.
  SessionOptions o;
  std::istringstream words(list);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (word == "nonfinite") {
      o.nonFinite = true;
    } else if (word == "channels") {
      o.wideChannels = true;
    } else if (word == "nulls") {
      o.nullPointers = true;
    } else if (!word.empty() && word != "none") {
      return false;
    }
  }
  options = o;
  return true;
}

std::string sessionOptionsText(const SessionOptions& o) {
  std::string list;
  if (o.nonFinite) list += ",nonfinite";
  if (o.wideChannels) list += ",channels";
  if (o.nullPointers) list += ",nulls";
  // Each word was added with a comma before it; substr(1) drops the first.
  return list.empty() ? "none" : list.substr(1);
}

bool parseReference(const std::string& text, Reference& reference, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    // Cut before the words are split, so a line that holds only a comment counts as blank.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string seed, digest, extra;
    if (!(words >> seed)) continue;
    if (seed == "with") {
      std::string list;
      words >> list;
      if (!parseSessionOptions(list, reference.options) || (words >> extra)) {
        error = "line " + std::to_string(number) + ": expected with <nonfinite,channels,nulls or none>";
        return false;
      }
      continue;
    }
    ReferenceSession s;
    if (!parseDecimal(seed, s.seed) || !(words >> digest) || !parseHex(digest, s.digest)) {
      error = "line " + std::to_string(number) + ": expected <seed> <16 hex digits>";
      return false;
    }
    while (words >> extra) {
      const size_t eq = extra.find('=');
      uint64_t d = 0;
      // Refuses "=digest", which names no platform; "name=" fails in parseHex for its length.
      if (eq == std::string::npos || eq == 0 || !parseHex(extra.substr(eq + 1), d)) {
        error = "line " + std::to_string(number) + ": expected <platform>=<16 hex digits>, got " + extra;
        return false;
      }
      s.platforms.emplace_back(extra.substr(0, eq), d);
    }
    // Sessions read before a bad line stay in reference when the parse fails.
    reference.sessions.push_back(s);
  }
  return true;
}

const char* thisPlatform() {
#if defined(_WIN32)
  // These names must match those in the reference letter for letter, or expectedOn falls back to
  // the common digest.
  return "windows-x86_64";
#elif defined(__APPLE__) && defined(__aarch64__)
  return "macos-arm64";
#elif defined(__APPLE__)
  return "macos-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

uint64_t combinedDigest(const std::vector<uint64_t>& digests) {
  SessionHash h;
  for (uint64_t d : digests) h.value(d);
  return h.digest();
}

}  // namespace kvsessions
