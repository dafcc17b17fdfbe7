// Temporary files that SIGINT, SIGTERM, SIGHUP or SIGPIPE must not leave
// behind: the signal handler removes those registered, then the signal ends
// the program as it would have without the handler.
#pragma once

#include <signal.h>

namespace kvhost {

// Installs the handler for each of the four signals not ignored (a program
// started in the background keeps ignoring SIGINT, one under nohup SIGHUP).
// [main thread, at start]
void removeTemporaryFilesOnSignals();

// Registers path for removal by the handler; a slot number for forgetting
// it, or -1 when there is no room (then a signal leaves it). [main thread]
int registerTemporaryFile(const char* path);

// The handler no longer removes the file of slot (before it is renamed or
// removed). [main thread]
void forgetTemporaryFile(int slot);

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime (sigprocmask): one
// that arrives meanwhile takes effect when it ends, so that the steps
// between stay together. [main thread]
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace kvhost
