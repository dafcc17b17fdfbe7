/*
 * Loads a state file whole into memory, up to a size limit, and writes one through a
 * ReplacingFile. Only a missing file is an ordinary result; other failures throw.
 */
#include "tools/kvhost/state_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/replacing_file.h"

namespace kvhost {

bool readStateFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const size_t kMaxStateBytes = 1 << 20;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw HostError("cannot read the state file " + path + ": " + strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) throw HostError("cannot read the state file " + path + ": it is a folder");
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) throw HostError("cannot read the state file " + path + ": " + strerror(errno));
  bytes.clear();
  uint8_t chunk[4096];
  size_t n;
  // Reading stops once the limit is passed, so a huge file or an endless device costs at most one
  // chunk over 1 MiB.
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kMaxStateBytes)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  fclose(f);
  if (failed) throw HostError("cannot read the state file " + path + ": " + strerror(err));
  if (bytes.size() > kMaxStateBytes) throw HostError("the state file " + path + " is far too large to be a state");
  return true;
}

void writeStateFile(ReplacingFile& file, const std::vector<uint8_t>& bytes) {
  file.write(bytes.data(), bytes.size());
  file.finish();
}

}  // namespace kvhost
