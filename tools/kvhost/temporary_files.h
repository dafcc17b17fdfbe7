// Temporary files that SIGINT, SIGTERM or SIGHUP must not leave behind: the
// signal handler removes those registered, then the signal ends the program
// as it would have without the handler.
#pragma once

#include <signal.h>

namespace kvhost {

// Installs the handler for each of the three signals not ignored (a program
// started in the background keeps ignoring SIGINT). [main thread, at start]
void removeTemporaryFilesOnSignals();

// Registers path for removal by the handler; a slot number for forgetting
// it, or -1 when there is no room (then a signal leaves it). [main thread]
int registerTemporaryFile(const char* path);

// The handler no longer removes the file of slot (before it is renamed or
// removed). [main thread]
void forgetTemporaryFile(int slot);

// Holds the three signals back while it lives, so that a temporary file is
// made and registered (or removed and forgotten) with no signal in between;
// one that came meanwhile arrives when it ends. [main thread]
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace kvhost
