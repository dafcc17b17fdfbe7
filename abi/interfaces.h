// VST 3 binary interface: interface records and their tables of methods.
//
// An interface pointer points at a record whose first field points at a
// static table of functions; slot n of the table is at byte offset 8 n. Every
// method takes the interface pointer first. The tables below list the slots in
// the published order, base interface first (FUnknown's three slots open
// every table). tests/abi checks each slot's offset.
#pragma once

#include "abi/structs.h"

struct Steinberg_FUnknown;
struct Steinberg_IBStream;
struct Steinberg_Vst_IParamValueQueue;
struct Steinberg_Vst_IComponentHandler;
struct Steinberg_IPlugView;

// Slots 0–2 of every interface.
#define KV_VST3_FUNKNOWN_SLOTS                                                               \
  /* Stores the requested interface pointer and adds a reference, or stores null and */     \
  /* returns kNoInterface. */                                                               \
  Steinberg_tresult(KV_VST3_API* queryInterface)(void* self, const Steinberg_TUID iid, void** obj); \
  /* Adds a reference; returns the new count. */                                            \
  Steinberg_uint32(KV_VST3_API* addRef)(void* self);                                        \
  /* Drops a reference; returns the new count; the object is gone once it is 0. */          \
  Steinberg_uint32(KV_VST3_API* release)(void* self)

// Slots 3–4 of IComponent and IEditController.
#define KV_VST3_IPLUGINBASE_SLOTS                                                            \
  /* Gives the object its host context; refused when already initialized. */                \
  Steinberg_tresult(KV_VST3_API* initialize)(void* self, struct Steinberg_FUnknown* context); \
  /* Ends the initialized state. */                                                         \
  Steinberg_tresult(KV_VST3_API* terminate)(void* self)

// ---- FUnknown ------------------------------------------------------------

typedef struct Steinberg_FUnknownVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
} Steinberg_FUnknownVtbl;

typedef struct Steinberg_FUnknown {
  const Steinberg_FUnknownVtbl* lpVtbl;
} Steinberg_FUnknown;

// ---- IPluginFactory, IPluginFactory2, IPluginFactory3 (one table) ---------

typedef struct Steinberg_IPluginFactory3Vtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // IPluginFactory
  Steinberg_tresult(KV_VST3_API* getFactoryInfo)(void* self, Steinberg_PFactoryInfo* info);
  Steinberg_int32(KV_VST3_API* countClasses)(void* self);
  Steinberg_tresult(KV_VST3_API* getClassInfo)(void* self, Steinberg_int32 index, Steinberg_PClassInfo* info);
  // cid and iid point at 16 TUID bytes; obj receives the new object's interface.
  Steinberg_tresult(KV_VST3_API* createInstance)(void* self, Steinberg_FIDString cid, Steinberg_FIDString iid, void** obj);
  // IPluginFactory2
  Steinberg_tresult(KV_VST3_API* getClassInfo2)(void* self, Steinberg_int32 index, Steinberg_PClassInfo2* info);
  // IPluginFactory3
  Steinberg_tresult(KV_VST3_API* getClassInfoUnicode)(void* self, Steinberg_int32 index, Steinberg_PClassInfoW* info);
  Steinberg_tresult(KV_VST3_API* setHostContext)(void* self, struct Steinberg_FUnknown* context);
} Steinberg_IPluginFactory3Vtbl;

typedef struct Steinberg_IPluginFactory3 {
  const Steinberg_IPluginFactory3Vtbl* lpVtbl;
} Steinberg_IPluginFactory3;

// ---- IComponent ------------------------------------------------------------

typedef struct Steinberg_Vst_IComponentVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  KV_VST3_IPLUGINBASE_SLOTS;
  Steinberg_tresult(KV_VST3_API* getControllerClassId)(void* self, Steinberg_TUID classId);
  Steinberg_tresult(KV_VST3_API* setIoMode)(void* self, Steinberg_Vst_IoMode mode);
  Steinberg_int32(KV_VST3_API* getBusCount)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir);
  Steinberg_tresult(KV_VST3_API* getBusInfo)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir,
                                            Steinberg_int32 index, Steinberg_Vst_BusInfo* bus);
  Steinberg_tresult(KV_VST3_API* getRoutingInfo)(void* self, Steinberg_Vst_RoutingInfo* inInfo, Steinberg_Vst_RoutingInfo* outInfo);
  Steinberg_tresult(KV_VST3_API* activateBus)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir,
                                             Steinberg_int32 index, Steinberg_TBool state);
  Steinberg_tresult(KV_VST3_API* setActive)(void* self, Steinberg_TBool state);
  Steinberg_tresult(KV_VST3_API* setState)(void* self, struct Steinberg_IBStream* state);
  Steinberg_tresult(KV_VST3_API* getState)(void* self, struct Steinberg_IBStream* state);
} Steinberg_Vst_IComponentVtbl;

typedef struct Steinberg_Vst_IComponent {
  const Steinberg_Vst_IComponentVtbl* lpVtbl;
} Steinberg_Vst_IComponent;

// ---- IAudioProcessor -------------------------------------------------------

typedef struct Steinberg_Vst_IAudioProcessorVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_tresult(KV_VST3_API* setBusArrangements)(void* self, Steinberg_Vst_SpeakerArrangement* inputs, Steinberg_int32 numIns,
                                                    Steinberg_Vst_SpeakerArrangement* outputs, Steinberg_int32 numOuts);
  Steinberg_tresult(KV_VST3_API* getBusArrangement)(void* self, Steinberg_Vst_BusDirection dir, Steinberg_int32 index,
                                                   Steinberg_Vst_SpeakerArrangement* arr);
  Steinberg_tresult(KV_VST3_API* canProcessSampleSize)(void* self, Steinberg_int32 symbolicSampleSize);
  Steinberg_uint32(KV_VST3_API* getLatencySamples)(void* self);
  Steinberg_tresult(KV_VST3_API* setupProcessing)(void* self, Steinberg_Vst_ProcessSetup* setup);
  Steinberg_tresult(KV_VST3_API* setProcessing)(void* self, Steinberg_TBool state);
  Steinberg_tresult(KV_VST3_API* process)(void* self, Steinberg_Vst_ProcessData* data);
  Steinberg_uint32(KV_VST3_API* getTailSamples)(void* self);
} Steinberg_Vst_IAudioProcessorVtbl;

typedef struct Steinberg_Vst_IAudioProcessor {
  const Steinberg_Vst_IAudioProcessorVtbl* lpVtbl;
} Steinberg_Vst_IAudioProcessor;

// ---- IProcessContextRequirements -----------------------------------------

typedef struct Steinberg_Vst_IProcessContextRequirementsVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_uint32(KV_VST3_API* getProcessContextRequirements)(void* self);
} Steinberg_Vst_IProcessContextRequirementsVtbl;

typedef struct Steinberg_Vst_IProcessContextRequirements {
  const Steinberg_Vst_IProcessContextRequirementsVtbl* lpVtbl;
} Steinberg_Vst_IProcessContextRequirements;

// ---- IEditController -------------------------------------------------------

typedef struct Steinberg_Vst_IEditControllerVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  KV_VST3_IPLUGINBASE_SLOTS;
  Steinberg_tresult(KV_VST3_API* setComponentState)(void* self, struct Steinberg_IBStream* state);
  Steinberg_tresult(KV_VST3_API* setState)(void* self, struct Steinberg_IBStream* state);
  Steinberg_tresult(KV_VST3_API* getState)(void* self, struct Steinberg_IBStream* state);
  Steinberg_int32(KV_VST3_API* getParameterCount)(void* self);
  Steinberg_tresult(KV_VST3_API* getParameterInfo)(void* self, Steinberg_int32 paramIndex, Steinberg_Vst_ParameterInfo* info);
  // string: the host's buffer of 128 UTF-16 units, terminator included.
  Steinberg_tresult(KV_VST3_API* getParamStringByValue)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue valueNormalized,
                                                       Steinberg_Vst_TChar* string);
  Steinberg_tresult(KV_VST3_API* getParamValueByString)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_TChar* string,
                                                       Steinberg_Vst_ParamValue* valueNormalized);
  Steinberg_Vst_ParamValue(KV_VST3_API* normalizedParamToPlain)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue valueNormalized);
  Steinberg_Vst_ParamValue(KV_VST3_API* plainParamToNormalized)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue plainValue);
  Steinberg_Vst_ParamValue(KV_VST3_API* getParamNormalized)(void* self, Steinberg_Vst_ParamID id);
  Steinberg_tresult(KV_VST3_API* setParamNormalized)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue value);
  Steinberg_tresult(KV_VST3_API* setComponentHandler)(void* self, struct Steinberg_Vst_IComponentHandler* handler);
  struct Steinberg_IPlugView*(KV_VST3_API* createView)(void* self, Steinberg_FIDString name);
} Steinberg_Vst_IEditControllerVtbl;

typedef struct Steinberg_Vst_IEditController {
  const Steinberg_Vst_IEditControllerVtbl* lpVtbl;
} Steinberg_Vst_IEditController;

// ---- IMidiMapping ----------------------------------------------------------

typedef struct Steinberg_Vst_IMidiMappingVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_tresult(KV_VST3_API* getMidiControllerAssignment)(void* self, Steinberg_int32 busIndex, Steinberg_int16 channel,
                                                             Steinberg_Vst_CtrlNumber midiControllerNumber, Steinberg_Vst_ParamID* id);
} Steinberg_Vst_IMidiMappingVtbl;

typedef struct Steinberg_Vst_IMidiMapping {
  const Steinberg_Vst_IMidiMappingVtbl* lpVtbl;
} Steinberg_Vst_IMidiMapping;

// ---- Host side: IBStream ---------------------------------------------------

typedef struct Steinberg_IBStreamVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // numBytesRead / numBytesWritten / result may be null.
  Steinberg_tresult(KV_VST3_API* read)(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesRead);
  Steinberg_tresult(KV_VST3_API* write)(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesWritten);
  Steinberg_tresult(KV_VST3_API* seek)(void* self, Steinberg_int64 pos, Steinberg_int32 mode, Steinberg_int64* result);
  Steinberg_tresult(KV_VST3_API* tell)(void* self, Steinberg_int64* pos);
} Steinberg_IBStreamVtbl;

typedef struct Steinberg_IBStream {
  const Steinberg_IBStreamVtbl* lpVtbl;
} Steinberg_IBStream;

// ---- Host side: IParamValueQueue, IParameterChanges ------------------------

typedef struct Steinberg_Vst_IParamValueQueueVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_Vst_ParamID(KV_VST3_API* getParameterId)(void* self);
  Steinberg_int32(KV_VST3_API* getPointCount)(void* self);
  Steinberg_tresult(KV_VST3_API* getPoint)(void* self, Steinberg_int32 index, Steinberg_int32* sampleOffset, Steinberg_Vst_ParamValue* value);
  Steinberg_tresult(KV_VST3_API* addPoint)(void* self, Steinberg_int32 sampleOffset, Steinberg_Vst_ParamValue value, Steinberg_int32* index);
} Steinberg_Vst_IParamValueQueueVtbl;

typedef struct Steinberg_Vst_IParamValueQueue {
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
} Steinberg_Vst_IParamValueQueue;

typedef struct Steinberg_Vst_IParameterChangesVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_int32(KV_VST3_API* getParameterCount)(void* self);
  Steinberg_Vst_IParamValueQueue*(KV_VST3_API* getParameterData)(void* self, Steinberg_int32 index);
  Steinberg_Vst_IParamValueQueue*(KV_VST3_API* addParameterData)(void* self, const Steinberg_Vst_ParamID* id, Steinberg_int32* index);
} Steinberg_Vst_IParameterChangesVtbl;

typedef struct Steinberg_Vst_IParameterChanges {
  const Steinberg_Vst_IParameterChangesVtbl* lpVtbl;
} Steinberg_Vst_IParameterChanges;

// ---- Host side: IEventList -------------------------------------------------

typedef struct Steinberg_Vst_IEventListVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_int32(KV_VST3_API* getEventCount)(void* self);
  Steinberg_tresult(KV_VST3_API* getEvent)(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e);
  Steinberg_tresult(KV_VST3_API* addEvent)(void* self, Steinberg_Vst_Event* e);
} Steinberg_Vst_IEventListVtbl;

typedef struct Steinberg_Vst_IEventList {
  const Steinberg_Vst_IEventListVtbl* lpVtbl;
} Steinberg_Vst_IEventList;

// ---- Host side: IComponentHandler ------------------------------------------

typedef struct Steinberg_Vst_IComponentHandlerVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  Steinberg_tresult(KV_VST3_API* beginEdit)(void* self, Steinberg_Vst_ParamID id);
  Steinberg_tresult(KV_VST3_API* performEdit)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue valueNormalized);
  Steinberg_tresult(KV_VST3_API* endEdit)(void* self, Steinberg_Vst_ParamID id);
  Steinberg_tresult(KV_VST3_API* restartComponent)(void* self, Steinberg_int32 flags);
} Steinberg_Vst_IComponentHandlerVtbl;

typedef struct Steinberg_Vst_IComponentHandler {
  const Steinberg_Vst_IComponentHandlerVtbl* lpVtbl;
} Steinberg_Vst_IComponentHandler;
