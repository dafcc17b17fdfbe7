// The processor component: one record (pluginInstance) behind the
// IComponent, IAudioProcessor and IProcessContextRequirements interfaces.
//
//   processor_record.h     the record
//   processor_lifecycle.h  identity, reference count, initialize, buses, activation
//   param_handoff.h        parameter changes into the engine (processParams)
//   process_block.h        the process call (pluginProcess)
//   processor_state.h      getState / setState (state_stream.h: stateRead)
//   processor_tables.h     the three interface tables
#pragma once

#include "vst3/processor_tables.h"
