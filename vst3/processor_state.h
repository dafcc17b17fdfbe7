// The component state: the input values as one stateBlob
// (descriptor/state_blob.h). The state calls meet the audio thread only
// through paramValuesSync under the sync flag.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "abi/vst3.h"
#include "descriptor/state_blob.h"
#include "vst3/processor_record.h"
#include "vst3/record.h"
#include "vst3/state_stream.h"
#include "vst3/sync_flag.h"

// Restores the saved input values from a stream holding one stateBlob,
// clamped to their ranges (an older, shorter blob gives the inputs it lacks
// their defaults); the engine takes them at the next process. kResultFalse,
// with nothing changed, for a null or failing stream, a length no release
// wrote or a NaN. Reads at most one byte past the blob.
// [any thread, may overlap process]
static Steinberg_tresult KV_VST3_API pluginSetState(void* self, Steinberg_IBStream* stream) {
  pluginInstance* p = KV_RECORD_OF(pluginInstance, vtblIComponent, self);
  if (!stream) return Steinberg_kResultFalse;
  uint8_t buffer[stateBlobSize + 1];
  int64_t length = 0;
  if (stateRead(stream, buffer, sizeof buffer, &length) != 0) return Steinberg_kResultFalse;
  double values[stateValueCount];
  if (!stateBlobDecode(buffer, length, values)) return Steinberg_kResultFalse;

  syncFlagTake(&p->syncLock);
  syncHintSet(&p->synced, false);
  for (size_t place = 0; place < stateValueCount; ++place) {
    p->paramValuesSync[stateInputSlot[place]] = static_cast<float>(values[place]);
  }
  p->stateLoaded = true;
  syncFlagRelease(&p->syncLock);
  return Steinberg_kResultOk;
}

// Saves the agreed values as one stateBlob with a single write. kResultOk
// when the stream reports the whole blob written, else kResultFalse.
// [any thread, may overlap process; not concurrently with itself]
static Steinberg_tresult KV_VST3_API pluginGetState(void* self, Steinberg_IBStream* stream) {
  pluginInstance* p = KV_RECORD_OF(pluginInstance, vtblIComponent, self);
  if (!stream) return Steinberg_kResultFalse;
  p->stateStream = stream;
  uint8_t blob[stateBlobSize];

  syncFlagTake(&p->syncLock);
  syncHintSet(&p->synced, false);
  stateBlobEncode(p->paramValuesSync, blob);
  syncFlagRelease(&p->syncLock);

  Steinberg_int32 written = 0;
  p->stateStream->lpVtbl->write(p->stateStream, blob, static_cast<Steinberg_int32>(stateBlobSize), &written);
  return written == static_cast<Steinberg_int32>(stateBlobSize) ? Steinberg_kResultOk : Steinberg_kResultFalse;
}
