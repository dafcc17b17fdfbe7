#include "tools/kvhost/replacing_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/temporary_files.h"

namespace kvhost {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file in pattern (ending in XXXXXX), its name written back.
int makeTemporary(std::string& pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) pattern = name.data();
  return fd;
}

// rename, or with exchange both names swapped (Linux 3.15 on; where the file
// system lacks it, false with errno EINVAL).
bool renameFile(const std::string& from, const std::string& to, bool exchange) {
#ifdef RENAME_EXCHANGE
  if (exchange) return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
  if (exchange) return errno = EINVAL, false;
#endif
  return rename(from.c_str(), to.c_str()) == 0;
}

bool writeAll(int fd, const char* at, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string followLinks(const std::string& path, const std::string& what) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = readlink(p.c_str(), link.data(), PATH_MAX);
    if (n < 0) return p;
    const std::string to(link.data(), static_cast<size_t>(n));
    p = to[0] == '/' ? to : folderOf(p) + "/" + to;
  }
  throw HostError("cannot write " + what + ": " + strerror(ELOOP));
}

ReplacingFile::ReplacingFile(const std::string& path, const std::string& what) : what_(what) {
  target_ = followLinks(path, what);
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    existed_ = true;
    if (S_ISDIR(st.st_mode)) fail("it is a folder");
    if (!S_ISREG(st.st_mode)) {
      fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) fail(strerror(errno));
      way_ = Way::direct;
      if (lseek(fd_, 0, SEEK_CUR) >= 0) return;
      // A FIFO: the sound file's header is written last, so the bytes wait
      // in a file nobody else sees.
      const char* tmp = getenv("TMPDIR");
      std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/.kvhost-XXXXXX";
      device_ = fd_;
      int err = 0;
      {
        const SignalsHeld held;
        fd_ = makeTemporary(pattern);
        err = errno;
        if (fd_ >= 0) unlink(pattern.c_str());
      }
      if (fd_ < 0) fail("no temporary file for the bytes on their way: " + std::string(strerror(err)));
      way_ = Way::copied;
      return;
    }
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) fail(strerror(errno));
  } else if (errno != ENOENT) {
    fail(strerror(errno));
  }

  temporary_ = folderOf(target_) + "/.kvhost-XXXXXX";
  int err = 0;
  {
    const SignalsHeld held;
    fd_ = makeTemporary(temporary_);
    err = errno;
    if (fd_ >= 0) slot_ = registerTemporaryFile(temporary_.c_str());
  }
  if (fd_ < 0) {
    temporary_.clear();
    if (!existed_ || (err != EACCES && err != EPERM)) fail(strerror(err));
    openInPlace("its folder does not let kvhost create a file (" + std::string(strerror(err)) + ")");
    return;
  }
  if (existed_) {
    // Owner and group first: a change of owner clears the set-ID bits.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd_, st.st_uid, st.st_gid) != 0) {
      err = errno;
      dropTemporary();
      openInPlace("a new file cannot keep its owner and group (" + std::string(strerror(err)) + ")");
      return;
    }
    fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
}

void ReplacingFile::openInPlace(const std::string& why) {
  fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fail(strerror(errno));
  way_ = Way::inPlace;
  emptyPending_ = true;
  warning_ = what_ + ": " + why + ", so it is written in place: a failure from now on loses what it held";
}

void ReplacingFile::dropTemporary() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  const SignalsHeld held;
  forgetTemporaryFile(slot_);
  slot_ = -1;
  unlink(temporary_.c_str());
  temporary_.clear();
}

ReplacingFile::~ReplacingFile() {
  if (device_ >= 0) close(device_);
  if (exchanged_) release();
  if (!committed_) dropTemporary();
  if (fd_ >= 0) close(fd_);
}

int ReplacingFile::fd() {
  if (emptyPending_) {
    emptyPending_ = false;
    if (ftruncate(fd_, 0) != 0) fail(strerror(errno));
  }
  return fd_;
}

void ReplacingFile::write(const void* bytes, size_t size) {
  if (!writeAll(fd(), static_cast<const char*>(bytes), size)) fail(strerror(errno));
}

void ReplacingFile::finish() {
  if (way_ == Way::copied) return;
  fd();  // a file written in place is emptied even when nothing is written
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    fail(strerror(errno));  // EINVAL: a device or file system with nothing to sync
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) fail(strerror(errno));
}

void ReplacingFile::commit(bool keepPrevious) {
  switch (way_) {
    case Way::replace:
      if (keepPrevious && existed_ && renameFile(temporary_, target_, true)) {
        exchanged_ = true;  // temporary_ now holds the previous file
      } else {
        if (!renameFile(temporary_, target_, false)) fail(strerror(errno));
        forgetTemporaryFile(slot_);
        slot_ = -1;
        temporary_.clear();
      }
      break;
    case Way::copied: {
      if (lseek(fd_, 0, SEEK_SET) != 0) fail(strerror(errno));
      char chunk[65536];
      ssize_t n;
      while ((n = read(fd_, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !writeAll(device_, chunk, static_cast<size_t>(n))) fail(strerror(errno));
      }
      close(fd_);
      fd_ = -1;
      const int closed = close(device_);
      device_ = -1;
      if (closed != 0) fail(strerror(errno));
      break;
    }
    case Way::inPlace:
    case Way::direct: break;
  }
  committed_ = true;
}

void ReplacingFile::undo() {
  if (!committed_ || way_ != Way::replace) return;
  if (exchanged_) {
    exchanged_ = false;
    if (renameFile(temporary_, target_, true)) dropTemporary();  // temporary_ holds the new bytes again
  } else if (!existed_) {
    unlink(target_.c_str());
  }
}

void ReplacingFile::release() {
  if (!exchanged_) return;
  exchanged_ = false;
  dropTemporary();  // the previous file
}

void ReplacingFile::fail(const std::string& why) const { throw HostError("cannot write " + what_ + ": " + why); }

void commitTogether(ReplacingFile& first, ReplacingFile& second) {
  first.commit(true);
  try {
    second.commit();
  } catch (...) {
    first.undo();
    throw;
  }
  first.release();
}

}  // namespace kvhost
