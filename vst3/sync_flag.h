// The one-byte spin flag that guards the values exchanged between the
// processing thread and the state calls. It is taken with a sequentially
// consistent atomic exchange and released with a store of release order:
// what the holder wrote is seen by the next thread whose exchange takes the
// flag, which is all a lock needs, and on x86 the store is a plain move
// where an exchange would be a locked instruction.
#pragma once

#include <stdint.h>

#if defined(_MSC_VER)
#include <intrin.h>
#endif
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

// Stores value into *flag and returns what it held, as one sequentially
// consistent atomic exchange. MSVC's _InterlockedExchange8 is one on every
// CPU it targets (a locked xchg on x86; on ARM64 an exclusive load-acquire
// and store-release pair, or one swpalb), as GCC's __ATOMIC_SEQ_CST is.
// [any thread]
static inline uint8_t syncFlagExchange(uint8_t* flag, uint8_t value) {
#if defined(_MSC_VER)
  return static_cast<uint8_t>(_InterlockedExchange8(reinterpret_cast<volatile char*>(flag), static_cast<char>(value)));
#else
  return __atomic_exchange_n(flag, value, __ATOMIC_SEQ_CST);
#endif
}

// One attempt to take the flag; true when it was clear and is now ours.
// Never waits. [audio thread]
static inline bool syncFlagTry(uint8_t* flag) { return syncFlagExchange(flag, 1) == 0; }

// A bool written only with the flag held and read by the audio thread also
// without it, to tell whether the flag is worth an exchange at all: relaxed
// atomic accesses, a plain byte load or store on every CPU (MSVC: a volatile
// access, which is one). A read without the flag may be stale; it only
// decides whether to try the flag. [any thread]
static inline bool syncHintGet(const bool* hint) {
#if defined(_MSC_VER)
  return *reinterpret_cast<const volatile bool*>(hint);
#else
  return __atomic_load_n(hint, __ATOMIC_RELAXED);
#endif
}
static inline void syncHintSet(bool* hint, bool value) {
#if defined(_MSC_VER)
  *reinterpret_cast<volatile bool*>(hint) = value;
#else
  __atomic_store_n(hint, value, __ATOMIC_RELAXED);
#endif
}

// Takes the flag, yielding the thread between attempts (the first attempt
// does not yield). [state calls, any thread but the audio thread]
static inline void syncFlagTake(uint8_t* flag) {
  while (!syncFlagTry(flag)) threadYield();
}

// Releases (or clears) the flag: a store of release order (MSVC on x86: a
// plain store after a compiler barrier, which x86's ordering makes one; on
// other CPUs an exchange). [the holder's thread; initialize]
static inline void syncFlagRelease(uint8_t* flag) {
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  _ReadWriteBarrier();
  *reinterpret_cast<volatile uint8_t*>(flag) = 0;
#elif defined(_MSC_VER)
  syncFlagExchange(flag, 0);
#else
  __atomic_store_n(flag, 0, __ATOMIC_RELEASE);
#endif
}
