// Running the kvhost program from a test, and reading what it wrote.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

struct HostRun {
  int status = -1;  // exit status; -1 if it did not exit normally
  std::string out, err;
};

// Runs program with args (no shell), capturing stdout and stderr.
HostRun runProgram(const std::string& program, const std::vector<std::string>& args);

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

// True when both hold the same float bits, sample for sample.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace kvtest
