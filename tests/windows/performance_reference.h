// Digests of the scripted performance of performance.cpp, made by the Linux
// build (x86-64, GCC) and identical for both flavours. The Windows build must
// produce exactly these. After an intended change of the script or of the
// sound, the failing test prints the new block to paste here; review the
// change in the diff.
#pragma once

#include <stdint.h>

inline constexpr uint64_t kReferenceSections[] = {
    0x2BA985E03F2FD29Cull,  // first note
    0xABB8C28B6E8DDF79ull,  // volume changes
    0x3CF830F284AA3182ull,  // notes on channels and pitches
    0xC0F3C6C2F15629F1ull,  // master tune
    0xF9A97CD8FC283438ull,  // state round trip
    0x6624463C6B13353Dull,  // re-activation at 48 kHz
};
// 68315 of them audible.
inline constexpr uint64_t kReferenceSamples = 96669;
inline constexpr uint64_t kReferenceLevelPoints = 218;
