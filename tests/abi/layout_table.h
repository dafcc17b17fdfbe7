// The published sizes, field offsets and method slots of the VST 3 records,
// identical on x86-64 Windows, Linux and macOS. Each list is an X-macro so the
// same facts feed run-time tables and static_asserts (also under MinGW).
#pragma once

// X(type, size, alignment)
#define KV_ABI_SIZES(X)                         \
  X(Steinberg_TBool, 1, 1)                      \
  X(Steinberg_char16, 2, 2)                     \
  X(Steinberg_tresult, 4, 4)                    \
  X(Steinberg_TUID, 16, 1)                      \
  X(Steinberg_Vst_ParamID, 4, 4)                \
  X(Steinberg_Vst_ParamValue, 8, 8)             \
  X(Steinberg_Vst_SpeakerArrangement, 8, 8)     \
  X(Steinberg_PFactoryInfo, 452, 4)             \
  X(Steinberg_PClassInfo, 116, 4)               \
  X(Steinberg_PClassInfo2, 440, 4)              \
  X(Steinberg_PClassInfoW, 696, 4)              \
  X(Steinberg_Vst_BusInfo, 276, 4)              \
  X(Steinberg_Vst_RoutingInfo, 12, 4)           \
  X(Steinberg_Vst_ParameterInfo, 792, 8)        \
  X(Steinberg_Vst_ProcessSetup, 24, 8)          \
  X(Steinberg_Vst_AudioBusBuffers, 24, 8)       \
  X(Steinberg_Vst_ProcessData, 80, 8)           \
  X(Steinberg_Vst_NoteOnEvent, 20, 4)           \
  X(Steinberg_Vst_NoteOffEvent, 16, 4)          \
  X(Steinberg_Vst_DataEvent, 16, 8)             \
  X(Steinberg_Vst_PolyPressureEvent, 12, 4)     \
  X(Steinberg_Vst_NoteExpressionValueEvent, 16, 8) \
  X(Steinberg_Vst_NoteExpressionTextEvent, 24, 8)  \
  X(Steinberg_Vst_ChordEvent, 16, 8)            \
  X(Steinberg_Vst_ScaleEvent, 16, 8)            \
  X(Steinberg_Vst_LegacyMIDICCOutEvent, 4, 1)   \
  X(Steinberg_Vst_Event, 48, 8)                 \
  X(Steinberg_Vst_ProcessContext, 112, 8)

// X(type, field, offset); nested fields give absolute offsets.
#define KV_ABI_OFFSETS(X)                                       \
  X(Steinberg_PFactoryInfo, vendor, 0)                          \
  X(Steinberg_PFactoryInfo, url, 64)                            \
  X(Steinberg_PFactoryInfo, email, 320)                         \
  X(Steinberg_PFactoryInfo, flags, 448)                         \
  X(Steinberg_PClassInfo, cid, 0)                               \
  X(Steinberg_PClassInfo, cardinality, 16)                      \
  X(Steinberg_PClassInfo, category, 20)                         \
  X(Steinberg_PClassInfo, name, 52)                             \
  X(Steinberg_PClassInfo2, cid, 0)                              \
  X(Steinberg_PClassInfo2, cardinality, 16)                     \
  X(Steinberg_PClassInfo2, category, 20)                        \
  X(Steinberg_PClassInfo2, name, 52)                            \
  X(Steinberg_PClassInfo2, classFlags, 116)                     \
  X(Steinberg_PClassInfo2, subCategories, 120)                  \
  X(Steinberg_PClassInfo2, vendor, 248)                         \
  X(Steinberg_PClassInfo2, version, 312)                        \
  X(Steinberg_PClassInfo2, sdkVersion, 376)                     \
  X(Steinberg_PClassInfoW, cid, 0)                              \
  X(Steinberg_PClassInfoW, cardinality, 16)                     \
  X(Steinberg_PClassInfoW, category, 20)                        \
  X(Steinberg_PClassInfoW, name, 52)                            \
  X(Steinberg_PClassInfoW, classFlags, 180)                     \
  X(Steinberg_PClassInfoW, subCategories, 184)                  \
  X(Steinberg_PClassInfoW, vendor, 312)                         \
  X(Steinberg_PClassInfoW, version, 440)                        \
  X(Steinberg_PClassInfoW, sdkVersion, 568)                     \
  X(Steinberg_Vst_BusInfo, mediaType, 0)                        \
  X(Steinberg_Vst_BusInfo, direction, 4)                        \
  X(Steinberg_Vst_BusInfo, channelCount, 8)                     \
  X(Steinberg_Vst_BusInfo, name, 12)                            \
  X(Steinberg_Vst_BusInfo, busType, 268)                        \
  X(Steinberg_Vst_BusInfo, flags, 272)                          \
  X(Steinberg_Vst_RoutingInfo, mediaType, 0)                    \
  X(Steinberg_Vst_RoutingInfo, busIndex, 4)                     \
  X(Steinberg_Vst_RoutingInfo, channel, 8)                      \
  X(Steinberg_Vst_ParameterInfo, id, 0)                         \
  X(Steinberg_Vst_ParameterInfo, title, 4)                      \
  X(Steinberg_Vst_ParameterInfo, shortTitle, 260)               \
  X(Steinberg_Vst_ParameterInfo, units, 516)                    \
  X(Steinberg_Vst_ParameterInfo, stepCount, 772)                \
  X(Steinberg_Vst_ParameterInfo, defaultNormalizedValue, 776)   \
  X(Steinberg_Vst_ParameterInfo, unitId, 784)                   \
  X(Steinberg_Vst_ParameterInfo, flags, 788)                    \
  X(Steinberg_Vst_ProcessSetup, processMode, 0)                 \
  X(Steinberg_Vst_ProcessSetup, symbolicSampleSize, 4)          \
  X(Steinberg_Vst_ProcessSetup, maxSamplesPerBlock, 8)          \
  X(Steinberg_Vst_ProcessSetup, sampleRate, 16)                 \
  X(Steinberg_Vst_AudioBusBuffers, numChannels, 0)              \
  X(Steinberg_Vst_AudioBusBuffers, silenceFlags, 8)             \
  X(Steinberg_Vst_AudioBusBuffers, channelBuffers32, 16)        \
  X(Steinberg_Vst_AudioBusBuffers, channelBuffers64, 16)        \
  X(Steinberg_Vst_ProcessData, processMode, 0)                  \
  X(Steinberg_Vst_ProcessData, symbolicSampleSize, 4)           \
  X(Steinberg_Vst_ProcessData, numSamples, 8)                   \
  X(Steinberg_Vst_ProcessData, numInputs, 12)                   \
  X(Steinberg_Vst_ProcessData, numOutputs, 16)                  \
  X(Steinberg_Vst_ProcessData, inputs, 24)                      \
  X(Steinberg_Vst_ProcessData, outputs, 32)                     \
  X(Steinberg_Vst_ProcessData, inputParameterChanges, 40)       \
  X(Steinberg_Vst_ProcessData, outputParameterChanges, 48)      \
  X(Steinberg_Vst_ProcessData, inputEvents, 56)                 \
  X(Steinberg_Vst_ProcessData, outputEvents, 64)                \
  X(Steinberg_Vst_ProcessData, processContext, 72)              \
  X(Steinberg_Vst_Event, busIndex, 0)                           \
  X(Steinberg_Vst_Event, sampleOffset, 4)                       \
  X(Steinberg_Vst_Event, ppqPosition, 8)                        \
  X(Steinberg_Vst_Event, flags, 16)                             \
  X(Steinberg_Vst_Event, type, 18)                              \
  X(Steinberg_Vst_Event, noteOn, 24)                            \
  X(Steinberg_Vst_Event, noteExpressionText, 24)                \
  X(Steinberg_Vst_Event, midiCCOut, 24)                         \
  X(Steinberg_Vst_Event, noteOn.channel, 24)                    \
  X(Steinberg_Vst_Event, noteOn.pitch, 26)                      \
  X(Steinberg_Vst_Event, noteOn.tuning, 28)                     \
  X(Steinberg_Vst_Event, noteOn.velocity, 32)                   \
  X(Steinberg_Vst_Event, noteOn.length, 36)                     \
  X(Steinberg_Vst_Event, noteOn.noteId, 40)                     \
  X(Steinberg_Vst_Event, noteOff.channel, 24)                   \
  X(Steinberg_Vst_Event, noteOff.pitch, 26)                     \
  X(Steinberg_Vst_Event, noteOff.velocity, 28)                  \
  X(Steinberg_Vst_Event, noteOff.noteId, 32)                    \
  X(Steinberg_Vst_Event, noteOff.tuning, 36)                    \
  X(Steinberg_Vst_ProcessContext, state, 0)

// Slots of FUnknown, shared by every table.
#define KV_ABI_FUNKNOWN_SLOTS(X, vtbl) X(vtbl, queryInterface, 0) X(vtbl, addRef, 1) X(vtbl, release, 2)

// X(table type, method, slot); the byte offset of slot n is 8 n.
#define KV_ABI_SLOTS(X)                                                                       \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_FUnknownVtbl)                                            \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_IPluginFactory3Vtbl)                                     \
  X(Steinberg_IPluginFactory3Vtbl, getFactoryInfo, 3)                                         \
  X(Steinberg_IPluginFactory3Vtbl, countClasses, 4)                                           \
  X(Steinberg_IPluginFactory3Vtbl, getClassInfo, 5)                                           \
  X(Steinberg_IPluginFactory3Vtbl, createInstance, 6)                                         \
  X(Steinberg_IPluginFactory3Vtbl, getClassInfo2, 7)                                          \
  X(Steinberg_IPluginFactory3Vtbl, getClassInfoUnicode, 8)                                    \
  X(Steinberg_IPluginFactory3Vtbl, setHostContext, 9)                                         \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IComponentVtbl)                                      \
  X(Steinberg_Vst_IComponentVtbl, initialize, 3)                                              \
  X(Steinberg_Vst_IComponentVtbl, terminate, 4)                                               \
  X(Steinberg_Vst_IComponentVtbl, getControllerClassId, 5)                                    \
  X(Steinberg_Vst_IComponentVtbl, setIoMode, 6)                                               \
  X(Steinberg_Vst_IComponentVtbl, getBusCount, 7)                                             \
  X(Steinberg_Vst_IComponentVtbl, getBusInfo, 8)                                              \
  X(Steinberg_Vst_IComponentVtbl, getRoutingInfo, 9)                                          \
  X(Steinberg_Vst_IComponentVtbl, activateBus, 10)                                            \
  X(Steinberg_Vst_IComponentVtbl, setActive, 11)                                              \
  X(Steinberg_Vst_IComponentVtbl, setState, 12)                                               \
  X(Steinberg_Vst_IComponentVtbl, getState, 13)                                               \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IAudioProcessorVtbl)                                 \
  X(Steinberg_Vst_IAudioProcessorVtbl, setBusArrangements, 3)                                 \
  X(Steinberg_Vst_IAudioProcessorVtbl, getBusArrangement, 4)                                  \
  X(Steinberg_Vst_IAudioProcessorVtbl, canProcessSampleSize, 5)                               \
  X(Steinberg_Vst_IAudioProcessorVtbl, getLatencySamples, 6)                                  \
  X(Steinberg_Vst_IAudioProcessorVtbl, setupProcessing, 7)                                    \
  X(Steinberg_Vst_IAudioProcessorVtbl, setProcessing, 8)                                      \
  X(Steinberg_Vst_IAudioProcessorVtbl, process, 9)                                            \
  X(Steinberg_Vst_IAudioProcessorVtbl, getTailSamples, 10)                                    \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IProcessContextRequirementsVtbl)                     \
  X(Steinberg_Vst_IProcessContextRequirementsVtbl, getProcessContextRequirements, 3)          \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IEditControllerVtbl)                                 \
  X(Steinberg_Vst_IEditControllerVtbl, initialize, 3)                                         \
  X(Steinberg_Vst_IEditControllerVtbl, terminate, 4)                                          \
  X(Steinberg_Vst_IEditControllerVtbl, setComponentState, 5)                                  \
  X(Steinberg_Vst_IEditControllerVtbl, setState, 6)                                           \
  X(Steinberg_Vst_IEditControllerVtbl, getState, 7)                                           \
  X(Steinberg_Vst_IEditControllerVtbl, getParameterCount, 8)                                  \
  X(Steinberg_Vst_IEditControllerVtbl, getParameterInfo, 9)                                   \
  X(Steinberg_Vst_IEditControllerVtbl, getParamStringByValue, 10)                             \
  X(Steinberg_Vst_IEditControllerVtbl, getParamValueByString, 11)                             \
  X(Steinberg_Vst_IEditControllerVtbl, normalizedParamToPlain, 12)                            \
  X(Steinberg_Vst_IEditControllerVtbl, plainParamToNormalized, 13)                            \
  X(Steinberg_Vst_IEditControllerVtbl, getParamNormalized, 14)                                \
  X(Steinberg_Vst_IEditControllerVtbl, setParamNormalized, 15)                                \
  X(Steinberg_Vst_IEditControllerVtbl, setComponentHandler, 16)                               \
  X(Steinberg_Vst_IEditControllerVtbl, createView, 17)                                        \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IMidiMappingVtbl)                                    \
  X(Steinberg_Vst_IMidiMappingVtbl, getMidiControllerAssignment, 3)                           \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_IBStreamVtbl)                                            \
  X(Steinberg_IBStreamVtbl, read, 3)                                                          \
  X(Steinberg_IBStreamVtbl, write, 4)                                                         \
  X(Steinberg_IBStreamVtbl, seek, 5)                                                          \
  X(Steinberg_IBStreamVtbl, tell, 6)                                                          \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IParameterChangesVtbl)                               \
  X(Steinberg_Vst_IParameterChangesVtbl, getParameterCount, 3)                                \
  X(Steinberg_Vst_IParameterChangesVtbl, getParameterData, 4)                                 \
  X(Steinberg_Vst_IParameterChangesVtbl, addParameterData, 5)                                 \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IParamValueQueueVtbl)                                \
  X(Steinberg_Vst_IParamValueQueueVtbl, getParameterId, 3)                                    \
  X(Steinberg_Vst_IParamValueQueueVtbl, getPointCount, 4)                                     \
  X(Steinberg_Vst_IParamValueQueueVtbl, getPoint, 5)                                          \
  X(Steinberg_Vst_IParamValueQueueVtbl, addPoint, 6)                                          \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IEventListVtbl)                                      \
  X(Steinberg_Vst_IEventListVtbl, getEventCount, 3)                                           \
  X(Steinberg_Vst_IEventListVtbl, getEvent, 4)                                                \
  X(Steinberg_Vst_IEventListVtbl, addEvent, 5)                                                \
  KV_ABI_FUNKNOWN_SLOTS(X, Steinberg_Vst_IComponentHandlerVtbl)                               \
  X(Steinberg_Vst_IComponentHandlerVtbl, beginEdit, 3)                                        \
  X(Steinberg_Vst_IComponentHandlerVtbl, performEdit, 4)                                      \
  X(Steinberg_Vst_IComponentHandlerVtbl, endEdit, 5)                                          \
  X(Steinberg_Vst_IComponentHandlerVtbl, restartComponent, 6)

// X(table type, number of slots): nothing after the last slot.
#define KV_ABI_SLOT_COUNTS(X)                                \
  X(Steinberg_FUnknownVtbl, 3)                               \
  X(Steinberg_IPluginFactory3Vtbl, 10)                       \
  X(Steinberg_Vst_IComponentVtbl, 14)                        \
  X(Steinberg_Vst_IAudioProcessorVtbl, 11)                   \
  X(Steinberg_Vst_IProcessContextRequirementsVtbl, 4)        \
  X(Steinberg_Vst_IEditControllerVtbl, 18)                   \
  X(Steinberg_Vst_IMidiMappingVtbl, 4)                       \
  X(Steinberg_IBStreamVtbl, 7)                               \
  X(Steinberg_Vst_IParameterChangesVtbl, 6)                  \
  X(Steinberg_Vst_IParamValueQueueVtbl, 7)                   \
  X(Steinberg_Vst_IEventListVtbl, 6)                         \
  X(Steinberg_Vst_IComponentHandlerVtbl, 7)

// X(interface record type): one table pointer and nothing else.
#define KV_ABI_INTERFACES(X)                  \
  X(Steinberg_FUnknown)                       \
  X(Steinberg_IPluginFactory3)                \
  X(Steinberg_Vst_IComponent)                 \
  X(Steinberg_Vst_IAudioProcessor)            \
  X(Steinberg_Vst_IProcessContextRequirements) \
  X(Steinberg_Vst_IEditController)            \
  X(Steinberg_Vst_IMidiMapping)               \
  X(Steinberg_IBStream)                       \
  X(Steinberg_Vst_IParameterChanges)          \
  X(Steinberg_Vst_IParamValueQueue)           \
  X(Steinberg_Vst_IEventList)                 \
  X(Steinberg_Vst_IComponentHandler)
