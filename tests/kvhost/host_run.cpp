/*
 * Runs a program in a child process, gathers how it ended, what it printed and its peak memory,
 * and reads back the files it wrote. runProgram forks, executes and waits in one call;
 * startProgram and waitProgram split that work so a test can act while the program runs, with
 * waitUntilStopped in between. Output captured in files sits in a fresh temporary folder, which is
 * removed once it has been read. renderWav joins runProgram and readWav for a whole render.
 * Failures come back as values: an empty string, status -1 or ok false.
 */
#include "kvhost/host_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sndfile.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kvtest {

std::string makeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvhost_test_XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
  // zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) return "";
  return buf.data();
}

// A file that cannot be opened reads as an empty string, so a caller that must tell the two apart
// asks fileExists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

HostRun runProgram(const std::string& program, const std::vector<std::string>& args, Stdout stdoutTo, long long fileSizeLimit) {
  HostRun r;
  const std::string dir = makeTempDir();
  const bool piped = stdoutTo == Stdout::pipe || stdoutTo == Stdout::closedPipe;
  const std::string outPath = stdoutTo == Stdout::discard ? "/dev/null"
                              : stdoutTo == Stdout::full  ? "/dev/full"
                                                          : dir + "/stdout";
  const std::string errPath = dir + "/stderr";
  int fds[2] = {-1, -1};
  if (piped && pipe(fds) != 0) return r;
  // Under a file size limit standard error goes through a pipe (a file would
  // be cut at the limit too); it is read when the program has ended.
  int errFds[2] = {-1, -1};
  if (fileSizeLimit >= 0 && pipe(errFds) != 0) return r;
  // Closed before the fork, so neither process holds a read end and the program's first write
  // already meets a broken pipe.
  if (stdoutTo == Stdout::closedPipe) close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = piped ? fds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = fileSizeLimit >= 0 ? errFds[1] : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    if (stdoutTo == Stdout::pipe) close(fds[0]);
    if (fileSizeLimit >= 0) {
      // Set in the child, so the test process itself stays unlimited; the limit survives execv.
      const struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit leaves the parent's exit handlers and copied stdio
    // buffers alone.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop below would never see the end of the
  // pipe.
  if (piped) close(fds[1]);
  if (fileSizeLimit >= 0) close(errFds[1]);
  // Drained before waiting: a program that fills the pipe would block while the parent waited for
  // its exit.
  if (stdoutTo == Stdout::pipe) {
    char chunk[65536];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) r.out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
  }
  int status = 0;
  struct rusage usage = {};
  // wait4 gives the usage of this one child, where getrusage would mix in children waited for
  // earlier.
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  r.peakRssKiB = usage.ru_maxrss;
  // The other targets have no regular file to read, and the unlink must not reach /dev/null or
  // /dev/full.
  if (stdoutTo == Stdout::file) {
    r.out = readFile(outPath);
    unlink(outPath.c_str());
  }
  if (fileSizeLimit >= 0) {
    char chunk[4096];
    ssize_t n;
    while ((n = read(errFds[0], chunk, sizeof chunk)) > 0) r.err.append(chunk, static_cast<size_t>(n));
    close(errFds[0]);
  } else {
    r.err = readFile(errPath);
  }
  unlink(errPath.c_str());
  rmdir(dir.c_str());
  return r;
}

// Returns straight after the fork, so the output files may not exist yet. A failed execv shows
// later as status 127 from waitProgram.
StartedProgram startProgram(const std::string& program, const std::vector<std::string>& args) {
  StartedProgram s;
  s.dir = makeTempDir();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open((s.dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open((s.dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  s.pid = pid;
  return s;
}

// Call it once for each started program: it reaps the child and removes the folder with the
// output.
HostRun waitProgram(const StartedProgram& s) {
  HostRun r;
  int status = 0;
  struct rusage usage = {};
  if (s.pid > 0 && wait4(s.pid, &status, 0, &usage) == s.pid) {
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  r.peakRssKiB = usage.ru_maxrss;
  r.out = readFile(s.dir + "/stdout");
  r.err = readFile(s.dir + "/stderr");
  unlink((s.dir + "/stdout").c_str());
  unlink((s.dir + "/stderr").c_str());
  rmdir(s.dir.c_str());
  return r;
}

// WUNTRACED makes waitpid report a stop as well as an end. If the program ended, this call has
// reaped it, and a later waitProgram reports status -1.
bool waitUntilStopped(const StartedProgram& s) {
  int status = 0;
  return s.pid > 0 && waitpid(s.pid, &status, WUNTRACED) == s.pid && WIFSTOPPED(status);
}

WavData readWav(const std::string& path) {
  WavData w;
  SF_INFO info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return w;
  w.sampleRate = info.samplerate;
  w.channels = info.channels;
  w.format = info.format;
  w.frames = info.frames;
  // Samples are interleaved, one float per channel and frame: 4 s of mono at 48000 Hz is 192000
  // floats.
  w.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  w.ok = sf_readf_float(f, w.samples.data(), info.frames) == info.frames;
  sf_close(f);
  return w;
}

RenderRun renderWav(const std::string& program, const std::string& bundle, const std::vector<std::string>& args) {
  const std::string dir = makeTempDir();
  const std::string out = dir + "/out.wav";
  std::vector<std::string> all = {"render", bundle, "-o", out};
  all.insert(all.end(), args.begin(), args.end());
  RenderRun r;
  r.run = runProgram(program, all);
  r.wav = readWav(out);
  unlink(out.c_str());
  rmdir(dir.c_str());
  return r;
}

// Comparing bits makes 0.0 and -0.0 differ and a NaN equal to an identical NaN. The empty case
// skips memcmp because data() may then be null.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace kvtest
