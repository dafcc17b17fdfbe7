// A file written whole or not at all. A symbolic link is followed to the
// file it names (the link stays). What that file is decides the way:
//  - a regular file, or a name not taken yet: the bytes go into a temporary
//    file beside it (".kvhost-XXXXXX" in its own folder, so the rename stays
//    on one file system), which takes the file's mode, owner and group (a
//    new file: 0666 less the umask) and is renamed over it once complete. A
//    render that fails (a full disk, a file size limit, a plug-in that
//    refuses, a signal) leaves the previous file as it was.
//  - a regular file whose folder cannot take the temporary file, or whose
//    owner or group a new file cannot keep: the file itself, emptied when
//    writing starts; warning() says that a failure now loses what it held.
//  - anything else, a FIFO or a device: opened and written as any tool
//    writes to it; where it cannot seek (a FIFO), the bytes go into an
//    unnamed temporary file first and are copied into it by commit.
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
  // Without commit, the temporary file is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The descriptor to write to (it can seek).
  int fd();
  // Appends all of bytes. Throws HostError with the cause.
  void write(const void* bytes, size_t size);
  // Completes the bytes: flushed to the disk and closed. Throws HostError.
  void finish();
  // Puts the finished bytes in place of the target. With keepPrevious, the
  // previous file is kept aside until release(), so that undo() can put it
  // back. Throws HostError with the cause.
  void commit(bool keepPrevious = false);
  // After commit(true): puts the previous file back (a file that did not
  // exist is removed again), or forgets it.
  void undo();
  void release();

  // One line for the user when the file is written in place; else empty.
  const std::string& warning() const { return warning_; }
  // Throws HostError "cannot write <what>: <why>".
  [[noreturn]] void fail(const std::string& why) const;

 private:
  enum class Way { replace, inPlace, direct, copied };
  void openInPlace(const std::string& why);
  void dropTemporary();

  std::string what_, target_, temporary_, warning_;
  Way way_ = Way::replace;
  int fd_ = -1;      // what the bytes are written to
  int device_ = -1;  // Way::copied: the FIFO the bytes are copied into
  int slot_ = -1;    // the temporary file's slot for the signal handler
  bool existed_ = false, emptyPending_ = false, committed_ = false;
  bool exchanged_ = false;  // commit(true) swapped the previous file into temporary_
};

// Commits the first, then the second. When the second fails, the first is put
// back as it was before the error is thrown, but only where the first's file
// system exchanged the two names at its commit (renameat2 RENAME_EXCHANGE);
// without the exchange the first stays new. Signals are not held off: one
// between the two commits leaves the first new and the second as it was.
void commitTogether(ReplacingFile& first, ReplacingFile& second);

// The file path names once its symbolic links are followed (it may not
// exist). Throws HostError "cannot write <what>: <cause>" for a loop.
std::string followLinks(const std::string& path, const std::string& what);

}  // namespace kvhost
