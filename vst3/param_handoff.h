// Parameter hand-off: the one routine that moves parameter values into the
// engine, keeping the engine, the host's latest values and the values shared
// with the state calls consistent without ever making the audio thread wait.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "abi/vst3.h"
#include "descriptor/parameters.h"
#include "dsp/fast_math.h"
#include "vst3/processor_record.h"
#include "vst3/sync_flag.h"

// Gives the engine the plain value of a slot. [audio thread]
static inline void paramApply(pluginInstance* p, size_t slot, float value) {
  engineSetParameter(&p->engine, parameterInData[slot].engineIndex, value);
}

// Sync step, run with the flag held: brings the engine, paramValues and
// paramValuesSync together after a state call cleared `synced`. [audio thread]
static inline void paramSync(pluginInstance* p) {
  const bool synced = syncHintGet(&p->synced);
  if (!synced && p->stateLoaded) {
    // setState's values win over changes that reached only paramValues.
    for (size_t i = 0; i < parameterInCount; ++i) {
      paramApply(p, i, p->paramValuesSync[i]);
      p->paramValues[i] = p->paramValuesSync[i];
    }
  } else if (!synced) {
    // Changes that arrived while getState held the flag.
    for (size_t i = 0; i < parameterInCount; ++i) {
      if (!(p->paramValues[i] == p->paramValuesSync[i])) {
        p->paramValuesSync[i] = p->paramValues[i];
        paramApply(p, i, p->paramValues[i]);
      }
    }
  }
  syncHintSet(&p->synced, true);
  p->stateLoaded = false;
}

// Whether the after pass can find anything in a queue whose point count is
// n and whose point 0 the before pass fetched (`fetched`) at `offset`: only
// a queue with one point, fetched, at offset 0 or before, has nothing for
// it, since the after pass takes the last point and only after offset 0.
static inline bool paramQueueHasLater(Steinberg_int32 n, bool fetched, Steinberg_int32 offset) {
  return n > 1 || !fetched || offset > 0;
}

// The number of queues in the block's parameter changes (0 for none, or for
// a count below 0). [audio thread]
static inline Steinberg_int32 paramQueueCount(Steinberg_Vst_IParameterChanges* changes) {
  const Steinberg_int32 count = changes ? changes->lpVtbl->getParameterCount(changes) : 0;
  return count > 0 ? count : 0;
}

// Takes the block's parameter changes, `count` queues of `changes` (its
// paramQueueCount): in the before pass (before != 0) the first point of each
// queue if it lies at offset 0, in the after pass the last point if it lies
// after offset 0. With the flag (`ours`, held by the caller) each change
// also reaches paramValuesSync and the engine; without it, only paramValues.
// NaN points are ignored. The before pass returns whether some queue may
// hold a point for the after pass (the host's lists stay as they are
// through the process call, so the after pass can be left out when none
// does); the after pass returns false. Allocates nothing, never waits.
// [audio thread]
static inline bool processParams(pluginInstance* p, Steinberg_Vst_IParameterChanges* changes, Steinberg_int32 count,
                                 uint8_t before, bool ours) {
  bool later = false;
  for (Steinberg_int32 i = 0; i < count; ++i) {
    Steinberg_Vst_IParamValueQueue* q = changes->lpVtbl->getParameterData(changes, i);
    if (!q) continue;
    const Steinberg_int32 n = q->lpVtbl->getPointCount(q);
    if (n <= 0) continue;
    Steinberg_int32 offset = 0;
    Steinberg_Vst_ParamValue normalized = 0.0;
    const bool fetched = q->lpVtbl->getPoint(q, before ? 0 : n - 1, &offset, &normalized) == Steinberg_kResultOk;
    if (before) later = later || paramQueueHasLater(n, fetched, offset);
    if (!fetched) continue;
    if (before ? offset != 0 : offset <= 0) continue;
    const int found = parameterSlotOfId(q->lpVtbl->getParameterId(q));
    if (found < 0) continue;
    const size_t slot = static_cast<size_t>(found);
    // A NaN would pass the clamp and reach the gain smoother, which never
    // recovers from it; setState refuses NaN for the same reason.
    if (strictIsNan(normalized)) continue;
    const double value = paramStoredValue(parameterInData[slot], normalized);
    if (value == static_cast<double>(p->paramValues[slot])) continue;
    // Under flush-to-zero: a value just below 2^-126 keeps x86's 2^-126.
    const float stored = fastRoundToFloat(value);
    p->paramValues[slot] = stored;
    if (ours) {
      p->paramValuesSync[slot] = stored;
      paramApply(p, slot, stored);
    }
  }
  return later;
}
