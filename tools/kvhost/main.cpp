// kvhost: a command-line VST 3 host for this project's bundles, and the
// example of how a host drives the plug-in (see module.cpp for loading,
// instance.cpp for creating and connecting the two objects, render.cpp for
// processing, performance.cpp for turning notes, changes and MIDI files into
// timed events).
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <exception>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/info.h"
#include "tools/kvhost/options.h"
#include "tools/kvhost/render.h"
#include "tools/kvhost/temporary_files.h"

namespace {

// Runs the command; its exit status.
int run(int argc, char** argv) {
  using namespace kvhost;
  const Command cmd = parseCommandLine(argc, argv);
  switch (cmd.kind) {
    case Command::showText: fputs(cmd.text.c_str(), stdout); break;
    case Command::showInfo: runInfo(cmd.info); break;
    case Command::doRender: runRender(cmd.render); break;
  }
  // What went to standard output is only there once it is flushed: a full
  // disk or a closed file shows here, and is a failure like any other.
  if (fflush(stdout) != 0 || ferror(stdout)) throw HostError(std::string("cannot write standard output: ") + strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvhost;
  // A reader that closes the pipe ends kvhost as it ends any Unix tool, by
  // SIGPIPE and without a word, also when the parent ignored that signal.
  // Past a file size limit a write fails with EFBIG, reported like a full
  // disk, instead of the process being killed half-way.
  // A blocked SIGPIPE would stay pending while the write fails with EPIPE,
  // so it is unblocked too.
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
  signal(SIGXFSZ, SIG_IGN);
  // Interrupted, kvhost leaves no temporary file behind.
  removeTemporaryFilesOnSignals();
  try {
    return run(argc, argv);
  } catch (const UsageError& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 2;
  } catch (const HostError& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 1;
  }
}
