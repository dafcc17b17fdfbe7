// The engine's operations: the whole of what the processor component asks of
// an engine. Two implementations define them: engine/synth_engine.h (the
// instrument) and the processor tests' double, which records every call.
// Each defines the record synthEngine and every operation below with exactly
// these types (a definition that differs leaves the declared one undefined,
// and the plug-in fails to link); the processor embeds the record by value.
//
// Calling order (the processor component's side of the contract):
//   engineInit [setup thread] first (and again to start over, after
//     engineFini), then engineSetParameter for every input parameter (the
//     processor gives each its default);
//   each activation [setup thread, inactive]: engineSetSampleRate,
//     engineMemReq, allocate that many bytes if not 0 (on failure stop here:
//     no engineReset, no engineProcess), engineMemSet, engineReset;
//   each block [audio thread]: engineSetParameter*, engineMidiMessage*,
//     engineProcess (only while active after a successful activation),
//     engineSetParameter*, engineGetParameter(engineParamLevel);
//   engineFini once [setup thread].
// The caller serialises every call; the engine takes no lock.
#pragma once

#include <stdint.h>

#include "engine/engine_params.h"

#if !defined(KV_FLAVOUR_CLASS)
#define KV_FLAVOUR_CLASS 0
#endif

// The engine's names live in an inline namespace per flavour, so that both
// flavours can be linked into one program without clashing.
#if KV_FLAVOUR_CLASS
#define KV_ENGINE_FLAVOUR_NS engineClassFlavour
#else
#define KV_ENGINE_FLAVOUR_NS engineFunctionFlavour
#endif

inline namespace KV_ENGINE_FLAVOUR_NS {

// The engine record, defined by the implementation; embedded by value in the
// processor record, never copied or moved after engineInit.
struct synthEngine;

// Puts the record in its first state; every input parameter still needs a
// value. [setup thread, inactive]
inline void engineInit(synthEngine* e);
// Pairs with engineInit; the engine owns no memory. [setup thread, inactive]
inline void engineFini(synthEngine* e);
// Sample rate in Hz for the next engineReset. [setup thread, inactive]
inline void engineSetSampleRate(synthEngine* e, float fs);
// Bytes the engine needs for its sample; UINT64_MAX when no allocator could
// satisfy it. [setup thread, inactive]
inline uint64_t engineMemReq(const synthEngine* e);
// Hands over the caller-owned block of engineMemReq bytes, aligned for float,
// valid until the next activation. [setup thread, inactive]
inline void engineMemSet(synthEngine* e, void* block);
// Builds the sample into the block and resets the DSP state. [setup thread, inactive]
inline void engineReset(synthEngine* e);
// Sets input parameter `index` (engine_params.h) to the plain value v, mapped
// and clamped by the caller. [audio thread between blocks, or setup thread]
inline void engineSetParameter(synthEngine* e, uint64_t index, float v);
// Reads output parameter `index`; 0.0 for any other index. [audio thread]
inline float engineGetParameter(const synthEngine* e, uint64_t index);
// MIDI note numbers run from 0 to this count - 1: a data byte has seven bits.
inline constexpr int engineMidiNoteCount = 128;
// Applies one 3-byte MIDI channel message (status, note 0 … 127, velocity).
// [audio thread, or setup thread]
inline void engineMidiMessage(synthEngine* e, const uint8_t* data);
// Renders n samples into outputs[0]. No allocation, lock or system call.
// [audio thread, active]
inline void engineProcess(synthEngine* e, float* const* outputs, uint64_t n);

}  // inline namespace KV_ENGINE_FLAVOUR_NS
