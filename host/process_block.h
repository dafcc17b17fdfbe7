// The host side of one process call: a ProcessData and everything it points
// at (audio buses and their channels, parameter changes in and out, an event
// list), assembled in one place for every test, benchmark and tool.
//
// A new block has no audio bus, real-time mode, 32-bit samples, and the three
// lists attached. Buses are added with addOutput and addInput. Everything in
// data stays the caller's to change afterwards: detach a list (null), lower
// numSamples for a shorter last block, set a process context, give a bus a
// lying channel count, or point a channel at memory of the caller's own.
#pragma once

#include <stddef.h>

#include <memory>
#include <vector>

#include "host/event_list.h"
#include "host/parameter_changes.h"

namespace kvhost {

class ProcessBlock {
 public:
  // A block of numSamples samples; a count of zero or less gives channels of
  // no sample (the count still goes into data as it is).
  explicit ProcessBlock(Steinberg_int32 numSamples);
  ProcessBlock(const ProcessBlock&) = delete;
  ProcessBlock& operator=(const ProcessBlock&) = delete;

  // Appends an output (input) bus of numChannels channels, each filled with
  // fill, and counts it in data. numChannels of zero or less gives a bus with
  // that count and no channel array. The reference is good until the next
  // bus of the same direction is added.
  Steinberg_Vst_AudioBusBuffers& addOutput(Steinberg_int32 numChannels, float fill = 0.0f);
  Steinberg_Vst_AudioBusBuffers& addInput(Steinberg_int32 numChannels, float fill = 0.0f);

  // The buses as handed to the plug-in (what data.outputs and data.inputs
  // point at unless the caller re-pointed them).
  size_t outputCount() const { return outputs_.size(); }
  size_t inputCount() const { return inputs_.size(); }
  Steinberg_Vst_AudioBusBuffers& output(size_t bus) { return outputs_[bus]; }
  Steinberg_Vst_AudioBusBuffers& input(size_t bus) { return inputs_[bus]; }

  // Length of every channel buffer: numSamples as constructed, at least 0.
  size_t samples() const { return samples_; }
  // The channels this block allocated for output bus `bus`, and channel c's
  // buffer: exactly samples() long (a sanitizer sees a write past it), never
  // null, whatever the bus's pointer array holds now.
  size_t outputChannelCount(size_t bus) const { return outChannels_[bus].size(); }
  float* outputChannel(size_t bus, size_t c) { return outChannels_[bus][c].get(); }
  const float* outputChannel(size_t bus, size_t c) const { return outChannels_[bus][c].get(); }
  // A copy of that channel's samples.
  std::vector<float> outputSamples(size_t bus, size_t c) const;

  // One process call of the plug-in with this block.
  Steinberg_tresult process(Steinberg_Vst_IAudioProcessor* processor) { return processor->lpVtbl->process(processor, &data); }

  Steinberg_Vst_ProcessData data;
  ParameterChanges in, out;  // data.inputParameterChanges, data.outputParameterChanges
  EventList events;          // data.inputEvents

 private:
  using Channels = std::vector<std::unique_ptr<float[]>>;
  Steinberg_Vst_AudioBusBuffers& addBus(std::vector<Steinberg_Vst_AudioBusBuffers>& buses, std::vector<Channels>& owned,
                                        Steinberg_int32 numChannels, float fill);

  size_t samples_;
  std::vector<Steinberg_Vst_AudioBusBuffers> outputs_, inputs_;
  std::vector<Channels> outChannels_, inChannels_;  // per bus, the buffers allocated
  // Per bus with channels, the channel pointer array handed over, each in an
  // allocation of its own so that it never moves when a bus is added.
  std::vector<std::unique_ptr<Steinberg_Vst_Sample32*[]>> pointerArrays_;
};

}  // namespace kvhost
