// A file written whole or not at all. What the path names decides the way:
//  - a regular file, or a name not taken yet (a symbolic link is followed to
//    the file it names, and stays): the bytes go into a new file in the
//    target's folder, unnamed (O_TMPFILE) where the file system has that,
//    else a hidden ".kvhost-XXXXXX" that a signal removes (and, after a
//    kill -9, the next render in that folder). It takes the
//    file's mode, owner and group (a new file: 0666 less the umask) and
//    commit puts it in the file's place. A render that fails or is killed
//    leaves the previous file as it was.
//  - a regular file that cannot be replaced: its folder does not let kvhost
//    create a file, a new file cannot keep its owner and group, or it is a
//    mount point (a file bound over the name): the file itself, emptied when
//    writing starts; warning() says that a failure now loses what it held.
//  - anything else, a FIFO or a device, also through a link of /proc such as
//    /dev/stdout: opened as it is and written as any tool writes to it;
//    where it cannot seek (a FIFO, a pipe) the bytes wait in an unnamed
//    temporary file of $TMPDIR and commit delivers them.
#pragma once

#include <stddef.h>

#include <string>

namespace kvhost {

class ReplacingFile {
 public:
  // Opens the way to path. Throws HostError "cannot write <what>: <cause>"
  // for a folder, a file the user may not write (read-only, as the shell
  // refuses it), or one that cannot be opened; what names the file in every
  // message, e.g. "the state file s.bin".
  ReplacingFile(const std::string& path, const std::string& what);
  // Without commit, the new bytes are dropped and the target stays.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The descriptor to write to; it can seek, and a file (not a device) can
  // be read too.
  int fd();
  // Appends all of bytes. Throws HostError with the cause.
  void write(const void* bytes, size_t size);
  // Completes the bytes: flushed to the disk. Throws HostError.
  void finish();
  // True when commit writes the bytes out to a FIFO or pipe, which cannot be
  // taken back.
  bool delivers() const { return way_ == Way::copied; }
  // Puts the finished bytes in place of the target (or delivers them). With
  // keepPrevious, the previous file is kept under a second name until
  // release(), so that undo() can put it back. Throws HostError.
  void commit(bool keepPrevious = false);
  // After commit(true): puts the previous file back (a file that did not
  // exist is removed again), or forgets it.
  void undo();
  void release();

  // One line for the user (written in place, a file of several names);
  // else empty.
  const std::string& warning() const { return warning_; }
  // Throws HostError "cannot write <what>: <why>".
  [[noreturn]] void fail(const std::string& why) const;

 private:
  enum class Way { replace, inPlace, direct, copied };
  void openDevice(const std::string& path);
  void openInPlace(const std::string& why);
  void putInPlaceKeepingPrevious();
  void dropNamed(std::string& name, int& slot);

  std::string what_, target_, folder_, warning_;
  std::string named_;   // the new bytes' name, once they have one
  std::string backup_;  // after commit(true): the previous file's second name
  Way way_ = Way::replace;
  int fd_ = -1;                           // what the bytes are written to
  int device_ = -1;                       // Way::copied: the FIFO the bytes are delivered to
  int previousFd_ = -1;                   // after commit(true): the previous file, locked
  int namedSlot_ = -1, backupSlot_ = -1;  // the signal handler's slots of named_ and backup_
  bool existed_ = false, emptyPending_ = false, committed_ = false;
};

// Commits both or neither, also when a signal (SIGINT, SIGTERM, SIGHUP)
// arrives meanwhile: it takes effect once both are in place. When second
// delivers (a FIFO), it goes first, as it cannot be taken back, and first
// follows once it is through; otherwise first goes first and is put back as
// it was when second fails.
void commitTogether(ReplacingFile& first, ReplacingFile& second);

// The file path names once its symbolic links are followed (it may not
// exist). Throws HostError "cannot write <what>: <cause>" for a loop.
std::string followLinks(const std::string& path, const std::string& what);

}  // namespace kvhost
