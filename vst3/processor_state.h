// The component state: Volume and Master tune as the 8-byte stateBlob, two
// little-endian float32 plain values in slot order. The state calls meet the
// audio thread only through paramValuesSync under the sync flag.
#pragma once

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "descriptor/descriptor.h"
#include "vst3/processor_record.h"
#include "vst3/record.h"
#include "vst3/state_stream.h"
#include "vst3/sync_flag.h"

#define KV_STATE_BLOB_SIZE 8

// Restores the two values from a stream holding exactly one stateBlob,
// clamped to their ranges; the engine takes them at the next process.
// kResultFalse, with nothing changed, for a null or failing stream, a length
// other than 8 or a NaN. [any thread, may overlap process]
static Steinberg_tresult KV_VST3_API pluginSetState(void* self, Steinberg_IBStream* stream) {
  pluginInstance* p = KV_RECORD_OF(pluginInstance, vtblIComponent, self);
  if (!stream) return Steinberg_kResultFalse;
  void* buffer = nullptr;
  Steinberg_int64 length = 0;
  if (stateRead(stream, &buffer, &length) != 0) return Steinberg_kResultFalse;
  if (length != KV_STATE_BLOB_SIZE) {
    free(buffer);
    return Steinberg_kResultFalse;
  }
  float values[2];
  memcpy(values, buffer, sizeof values);
  free(buffer);
  if (isnan(values[0]) || isnan(values[1])) return Steinberg_kResultFalse;

  syncFlagTake(&p->syncLock);
  p->synced = false;
  for (int i = 0; i < 2; ++i) {
    double v = values[i];
    if (v < parameterInData[i].minValue) {
      v = parameterInData[i].minValue;
    } else if (v > parameterInData[i].maxValue) {
      v = parameterInData[i].maxValue;
    }
    p->paramValuesSync[i] = static_cast<float>(v);
  }
  p->stateLoaded = true;
  syncFlagRelease(&p->syncLock);
  return Steinberg_kResultOk;
}

// Saves the two agreed values as one stateBlob with a single write.
// kResultOk when the stream reports all 8 bytes written, else kResultFalse.
// [any thread, may overlap process; not concurrently with itself]
static Steinberg_tresult KV_VST3_API pluginGetState(void* self, Steinberg_IBStream* stream) {
  pluginInstance* p = KV_RECORD_OF(pluginInstance, vtblIComponent, self);
  if (!stream) return Steinberg_kResultFalse;
  p->stateStream = stream;
  void* buffer = malloc(KV_STATE_BLOB_SIZE);
  if (!buffer) return Steinberg_kResultFalse;

  syncFlagTake(&p->syncLock);
  p->synced = false;
  memcpy(buffer, p->paramValuesSync, KV_STATE_BLOB_SIZE);
  syncFlagRelease(&p->syncLock);

  Steinberg_int32 written = 0;
  p->stateStream->lpVtbl->write(p->stateStream, buffer, KV_STATE_BLOB_SIZE, &written);
  free(buffer);
  return written == KV_STATE_BLOB_SIZE ? Steinberg_kResultOk : Steinberg_kResultFalse;
}
