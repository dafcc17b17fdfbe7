// The processor component: one record (pluginInstance) behind the
// IComponent, IAudioProcessor and IProcessContextRequirements interfaces.
//
//   processor_record.h     the record and its defaults
//   processor_lifecycle.h  identity, reference count, initialize, buses, activation
//   param_handoff.h        parameter changes into the engine (processParams)
//   process_block.h        the process call (pluginProcess)
//   processor_state.h      getState / setState (state_stream.h: stateRead)
//   processor_tables.h     the three interface tables
//   processor.h            creation (pluginCreate)
#pragma once

#include <stdlib.h>
#include <string.h>

#include "vst3/processor_record.h"
#include "vst3/processor_tables.h"

// A new processor record with one reference, not initialized, or null when
// memory runs out. The record is zeroed first, so no field holds leftover
// memory, then given its tables and the defaults initialize gives it: a host
// that calls into it before initialize meets a working engine, cleared flags
// and the default values (a getState saves a valid state, an activation
// plays). [any thread] Allocates.
static pluginInstance* pluginCreate() {
  pluginInstance* p = static_cast<pluginInstance*>(malloc(sizeof(pluginInstance)));
  if (p == nullptr) return nullptr;
  memset(static_cast<void*>(p), 0, sizeof *p);  // plain memory: no constructor runs on the record
  p->vtblIComponent = &pluginVtblIComponent;
  p->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
  p->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
  p->refCount = 1;
  p->hostContext = nullptr;
  p->sampleMem = nullptr;
  p->stateStream = nullptr;
  pluginSetDefaults(p);
  return p;
}
