// The processor component's three interface tables, in slot order.
#pragma once

#include "vst3/process_block.h"
#include "vst3/processor_lifecycle.h"
#include "vst3/processor_state.h"

// Constant tables through which a host's calls on a processor record reach the plugin functions,
// one table per interface pointer in the record. Entries are matched to slots by position alone,
// so the order must follow the ABI struct; pluginSetState and pluginGetState share a signature,
// and swapping them would still compile.
static const Steinberg_Vst_IComponentVtbl pluginVtblIComponent = {
    pluginIComponentQueryInterface,  // 0
    pluginIComponentAddRef,          // 1
    pluginIComponentRelease,         // 2
    pluginInitialize,                // 3
    pluginTerminate,                 // 4
    pluginGetControllerClassId,      // 5
    pluginSetIoMode,                 // 6
    pluginGetBusCount,               // 7
    pluginGetBusInfo,                // 8
    pluginGetRoutingInfo,            // 9
    pluginActivateBus,               // 10
    pluginSetActive,                 // 11
    pluginSetState,                  // 12
    pluginGetState,                  // 13
};

// Calls through this table pass the address of the record's second field, 8 bytes in with 64-bit
// pointers. Functions that step back by the vtblIComponent offset, 0, would take that address for
// the record, so they cannot be reused here.
static const Steinberg_Vst_IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    pluginIAudioProcessorQueryInterface,  // 0
    pluginIAudioProcessorAddRef,          // 1
    pluginIAudioProcessorRelease,         // 2
    pluginSetBusArrangements,             // 3
    pluginGetBusArrangement,              // 4
    pluginCanProcessSampleSize,           // 5
    pluginGetLatencySamples,              // 6
    pluginSetupProcessing,                // 7
    pluginSetProcessing,                  // 8
    pluginProcess,                        // 9
    pluginGetTailSamples,                 // 10
};

// Here self lies two pointers into the record, 16 bytes on 64-bit, hence a third set of the first
// three entries, though the reference count is shared.
static const Steinberg_Vst_IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    pluginIProcessContextRequirementsQueryInterface,  // 0
    pluginIProcessContextRequirementsAddRef,          // 1
    pluginIProcessContextRequirementsRelease,         // 2
    pluginGetProcessContextRequirements,              // 3
};
