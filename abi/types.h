// VST 3 binary interface: scalar types, result codes and class/interface IDs.
//
// These are the project's own declarations of the published VST 3 ABI
// (SDK 3.7.13) for x86-64 Windows, Linux and macOS. Only sizes, values and
// byte orders matter to a host; tests/abi checks every one of them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Calling convention of every interface method and module export. x86-64 has
// one convention per platform; __stdcall is kept on Windows because the
// published headers spell it, and it is ignored there.
#if defined(_WIN32)
#define KV_VST3_API __stdcall
#else
#define KV_VST3_API
#endif

typedef int8_t Steinberg_int8;
typedef uint8_t Steinberg_uint8;
typedef int16_t Steinberg_int16;
typedef uint16_t Steinberg_uint16;
typedef int32_t Steinberg_int32;
typedef uint32_t Steinberg_uint32;
typedef int64_t Steinberg_int64;
typedef uint64_t Steinberg_uint64;
typedef Steinberg_uint8 Steinberg_TBool;  // 0 false, any other value true; not C++ bool
typedef char Steinberg_char8;
typedef char16_t Steinberg_char16;
typedef int32_t Steinberg_tresult;
typedef char Steinberg_TUID[16];          // decays to a pointer to its first byte
typedef const char* Steinberg_FIDString;  // createInstance passes TUID bytes through it

typedef Steinberg_int32 Steinberg_Vst_MediaType;
typedef Steinberg_int32 Steinberg_Vst_BusDirection;
typedef Steinberg_int32 Steinberg_Vst_BusType;
typedef Steinberg_int32 Steinberg_Vst_IoMode;
typedef Steinberg_int32 Steinberg_Vst_UnitID;
typedef Steinberg_uint32 Steinberg_Vst_ParamID;
typedef double Steinberg_Vst_ParamValue;  // normalized, nominally 0 … 1
typedef Steinberg_int16 Steinberg_Vst_CtrlNumber;
typedef double Steinberg_Vst_SampleRate;
typedef float Steinberg_Vst_Sample32;
typedef double Steinberg_Vst_Sample64;
typedef Steinberg_uint64 Steinberg_Vst_SpeakerArrangement;
typedef Steinberg_char16 Steinberg_Vst_TChar;
typedef Steinberg_Vst_TChar Steinberg_Vst_String128[128];

// Result codes. Windows uses the COM HRESULT values, Linux and macOS small
// integers; kResultOk and kResultFalse are the same everywhere.
#if defined(_WIN32)
#define Steinberg_kNoInterface ((Steinberg_tresult)0x80004002)
#define Steinberg_kResultOk ((Steinberg_tresult)0x00000000)
#define Steinberg_kResultTrue Steinberg_kResultOk
#define Steinberg_kResultFalse ((Steinberg_tresult)0x00000001)
#define Steinberg_kInvalidArgument ((Steinberg_tresult)0x80070057)
#define Steinberg_kNotImplemented ((Steinberg_tresult)0x80004001)
#define Steinberg_kInternalError ((Steinberg_tresult)0x80004005)
#define Steinberg_kNotInitialized ((Steinberg_tresult)0x8000FFFF)
#define Steinberg_kOutOfMemory ((Steinberg_tresult)0x8007000E)
#else
#define Steinberg_kNoInterface ((Steinberg_tresult)-1)
#define Steinberg_kResultOk ((Steinberg_tresult)0)
#define Steinberg_kResultTrue Steinberg_kResultOk
#define Steinberg_kResultFalse ((Steinberg_tresult)1)
#define Steinberg_kInvalidArgument ((Steinberg_tresult)2)
#define Steinberg_kNotImplemented ((Steinberg_tresult)3)
#define Steinberg_kInternalError ((Steinberg_tresult)4)
#define Steinberg_kNotInitialized ((Steinberg_tresult)5)
#define Steinberg_kOutOfMemory ((Steinberg_tresult)6)
#endif

// KV_UID(w1, w2, w3, w4): the 16 bytes of an ID given as four 32-bit words,
// in the platform's VST 3 byte order. Linux and macOS store each word most
// significant byte first; Windows stores a GUID: w1 little-endian, the two
// 16-bit halves of w2 little-endian (upper half first), w3 and w4 big-endian.
#define KV_UID_BYTE(w, shift) static_cast<char>((static_cast<uint32_t>(w) >> (shift)) & 0xFFu)
#define KV_UID_BE(w) KV_UID_BYTE(w, 24), KV_UID_BYTE(w, 16), KV_UID_BYTE(w, 8), KV_UID_BYTE(w, 0)
#if defined(_WIN32)
#define KV_UID(w1, w2, w3, w4)                                                                                                  \
  {                                                                                                                             \
    KV_UID_BYTE(w1, 0), KV_UID_BYTE(w1, 8), KV_UID_BYTE(w1, 16), KV_UID_BYTE(w1, 24), KV_UID_BYTE(w2, 16), KV_UID_BYTE(w2, 24), \
        KV_UID_BYTE(w2, 0), KV_UID_BYTE(w2, 8), KV_UID_BE(w3), KV_UID_BE(w4)                                                    \
  }
#else
#define KV_UID(w1, w2, w3, w4) \
  { KV_UID_BE(w1), KV_UID_BE(w2), KV_UID_BE(w3), KV_UID_BE(w4) }
#endif

// KV_UID_OF(WORDS): KV_UID of a macro that expands to the four words.
// MSVC's traditional preprocessor hands __VA_ARGS__ on as one argument;
// rescanning the call through KV_UID_EXPAND splits it into four there too.
#define KV_UID_EXPAND(x) x
#define KV_UID_OF(...) KV_UID_EXPAND(KV_UID(__VA_ARGS__))

// True when two IDs hold the same 16 bytes: the one comparison of class and
// interface IDs (a TUID and an FIDString both point at the 16 bytes). [any thread]
inline bool uidEquals(const char* a, const char* b) { return memcmp(a, b, sizeof(Steinberg_TUID)) == 0; }
