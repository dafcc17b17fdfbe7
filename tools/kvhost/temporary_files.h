// Temporary files that SIGINT, SIGTERM or SIGHUP must not leave behind: the
// signal handler removes those registered, then the signal ends the program
// as it would have without the handler.
#pragma once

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

}  // namespace kvhost
