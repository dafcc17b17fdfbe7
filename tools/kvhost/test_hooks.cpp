/*
 * Looks up words in comma-separated environment variables, to make chosen calls fail or stop the
 * process in test builds.
 */
#include "tools/kvhost/test_hooks.h"

#ifdef KV_KVHOST_TEST_HOOKS
#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace kvhost {

namespace {

bool listed(const char* variable, const char* word) {
  const char* list = getenv(variable);
  const size_t n = strlen(word);
  // A match counts only between commas or the ends, so "link" is not found in "unlink".
  for (const char* at = list; at != nullptr && (at = strstr(at, word)) != nullptr; at += n)
    if ((at == list || at[-1] == ',') && (at[n] == 0 || at[n] == ',')) return true;
  return false;
}

}  // namespace

bool testRefuses(const char* call) { return listed("KVHOST_TEST_REFUSE", call); }

void testStop(const char* where) {
  if (listed("KVHOST_TEST_STOP", where)) raise(SIGSTOP);
}

}  // namespace kvhost
#endif
