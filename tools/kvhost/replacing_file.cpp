#include "tools/kvhost/replacing_file.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tools/kvhost/host_error.h"

namespace kvhost {

ReplacingFile::ReplacingFile(const std::string& path, const std::string& what) : path_(path), what_(what) {
  // ".NAME.XXXXXX" in the same folder: a rename within one file system is
  // what makes the replacement whole.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<char> pattern(folder.begin(), folder.end());
  const std::string tail = "." + name + ".XXXXXX";
  pattern.insert(pattern.end(), tail.begin(), tail.end());
  pattern.push_back(0);
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0) fail(strerror(errno));
  temporary_ = pattern.data();
  // The permissions a newly created file gets (mkstemp makes it private).
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void ReplacingFile::write(const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(strerror(n < 0 ? errno : EIO));
    at += n;
    size -= static_cast<size_t>(n);
  }
}

void ReplacingFile::commit() {
  if (fsync(fd_) != 0 && errno != EINVAL) fail(strerror(errno));  // EINVAL: a file system with nothing to sync
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) fail(strerror(errno));
  if (rename(temporary_.c_str(), path_.c_str()) != 0) fail(strerror(errno));
  temporary_.clear();
}

void ReplacingFile::fail(const std::string& why) const { throw HostError("cannot write " + what_ + ": " + why); }

}  // namespace kvhost
