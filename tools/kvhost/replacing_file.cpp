#include "tools/kvhost/replacing_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/temporary_files.h"
#include "tools/kvhost/test_hooks.h"

namespace kvhost {

namespace {

const char kHiddenPrefix[] = "/.kvhost-";
const size_t kHiddenLetters = 6;  // after the prefix
const size_t kCopyPiece = 64 * 1024;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name in folder for one more try at a name nobody has taken:
// ".kvhost-" and six letters or digits.
std::string candidateName(const std::string& folder) {
  static uint32_t state = 0;
  if (state == 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 16) ^ 0x9E3779B9u;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = folder + kHiddenPrefix;
  for (size_t i = 0; i < kHiddenLetters; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    name += kLetters[state % (sizeof kLetters - 1)];
  }
  return name;
}

// Calls make(name) with fresh names until one is free; false with errno.
template <typename Make>
bool underFreshName(const std::string& folder, std::string& name, Make make) {
  for (int tries = 0; tries < 100; ++tries) {
    name = candidateName(folder);
    if (make(name)) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

// Every hidden file of a running kvhost is locked (flock) by it for as long
// as it has the name, so a kill -9 leaves a file nobody locks: the next
// render in that folder removes it. A file of mode 0 is still being made.
void removeLeftTemporaries(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  const size_t prefix = sizeof kHiddenPrefix - 2;  // without the slash and the terminator
  while (const dirent* e = readdir(d)) {
    if (strncmp(e->d_name, kHiddenPrefix + 1, prefix) != 0 || strlen(e->d_name) != prefix + kHiddenLetters) continue;
    const std::string name = folder + "/" + e->d_name;
    struct stat named, opened;
    if (lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || (named.st_mode & 07777) == 0) continue;
    const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
      unlink(name.c_str());
    close(fd);
  }
  closedir(d);
}

// A new file of mode 0 under a fresh hidden name in folder; -1 with errno.
int makeNamed(const std::string& folder, std::string& named) {
  int fd = -1;
  underFreshName(folder, named, [&fd](const std::string& n) {
    fd = open(n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0);
    return fd >= 0;
  });
  return fd;
}

// A new file for the bytes in folder, open for reading and writing: unnamed
// (named stays empty) where the file system has O_TMPFILE, else a new
// hidden name written into named, locked. -1 with errno.
int makeTemporary(const std::string& folder, std::string& named) {
  named.clear();
  if (!testRefuses("tmpfile")) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  }
  const int fd = makeNamed(folder, named);
  if (fd >= 0) {
    flock(fd, LOCK_EX | LOCK_NB);
    fchmod(fd, 0600);
  }
  return fd;
}

// Gives the unnamed file fd a new hidden name in folder.
bool nameTemporary(int fd, const std::string& folder, std::string& name) {
  flock(fd, LOCK_EX | LOCK_NB);
  return underFreshName(folder, name, [fd](const std::string& n) {
    // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; /proc's link to fd does not.
    if (linkat(fd, "", AT_FDCWD, n.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, n.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

bool exchangeFiles(const std::string& a, const std::string& b) {
  if (testRefuses("exchange")) return errno = EINVAL, false;
#ifdef RENAME_EXCHANGE
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  return errno = EINVAL, false;
#endif
}

bool linkFile(const std::string& from, const std::string& to) {
  if (testRefuses("link")) return errno = EPERM, false;
  return link(from.c_str(), to.c_str()) == 0;
}

// A file bound over its name (a bind mount, as containers have): rename
// cannot replace it (EBUSY).
bool isMountPoint(const std::string& path, const struct stat& st, const std::string& folder) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
  struct stat parent;
  return stat(folder.c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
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
  // stat first: the kernel follows links of /proc (/dev/stdout to a pipe)
  // that readlink cannot.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail("it is a folder");
    openDevice(path);
    return;
  }
  target_ = followLinks(path, what);
  folder_ = folderOf(target_);
  if (stat(target_.c_str(), &st) == 0) {
    existed_ = true;
    if (S_ISDIR(st.st_mode)) fail("it is a folder");
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) fail(strerror(errno));
    if (isMountPoint(target_, st, folder_)) {
      openInPlace("it is a mount point (a file bound over this name), which cannot be replaced");
      return;
    }
    if (st.st_nlink > 1)
      warning_ = what_ + ": it has " + std::to_string(st.st_nlink) +
                 " names (hard links); only this one gets the new file, the others keep the previous one";
  } else if (errno != ENOENT) {
    fail(strerror(errno));
  }

  removeLeftTemporaries(folder_);
  fd_ = makeTemporary(folder_, named_);
  if (fd_ < 0) {
    const int err = errno;
    if (!existed_ || (err != EACCES && err != EPERM)) fail(strerror(err));
    openInPlace("its folder does not let kvhost create a file (" + std::string(strerror(err)) + ")");
    return;
  }
  if (!named_.empty()) namedSlot_ = registerTemporaryFile(named_.c_str());
  if (existed_) {
    // Owner and group first: a change of owner clears the set-ID bits.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd_, st.st_uid, st.st_gid) != 0) {
      const int err = errno;
      close(fd_);
      fd_ = -1;
      dropNamed(named_, namedSlot_);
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

void ReplacingFile::openDevice(const std::string& path) {
  existed_ = true;
  fd_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fail(strerror(errno));
  way_ = Way::direct;
  if (lseek(fd_, 0, SEEK_CUR) >= 0) return;
  // A FIFO or pipe: the sound file's header is written last, so the bytes
  // wait in a file nobody else sees.
  const char* tmp = getenv("TMPDIR");
  std::string named;
  device_ = fd_;
  fd_ = makeTemporary(tmp != nullptr && *tmp ? tmp : "/tmp", named);
  if (fd_ < 0) fail("no temporary file for the bytes on their way: " + std::string(strerror(errno)));
  if (!named.empty()) unlink(named.c_str());
  way_ = Way::copied;
}

void ReplacingFile::openInPlace(const std::string& why) {
  fd_ = open(target_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fail(strerror(errno));
  way_ = Way::inPlace;
  emptyPending_ = true;
  warning_ = what_ + ": " + why + ", so it is written in place: a failure from now on loses what it held";
}

void ReplacingFile::dropNamed(std::string& name, int& slot) {
  if (name.empty()) return;
  forgetTemporaryFile(slot);
  slot = -1;
  unlink(name.c_str());
  name.clear();
}

ReplacingFile::~ReplacingFile() {
  if (device_ >= 0) close(device_);
  release();
  if (!committed_) dropNamed(named_, namedSlot_);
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
    fail(strerror(errno));           // EINVAL: a device or file system with nothing to sync
  if (way_ == Way::replace) return;  // an unnamed file is named through its descriptor
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) fail(strerror(errno));
}

void ReplacingFile::putInPlaceKeepingPrevious() {
  // Locked before it gets its second name (see removeLeftTemporaries).
  previousFd_ = open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (previousFd_ >= 0) flock(previousFd_, LOCK_EX | LOCK_NB);
  // Best: the two names swap at once, and named_ holds the previous file.
  if (exchangeFiles(named_, target_)) {
    std::swap(backup_, named_);
    std::swap(backupSlot_, namedSlot_);
    return;
  }
  // Else a second name for the previous file, then the new one over it.
  if (underFreshName(folder_, backup_, [this](const std::string& n) { return linkFile(target_, n); })) {
    backupSlot_ = registerTemporaryFile(backup_.c_str());
    if (rename(named_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      dropNamed(backup_, backupSlot_);
      fail(strerror(err));
    }
    dropNamed(named_, namedSlot_);  // forgotten: it is the target now
    return;
  }
  // A file system without hard links: the previous file is moved aside
  // (onto a placeholder of a fresh name, which rename replaces) first.
  std::string aside;
  const int placeholder = makeNamed(folder_, aside);
  if (placeholder >= 0) close(placeholder);
  if (placeholder < 0 || rename(target_.c_str(), aside.c_str()) != 0) {
    const int err = errno;
    if (!aside.empty()) unlink(aside.c_str());
    fail(strerror(err));
  }
  backup_ = aside;
  backupSlot_ = registerTemporaryFile(backup_.c_str());
  if (rename(named_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    rename(backup_.c_str(), target_.c_str());
    forgetTemporaryFile(backupSlot_);
    backupSlot_ = -1;
    backup_.clear();
    fail(strerror(err));
  }
  forgetTemporaryFile(namedSlot_);
  namedSlot_ = -1;
  named_.clear();
}

void ReplacingFile::commit(bool keepPrevious) {
  switch (way_) {
    case Way::replace:
      if (named_.empty()) {
        if (!nameTemporary(fd_, folder_, named_)) fail(strerror(errno));
        namedSlot_ = registerTemporaryFile(named_.c_str());
      }
      if (keepPrevious && existed_) {
        putInPlaceKeepingPrevious();
      } else {
        if (rename(named_.c_str(), target_.c_str()) != 0) fail(strerror(errno));
        forgetTemporaryFile(namedSlot_);
        namedSlot_ = -1;
        named_.clear();
      }
      close(fd_);
      fd_ = -1;
      break;
    case Way::copied: {
      if (lseek(fd_, 0, SEEK_SET) != 0) fail(strerror(errno));
      std::vector<char> piece(kCopyPiece);
      ssize_t n;
      while ((n = read(fd_, piece.data(), piece.size())) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !writeAll(device_, piece.data(), static_cast<size_t>(n))) fail(strerror(errno));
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
  if (!backup_.empty()) {
    if (rename(backup_.c_str(), target_.c_str()) == 0) {
      forgetTemporaryFile(backupSlot_);
      backupSlot_ = -1;
      backup_.clear();
    }
    release();
  } else if (!existed_) {
    unlink(target_.c_str());
  }
}

void ReplacingFile::release() {
  dropNamed(backup_, backupSlot_);
  if (previousFd_ >= 0) close(previousFd_);
  previousFd_ = -1;
}

void ReplacingFile::fail(const std::string& why) const { throw HostError("cannot write " + what_ + ": " + why); }

void commitTogether(ReplacingFile& first, ReplacingFile& second) {
  if (second.delivers()) {
    // Not held: Ctrl-C still ends a delivery to a reader that stalls, and
    // leaves the previous state.
    second.commit();
    testStop("commit");
    first.commit();
    return;
  }
  const HeldSignals held;
  first.commit(true);
  testStop("commit");
  try {
    second.commit();
  } catch (...) {
    first.undo();
    throw;
  }
  first.release();
}

}  // namespace kvhost
