// Digests of the scripted performance of performance.cpp, made by the Linux
// build (x86-64, GCC) and identical for both flavours. The Windows build must
// produce exactly these. After an intended change of the script or of the
// sound, tools/update-golden writes the new values here (the failing test
// also prints them); review the change in the diff.
#pragma once

#include <stdint.h>

inline constexpr uint64_t kReferenceSections[] = {
    0xDE2060CFAC81C157ull,  // first note
    0x05611237719E8DA2ull,  // volume changes
    0x7F0754C97743D4B8ull,  // notes on channels and pitches
    0x1A67B42338B2CC78ull,  // master tune
    0x5C737CBB3EDDCAA6ull,  // state round trip
    0x70B5FA1C0EB1365Dull,  // re-activation at 48 kHz
};
// 68318 of them audible.
inline constexpr uint64_t kReferenceSamples = 96669;
inline constexpr uint64_t kReferenceLevelPoints = 218;
