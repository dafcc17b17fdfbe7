// The process call: parameter changes, note events, rendering (or silence)
// and the Level report, all with flush-to-zero and denormals-are-zero on.
#pragma once

#include <string.h>

#include "descriptor/descriptor.h"
#include "dsp/fast_math.h"
#include "vst3/denormals.h"
#include "vst3/param_handoff.h"
#include "vst3/processor_record.h"
#include "vst3/record.h"

// Passes each note-on and note-off event of the list to the engine as a
// three-byte MIDI message, in list order; other events, failed fetches,
// events on a channel the event bus does not have and pitches outside the
// MIDI notes 0 … 127 are skipped. [audio thread]
static inline void processEvents(pluginInstance* p, Steinberg_Vst_IEventList* events) {
  if (!events) return;
  const Steinberg_int32 count = events->lpVtbl->getEventCount(events);
  for (Steinberg_int32 i = 0; i < count; ++i) {
    Steinberg_Vst_Event e;
    if (events->lpVtbl->getEvent(events, i, &e) != Steinberg_kResultOk) continue;
    uint8_t status;
    Steinberg_int16 channel, pitch;
    float velocity;
    if (e.type == Steinberg_Vst_Event_kNoteOnEvent) {
      status = 0x90;
      channel = e.noteOn.channel;
      pitch = e.noteOn.pitch;
      velocity = e.noteOn.velocity;
    } else if (e.type == Steinberg_Vst_Event_kNoteOffEvent) {
      status = 0x80;
      channel = e.noteOff.channel;
      pitch = e.noteOff.pitch;
      velocity = e.noteOff.velocity;
    } else {
      continue;
    }
    // The event bus has 16 channels, 0 to 15. Any other number would reach
    // the status byte's message-type bits (a note-off on channel 16 would
    // become a note-on): the event is not for this bus.
    if (channel < 0 || channel >= busInfoMidiInput.channelCount) continue;
    // Likewise a pitch that is no MIDI note: its low bits would name a real
    // one (325 and -187 are 69), and a byte above 127 is no note number.
    if (pitch < 0 || pitch >= engineMidiNoteCount) continue;
    // Truncation toward zero with a defined result for a velocity out of the
    // int32 range (or NaN): 0x80000000, the same on every processor.
    const float scaled = velocity * 127.0f;
    const int32_t velocityInt = fastTruncToInt32(scaled);
    uint8_t velocityByte = static_cast<uint8_t>(velocityInt);
    // The engine takes a note-on of byte 0 for a release: a soft note-on
    // (below 1/127) or one whose byte wraps to 0 still sounds, at byte 1.
    if (status == 0x90 && velocityByte == 0 && velocity > 0.0f) velocityByte = 1;
    const uint8_t message[3] = {
        static_cast<uint8_t>(status | static_cast<uint8_t>(channel)),
        static_cast<uint8_t>(pitch),
        velocityByte,
    };
    engineMidiMessage(&p->engine, message);
  }
}

// Fills numSamples zeros into a channel, if there is one.
static inline void processSilence(float* channel, Steinberg_int32 numSamples) {
  if (channel && numSamples > 0) memset(channel, 0, static_cast<size_t>(numSamples) * sizeof(float));
}

// Active block: gathers the output channels in bus order; the first goes to
// the engine, any further channels are silenced. With no usable first channel
// (none at all, or a null pointer) and samples to render, the engine is not
// called, so it neither writes through an old pointer nor advances on a block
// nobody hears. A block of no samples still reaches the engine, which writes
// nothing then. [audio thread, active]
static inline void processRender(pluginInstance* p, Steinberg_Vst_ProcessData* data, Steinberg_int32 numSamples) {
  Steinberg_int32 gathered = 0;
  p->outputs[0] = nullptr;
  if (data->outputs) {
    for (Steinberg_int32 b = 0; b < data->numOutputs; ++b) {
      const Steinberg_Vst_AudioBusBuffers& bus = data->outputs[b];
      // A bus without a channel array has nothing to render into or silence,
      // whatever channel count it claims (INT32_MAX would be walked in full).
      if (!bus.channelBuffers32) continue;
      for (Steinberg_int32 c = 0; c < bus.numChannels; ++c) {
        float* channel = bus.channelBuffers32[c];
        if (gathered < KV_PROCESSOR_OUTPUT_CHANNELS) {
          p->outputs[gathered++] = channel;  // counts no further than it stores
        } else {
          processSilence(channel, numSamples);
        }
      }
    }
  }
  if (p->outputs[0] || numSamples == 0) engineProcess(&p->engine, p->outputs, static_cast<uint64_t>(numSamples));
}

// Inactive block: every channel of every output bus gets numSamples zeros.
// [audio thread]
static inline void processSilenceAll(Steinberg_Vst_ProcessData* data, Steinberg_int32 numSamples) {
  if (!data->outputs) return;
  for (Steinberg_int32 b = 0; b < data->numOutputs; ++b) {
    const Steinberg_Vst_AudioBusBuffers& bus = data->outputs[b];
    if (!bus.channelBuffers32) continue;
    for (Steinberg_int32 c = 0; c < bus.numChannels; ++c) processSilence(bus.channelBuffers32[c], numSamples);
  }
}

// Reports the meter reading, clamped to the Level range, when it differs
// from the last one the host took; the point goes at the block's last sample
// (offset 0 for a block of no samples). A reading the host could not take
// (no output list, no queue, a refused point) is not counted as sent, so the
// next block reports again. [audio thread]
static inline void processLevelReport(pluginInstance* p, Steinberg_Vst_ProcessData* data, Steinberg_int32 numSamples) {
  const parameterData& level = parameterOutData[0];
  const float reading = static_cast<float>(paramClampPlain(level, engineGetParameter(&p->engine, level.engineIndex)));
  if (reading == p->levelSent) return;
  Steinberg_Vst_IParameterChanges* out = data->outputParameterChanges;
  if (!out) return;
  const Steinberg_Vst_ParamID id = paramIdLevel;
  Steinberg_int32 index = 0;
  Steinberg_Vst_IParamValueQueue* q = out->lpVtbl->addParameterData(out, &id, &index);
  if (!q) return;
  const Steinberg_int32 offset = numSamples > 0 ? numSamples - 1 : 0;
  if (q->lpVtbl->addPoint(q, offset, paramMapToNormalized(level, static_cast<double>(reading)), &index) == Steinberg_kResultOk) {
    p->levelSent = reading;
  }
}

// IAudioProcessor::process: renders one block, kResultOk. A negative
// numSamples counts as a block of no samples. A block of any sample size but
// 32-bit is refused with kResultFalse: its buffers are not float32, so
// nothing else of it is read and nothing written. A null data is refused
// with kInvalidArgument, the processor unchanged. No allocation, no waiting.
// [audio thread, active]
static Steinberg_tresult KV_VST3_API pluginProcess(void* self, Steinberg_Vst_ProcessData* data) {
  pluginInstance* p = KV_RECORD_OF(pluginInstance, vtblIAudioProcessor, self);
  if (data == nullptr) return Steinberg_kInvalidArgument;
  if (data->symbolicSampleSize != Steinberg_Vst_SymbolicSampleSizes_kSample32) return Steinberg_kResultFalse;
  const uint32_t savedMode = denormalsOn();
  const Steinberg_int32 numSamples = data->numSamples > 0 ? data->numSamples : 0;

  // The hand-off flag is needed when the block brings changes or a state
  // call has been made since the last sync step; then it is tried once, at
  // the start, and when it is ours it stays so until both passes are done:
  // one exchange a block, none for a block with nothing to hand over. Only
  // when a state call held it at the start is it tried again for the after
  // pass.
  Steinberg_Vst_IParameterChanges* changes = data->inputParameterChanges;
  const Steinberg_int32 queues = paramQueueCount(changes);
  const bool needed = queues > 0 || !syncHintGet(&p->synced);
  const bool heldBefore = needed && syncFlagTry(&p->syncLock);
  if (heldBefore) paramSync(p);
  const bool later = processParams(p, changes, queues, 1, heldBefore);
  processEvents(p, data->inputEvents);
  if (p->active) {
    processRender(p, data, numSamples);
  } else {
    processSilenceAll(data, numSamples);
  }
  const bool ours = heldBefore || (needed && syncFlagTry(&p->syncLock));
  if (ours && !heldBefore) paramSync(p);
  if (later) processParams(p, changes, queues, 0, ours);
  if (ours) syncFlagRelease(&p->syncLock);
  processLevelReport(p, data, numSamples);

  denormalsRestore(savedMode);
  return Steinberg_kResultOk;
}
