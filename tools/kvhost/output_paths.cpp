#include "tools/kvhost/output_paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/replacing_file.h"

namespace kvhost {

namespace {

// The same file, for the outputs and the MIDI file: the same inode once
// links are followed, or for names not taken yet, the same place.
struct FileIdentity {
  bool exists = false, characterDevice = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string place;
};

FileIdentity identify(const std::string& path) {
  FileIdentity id;
  // stat itself follows every link, also those of /proc (/dev/stdout).
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.characterDevice = S_ISCHR(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  const std::string target = followLinks(path, path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  id.place = std::string(real != nullptr ? real : folder) + "/" + target.substr(slash == std::string::npos ? 0 : slash + 1);
  free(real);
  return id;
}

// True when writing both would write one file twice (a device such as
// /dev/null takes anything).
bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.place == b.place;
  return a.device == b.device && a.inode == b.inode && !a.characterDevice;
}

}  // namespace

void refuseCollidingFiles(const RenderOptions& o) {
  const bool toFile = o.output != "-";
  if (toFile) {
    struct stat st;
    if (stat(o.output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw HostError("cannot write " + o.output + ": it is a folder");
  }
  const FileIdentity output = toFile ? identify(o.output) : FileIdentity();
  const FileIdentity state = o.stateFile.empty() ? FileIdentity() : identify(o.stateFile);
  if (!o.midiFile.empty()) {
    const FileIdentity midi = identify(o.midiFile);
    if (toFile && sameFile(output, midi))
      throw UsageError("-o " + o.output + " is the MIDI file " + o.midiFile + ": the take would overwrite the song it plays");
    if (!o.stateFile.empty() && sameFile(state, midi))
      throw UsageError("--state " + o.stateFile + " is the MIDI file " + o.midiFile + ": the state would overwrite the song");
  }
  if (toFile && !o.stateFile.empty() && sameFile(output, state))
    throw UsageError("-o " + o.output + " and --state " + o.stateFile + " are the same file: the state would overwrite the take");
}

bool outputIsStandardOutput(const RenderOptions& o) {
  if (o.output == "-") return true;
  struct stat out, std;
  return stat(o.output.c_str(), &out) == 0 && fstat(STDOUT_FILENO, &std) == 0 && out.st_dev == std.st_dev &&
         out.st_ino == std.st_ino && out.st_rdev == std.st_rdev;
}

}  // namespace kvhost
