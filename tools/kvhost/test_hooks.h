// Ways for kvhost's own tests to reach the cases a healthy machine seldom
// shows. They exist only in a build with KV_KVHOST_TEST_HOOKS (the test
// presets); elsewhere they are no-ops the compiler removes.
//  KVHOST_TEST_REFUSE=exchange,link,tmpfile  those calls fail as on a file
//      system without them (EINVAL, EPERM, EOPNOTSUPP)
//  KVHOST_TEST_STOP=render|commit  kvhost stops itself (SIGSTOP) after the
//      first block is written, or between committing the state and the take
#pragma once

namespace kvhost {

#ifdef KV_KVHOST_TEST_HOOKS
// True when KVHOST_TEST_REFUSE names call.
bool testRefuses(const char* call);
// Stops the process when KVHOST_TEST_STOP names where.
void testStop(const char* where);
#else
inline bool testRefuses(const char*) { return false; }
inline void testStop(const char*) {}
#endif

}  // namespace kvhost
