/*
 * Builds the data for one process call and keeps the memory behind it. The constructor attaches
 * the lists; each added bus then gets its own buffers and pointer array, and data is updated to
 * count it.
 */
#include "host/process_block.h"

#include <string.h>

namespace kvhost {

ProcessBlock::ProcessBlock(Steinberg_int32 numSamples) : samples_(numSamples > 0 ? static_cast<size_t>(numSamples) : 0) {
  // Zeroing first leaves the bus counts at 0 and the pointers not set below null.
  memset(&data, 0, sizeof data);
  data.processMode = Steinberg_Vst_ProcessModes_kRealtime;
  data.symbolicSampleSize = Steinberg_Vst_SymbolicSampleSizes_kSample32;
  data.numSamples = numSamples;
  data.inputParameterChanges = in.changes();
  data.outputParameterChanges = out.changes();
  data.inputEvents = events.list();
}

Steinberg_Vst_AudioBusBuffers& ProcessBlock::addBus(std::vector<Steinberg_Vst_AudioBusBuffers>& buses,
                                                    std::vector<Channels>& owned, Steinberg_int32 numChannels, float fill) {
  Steinberg_Vst_AudioBusBuffers bus;
  memset(&bus, 0, sizeof bus);
  bus.numChannels = numChannels;
  Channels channels;
  if (numChannels > 0) {
    const size_t count = static_cast<size_t>(numChannels);
    pointerArrays_.emplace_back(new Steinberg_Vst_Sample32*[count]);
    for (size_t c = 0; c < count; ++c) {
      channels.emplace_back(new float[samples_]);  // new float[0] too gives a pointer of its own
      for (size_t i = 0; i < samples_; ++i) channels.back()[i] = fill;
      pointerArrays_.back()[c] = channels.back().get();
    }
    // The bus holds only a raw pointer; pointerArrays_ and owned keep the memory alive when the
    // bus record itself moves.
    bus.channelBuffers32 = pointerArrays_.back().get();
  }
  owned.push_back(std::move(channels));
  buses.push_back(bus);
  return buses.back();
}

Steinberg_Vst_AudioBusBuffers& ProcessBlock::addOutput(Steinberg_int32 numChannels, float fill) {
  Steinberg_Vst_AudioBusBuffers& bus = addBus(outputs_, outChannels_, numChannels, fill);
  data.numOutputs = static_cast<Steinberg_int32>(outputs_.size());
  // Set again after each bus because push_back may have moved the vector's storage.
  data.outputs = outputs_.data();
  return bus;
}

Steinberg_Vst_AudioBusBuffers& ProcessBlock::addInput(Steinberg_int32 numChannels, float fill) {
  Steinberg_Vst_AudioBusBuffers& bus = addBus(inputs_, inChannels_, numChannels, fill);
  data.numInputs = static_cast<Steinberg_int32>(inputs_.size());
  data.inputs = inputs_.data();
  return bus;
}

std::vector<float> ProcessBlock::outputSamples(size_t bus, size_t c) const {
  // Reads the block's own buffer at its constructed length, so a re-pointed channel or a lowered
  // data.numSamples does not change what is copied.
  const float* channel = outputChannel(bus, c);
  return std::vector<float>(channel, channel + samples_);
}

}  // namespace kvhost
