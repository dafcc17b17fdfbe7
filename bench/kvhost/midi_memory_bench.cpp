// kvhost render of a generated Standard MIDI File of notes, as large as a
// MIDI file may be (8 and 64 MiB): the program's peak resident memory, in
// MiB and as a multiple of the file's size, and its time, for notes
// spread in time and for notes struck at one instant.
//
// The file packs notes as densely as the format allows: one track, running
// status, a note-off as a note-on of velocity 0, six bytes a note, each one
// tick (1 ms, SMPTE 25 frames of 40 ticks) long. At 8 kHz in blocks of 4
// samples every note sounds, so every one of them is read, planned and
// played.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A song of about `bytes` bytes: one track of notes; *notes is their count.
// Spread, each note is one tick long and the next follows it (six bytes a
// note); at one instant, every note is struck at tick 0 (three bytes a note)
// and one note-off a tick later ends them all, so that one block carries
// every note-on and the next every note-off.
std::string generateSong(size_t bytes, bool oneInstant, size_t* notes) {
  const char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, char(0xE7), 40};
  const std::string first = oneInstant ? std::string("\x00\x90\x3C\x40", 4) : std::string("\x00\x90\x3C\x40\x01\x3C\x00", 7);
  const std::string note = oneInstant ? std::string("\x00\x3C\x40", 3) : std::string("\x00\x3C\x40\x01\x3C\x00", 6);
  const std::string end = oneInstant ? std::string("\x01\x3C\x00\x00\xFF\x2F\x00", 7) : std::string("\x00\xFF\x2F\x00", 4);
  const size_t more = (bytes - sizeof header - 8 - first.size() - end.size()) / note.size();
  std::string body = first;
  body.reserve(first.size() + more * note.size() + end.size());
  for (size_t i = 0; i < more; ++i) body += note;
  *notes = 1 + more;
  body += end;
  const size_t n = body.size();
  return std::string(header, sizeof header) + "MTrk" + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
}

// Runs kvhost on the song; its peak resident memory in KiB, or -1.
long renderPeakKiB(const std::string& song) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(KV_BENCH_KVHOST, KV_BENCH_KVHOST, "render", KV_BENCH_BUNDLE, song.c_str(), "-o", "-", "--rate", "8000", "--block", "4",
          "-q", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// range(0): the file's size in MiB; range(1): 1 for notes at one instant.
void BM_RenderLargeMidiFile(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  char path[] = "/tmp/kvhost_bench_XXXXXX";
  const int fd = mkstemp(path);
  size_t notes = 0;
  const std::string song = generateSong(bytes, state.range(1) != 0, &notes);
  if (fd < 0 || write(fd, song.data(), song.size()) != static_cast<ssize_t>(song.size())) {
    state.SkipWithError("cannot write the generated MIDI file");
    return;
  }
  close(fd);
  long peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak = renderPeakKiB(path);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (peak < 0) state.SkipWithError("kvhost failed");
  }
  unlink(path);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) * 1024.0 / static_cast<double>(bytes);
  state.counters["notes"] = static_cast<double>(notes);
}

BENCHMARK(BM_RenderLargeMidiFile)
    ->ArgNames({"MiB", "one_instant"})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Args({8, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
