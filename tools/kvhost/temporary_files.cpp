#include "tools/kvhost/temporary_files.h"

#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace kvhost {

namespace {

// The handler reads these, so they are plain fixed buffers: a slot's path is
// written before the slot is marked used, and unmarked before it changes.
constexpr int kSlots = 4;
char paths[kSlots][PATH_MAX];
volatile sig_atomic_t used[kSlots];

// Only async-signal-safe calls: unlink and raise. SA_RESETHAND has put the
// default action back, SA_NODEFER lets raise deliver the signal at once.
void onSignal(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (used[i]) unlink(paths[i]);
  raise(signal);
}

}  // namespace

void removeTemporaryFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

int registerTemporaryFile(const char* path) {
  if (strlen(path) >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (used[i]) continue;
    strcpy(paths[i], path);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    used[i] = 1;
    return i;
  }
  return -1;
}

void forgetTemporaryFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  used[slot] = 0;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kvhost
