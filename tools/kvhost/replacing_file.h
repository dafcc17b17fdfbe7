// A file written whole or not at all: the bytes go into a temporary file in
// the target's folder, which is renamed over the target only once it is
// complete. A render that fails (a full disk, a file size limit, a plug-in
// that refuses) leaves the previous file as it was.
#pragma once

#include <stddef.h>

#include <string>

namespace kvhost {

class ReplacingFile {
 public:
  // Creates the temporary file beside path. Throws HostError
  // "cannot write <what>: <cause>" when it cannot; what names the file in
  // every message, e.g. "the state file s.bin".
  ReplacingFile(const std::string& path, const std::string& what);
  // Without commit, the temporary file is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The temporary file's descriptor, open for writing.
  int fd() const { return fd_; }
  // Appends all of bytes. Throws HostError with the cause.
  void write(const void* bytes, size_t size);
  // Flushes the temporary file to the disk, closes it and renames it over
  // the target. Throws HostError with the cause.
  void commit();
  // Throws HostError "cannot write <what>: <why>".
  [[noreturn]] void fail(const std::string& why) const;

 private:
  std::string path_, what_, temporary_;
  int fd_ = -1;
};

}  // namespace kvhost
