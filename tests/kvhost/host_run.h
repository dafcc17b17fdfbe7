// Running the kvhost program from a test, and reading what it wrote.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

struct HostRun {
  int status = -1;  // exit status; -1 if it did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out, err;
  long peakRssKiB = 0;  // the program's peak resident memory (getrusage of the child)
};

// Where the program's standard output goes: a file read back into out, a
// pipe read into out as the program runs (nothing on it can seek), a pipe
// whose reader has gone before the program starts, /dev/null, or /dev/full
// (every write fails: no space left).
enum class Stdout { file, pipe, closedPipe, discard, full };

// Runs program with args (no shell), capturing stdout and stderr; with a
// fileSizeLimit (bytes, RLIMIT_FSIZE) no file it writes grows beyond that
// (its standard error then goes through a pipe and must stay under 64 KiB).
HostRun runProgram(const std::string& program, const std::vector<std::string>& args, Stdout stdoutTo = Stdout::file,
                   long long fileSizeLimit = -1);

// A program started and not waited for yet (its standard output and error
// go to files); waitProgram collects it as runProgram does.
struct StartedProgram {
  int pid = -1;
  std::string dir;
};
StartedProgram startProgram(const std::string& program, const std::vector<std::string>& args);
HostRun waitProgram(const StartedProgram& started);
// Waits until the started program stops itself (SIGSTOP); false when it
// ended instead.
bool waitUntilStopped(const StartedProgram& started);

// A fresh empty folder for one test's files.
std::string makeTempDir();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The names in a folder, sorted, without . and ..
std::vector<std::string> filesIn(const std::string& dir);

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
