// Running the kvhost program from a test, and reading what it wrote.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

struct HostRun {
  int status = -1;  // exit status; -1 if it did not exit normally
  std::string out, err;
  long peakRssKiB = 0;  // the program's peak resident memory (getrusage of the child)
};

// Where the program's standard output goes: a file read back into out, a
// pipe read into out as the program runs (nothing on it can seek), or
// /dev/null.
enum class Stdout { file, pipe, discard };

// Runs program with args (no shell), capturing stdout and stderr.
HostRun runProgram(const std::string& program, const std::vector<std::string>& args, Stdout stdoutTo = Stdout::file);

// A fresh empty folder for one test's files.
std::string makeTempDir();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

struct WavData {
  int sampleRate = 0, channels = 0, format = 0;
  long long frames = 0;
  std::vector<float> samples;
  bool ok = false;
};

// Reads a sound file with libsndfile.
WavData readWav(const std::string& path);

// kvhost (the program at `program`) rendering BUNDLE into a WAV file of a
// fresh folder: render BUNDLE -o FILE ARGS...; how it ran, and the file read
// back (not ok when none was written). The file and folder are removed.
struct RenderRun {
  HostRun run;
  WavData wav;
};
RenderRun renderWav(const std::string& program, const std::string& bundle, const std::vector<std::string>& args);

// True when both hold the same float bits, sample for sample.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace kvtest
