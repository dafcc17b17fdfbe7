// The one-byte spin flag that guards the values exchanged between the
// processing thread and the state calls. Every access is a sequentially
// consistent atomic exchange.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

// Gives the rest of this thread's time slice to another thread. [any thread]
static inline void threadYield() {
#if defined(_WIN32)
  SwitchToThread();
#else
  sched_yield();
#endif
}

// One attempt to take the flag; true when it was clear and is now ours.
// Never waits. [audio thread]
static inline bool syncFlagTry(uint8_t* flag) { return __atomic_exchange_n(flag, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST) == 0; }

// Takes the flag, yielding the thread between attempts (the first attempt
// does not yield). [state calls, any thread but the audio thread]
static inline void syncFlagTake(uint8_t* flag) {
  while (!syncFlagTry(flag)) threadYield();
}

// Releases (or clears) the flag. [the holder's thread; initialize]
static inline void syncFlagRelease(uint8_t* flag) { __atomic_exchange_n(flag, static_cast<uint8_t>(0), __ATOMIC_SEQ_CST); }
