#include "kvhost/host_run.h"

#include <fcntl.h>
#include <sndfile.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace kvtest {

std::string makeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvhost_test_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) return "";
  return buf.data();
}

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

HostRun runProgram(const std::string& program, const std::vector<std::string>& args, Stdout stdoutTo) {
  HostRun r;
  const std::string dir = makeTempDir();
  const std::string outPath = stdoutTo == Stdout::discard ? "/dev/null" : dir + "/stdout", errPath = dir + "/stderr";
  int fds[2] = {-1, -1};
  if (stdoutTo == Stdout::pipe && pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = stdoutTo == Stdout::pipe ? fds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    if (stdoutTo == Stdout::pipe) close(fds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (stdoutTo == Stdout::pipe) {
    close(fds[1]);
    char chunk[65536];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) r.out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.peakRssKiB = usage.ru_maxrss;
  if (stdoutTo == Stdout::file) {
    r.out = readFile(outPath);
    unlink(outPath.c_str());
  }
  r.err = readFile(errPath);
  unlink(errPath.c_str());
  rmdir(dir.c_str());
  return r;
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

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace kvtest
