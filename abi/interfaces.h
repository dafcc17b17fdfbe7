// VST 3 binary interface: interface records and their tables of methods.
//
// An interface pointer points at a record whose first field points at a
// static table of functions; slot n of the table is at byte offset 8 n. Every
// method takes the interface pointer first. The tables below list the slots in
// the published order, base interface first (FUnknown's three slots open
// every table). tests/abi checks each slot's offset.
//
// Each slot carries its contract in a line and a thread tag: what any
// implementation does, and which thread may call it in which state. The
// functions that fill the slots repeat the tag and say what they do in
// particular.
//
// Thread tags. This is their one definition; the shell, the engine and the
// DSP library use the same words.
//   [any thread]         any host thread. Alone, the tag also allows calls at
//                        the same time as any other call: the call touches no
//                        mutable state. What follows a comma narrows it.
//   [setup thread]       the host thread that loads the module and creates,
//                        initializes, sets up, activates and terminates the
//                        processor: one call at a time, never while process
//                        runs on the same object.
//   [audio thread]       the host's processing thread, inside process: one
//                        block at a time, real-time (no allocation, lock,
//                        waiting or system call).
//   [state thread]       a host thread that saves or loads the processor's
//                        state: any thread but the audio thread, possibly
//                        while process runs.
//   [controller thread]  whichever host thread talks to the controller; the
//                        host uses one at a time, so nothing on the
//                        controller is locked or atomic.
//   [loader thread]      the thread on which the Windows loader calls DllMain,
//                        holding its lock.
// What follows a comma narrows the thread or the object's state:
//   inactive             before the first setActive(true), or after
//                        setActive(false); `active` after a successful
//                        setActive(true).
//   not processing       outside setProcessing(true) … setProcessing(false).
//   not initialized      before initialize, or after terminate.
//   between blocks       not while a block is being rendered: before or after
//                        the call that renders one (on the audio thread, still
//                        inside process).
//   may overlap process  while the audio thread is inside process on the
//                        same object.
//   not concurrently     never two such calls at once on one object.
// A host-side interface (stream, parameter changes, event list, component
// handler) is called by the plug-in only inside the call that handed it over,
// on that call's thread, unless the plug-in holds a reference to it.
#pragma once

#include "abi/structs.h"

struct Steinberg_FUnknown;
struct Steinberg_IBStream;
struct Steinberg_Vst_IParamValueQueue;
struct Steinberg_Vst_IComponentHandler;
struct Steinberg_IPlugView;

// Slots 0–2 of every interface. Their thread tag is the one the heading of
// each table gives.
#define KV_VST3_FUNKNOWN_SLOTS                                                                      \
  /* Stores the requested interface pointer and adds a reference, or stores null and */             \
  /* returns kNoInterface. */                                                                       \
  Steinberg_tresult(KV_VST3_API* queryInterface)(void* self, const Steinberg_TUID iid, void** obj); \
  /* Adds a reference; returns the new count. */                                                    \
  Steinberg_uint32(KV_VST3_API* addRef)(void* self);                                                \
  /* Drops a reference; returns the new count; the object is gone once it is 0. */                  \
  Steinberg_uint32(KV_VST3_API* release)(void* self)

// Slots 3–4 of IComponent and IEditController. Thread tags in the heading of
// each table.
#define KV_VST3_IPLUGINBASE_SLOTS                                                             \
  /* Gives the object its host context; refused when already initialized. */                  \
  Steinberg_tresult(KV_VST3_API* initialize)(void* self, struct Steinberg_FUnknown* context); \
  /* Ends the initialized state. */                                                           \
  Steinberg_tresult(KV_VST3_API* terminate)(void* self)

// ---- FUnknown ------------------------------------------------------------
// Slots 0–2: [any thread]; an object's own table may narrow this.

typedef struct Steinberg_FUnknownVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
} Steinberg_FUnknownVtbl;

typedef struct Steinberg_FUnknown {
  const Steinberg_FUnknownVtbl* lpVtbl;
} Steinberg_FUnknown;

// ---- IPluginFactory, IPluginFactory2, IPluginFactory3 (one table) ---------
// The module's factory holds no mutable state. Slots 0–2: [any thread].

typedef struct Steinberg_IPluginFactory3Vtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // IPluginFactory
  // Fills the vendor's name, web address and e-mail, and the factory flags. [any thread]
  Steinberg_tresult(KV_VST3_API* getFactoryInfo)(void* self, Steinberg_PFactoryInfo* info);
  // Number of classes the factory creates (indices 0 … count − 1). [any thread]
  Steinberg_int32(KV_VST3_API* countClasses)(void* self);
  // Fills class index's ID, cardinality, category and name; kInvalidArgument
  // for an index out of range. [any thread]
  Steinberg_tresult(KV_VST3_API* getClassInfo)(void* self, Steinberg_int32 index, Steinberg_PClassInfo* info);
  // Creates an object of class cid and stores its interface iid in obj, with
  // one reference; cid and iid point at 16 TUID bytes. [any thread] Allocates.
  Steinberg_tresult(KV_VST3_API* createInstance)(void* self, Steinberg_FIDString cid, Steinberg_FIDString iid, void** obj);
  // IPluginFactory2
  // As getClassInfo, plus class flags, sub-categories, vendor, version and
  // SDK version. [any thread]
  Steinberg_tresult(KV_VST3_API* getClassInfo2)(void* self, Steinberg_int32 index, Steinberg_PClassInfo2* info);
  // IPluginFactory3
  // As getClassInfo2, with name, vendor and versions in UTF-16. [any thread]
  Steinberg_tresult(KV_VST3_API* getClassInfoUnicode)(void* self, Steinberg_int32 index, Steinberg_PClassInfoW* info);
  // Gives the factory the host's context; support is optional. [any thread]
  Steinberg_tresult(KV_VST3_API* setHostContext)(void* self, struct Steinberg_FUnknown* context);
} Steinberg_IPluginFactory3Vtbl;

typedef struct Steinberg_IPluginFactory3 {
  const Steinberg_IPluginFactory3Vtbl* lpVtbl;
} Steinberg_IPluginFactory3;

// ---- IComponent ------------------------------------------------------------
// The processor as a component. Slots 0–2: [any thread], addRef and release
// not concurrently; initialize and terminate: [setup thread, inactive].

typedef struct Steinberg_Vst_IComponentVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  KV_VST3_IPLUGINBASE_SLOTS;
  // Copies the class ID of the edit controller that goes with the component. [any thread]
  Steinberg_tresult(KV_VST3_API* getControllerClassId)(void* self, Steinberg_TUID classId);
  // Sets the I/O mode (simple, advanced, offline processing). [setup thread]
  Steinberg_tresult(KV_VST3_API* setIoMode)(void* self, Steinberg_Vst_IoMode mode);
  // Number of buses of a media type in a direction. [any thread]
  Steinberg_int32(KV_VST3_API* getBusCount)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir);
  // Fills the description of bus index of a media type and direction. [any thread]
  Steinberg_tresult(KV_VST3_API* getBusInfo)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir,
                                             Steinberg_int32 index, Steinberg_Vst_BusInfo* bus);
  // The output bus and channel an input bus and channel are routed to. [any thread]
  Steinberg_tresult(KV_VST3_API* getRoutingInfo)(void* self, Steinberg_Vst_RoutingInfo* inInfo,
                                                 Steinberg_Vst_RoutingInfo* outInfo);
  // Switches bus index of a media type and direction on or off, for the next
  // activation. [setup thread, inactive]
  Steinberg_tresult(KV_VST3_API* activateBus)(void* self, Steinberg_Vst_MediaType type, Steinberg_Vst_BusDirection dir,
                                              Steinberg_int32 index, Steinberg_TBool state);
  // Activates (true) or deactivates (false): what processing needs is taken or
  // given back here. [setup thread, not processing]
  Steinberg_tresult(KV_VST3_API* setActive)(void* self, Steinberg_TBool state);
  // Restores the component's state from the stream. [any thread, may overlap process]
  Steinberg_tresult(KV_VST3_API* setState)(void* self, struct Steinberg_IBStream* state);
  // Saves the component's state into the stream. [any thread, may overlap
  // process; not concurrently with itself]
  Steinberg_tresult(KV_VST3_API* getState)(void* self, struct Steinberg_IBStream* state);
} Steinberg_Vst_IComponentVtbl;

typedef struct Steinberg_Vst_IComponent {
  const Steinberg_Vst_IComponentVtbl* lpVtbl;
} Steinberg_Vst_IComponent;

// ---- IAudioProcessor -------------------------------------------------------
// The processor's audio side. Slots 0–2: [any thread], addRef and release not
// concurrently.

typedef struct Steinberg_Vst_IAudioProcessorVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // Proposes speaker arrangements for numIns inputs and numOuts outputs
  // (arrays that long); kResultFalse for a layout not taken. [setup thread, inactive]
  Steinberg_tresult(KV_VST3_API* setBusArrangements)(void* self, Steinberg_Vst_SpeakerArrangement* inputs, Steinberg_int32 numIns,
                                                     Steinberg_Vst_SpeakerArrangement* outputs, Steinberg_int32 numOuts);
  // Stores the speaker arrangement of bus index in a direction. [any thread]
  Steinberg_tresult(KV_VST3_API* getBusArrangement)(void* self, Steinberg_Vst_BusDirection dir, Steinberg_int32 index,
                                                    Steinberg_Vst_SpeakerArrangement* arr);
  // kResultOk when blocks of that sample size (32- or 64-bit) can be processed. [any thread]
  Steinberg_tresult(KV_VST3_API* canProcessSampleSize)(void* self, Steinberg_int32 symbolicSampleSize);
  // The latency processing adds, in samples. [any thread]
  Steinberg_uint32(KV_VST3_API* getLatencySamples)(void* self);
  // Mode, sample size, largest block and sample rate for the next activation. [setup thread, inactive]
  Steinberg_tresult(KV_VST3_API* setupProcessing)(void* self, Steinberg_Vst_ProcessSetup* setup);
  // Processing starts (true) or stops (false). [setup or audio thread, active]
  Steinberg_tresult(KV_VST3_API* setProcessing)(void* self, Steinberg_TBool state);
  // One block: takes the input parameter changes and events, writes numSamples
  // samples into every output channel, adds output parameter changes. [audio thread, active]
  Steinberg_tresult(KV_VST3_API* process)(void* self, Steinberg_Vst_ProcessData* data);
  // Samples the output goes on sounding after the input ends (kNoTail: none). [any thread]
  Steinberg_uint32(KV_VST3_API* getTailSamples)(void* self);
} Steinberg_Vst_IAudioProcessorVtbl;

typedef struct Steinberg_Vst_IAudioProcessor {
  const Steinberg_Vst_IAudioProcessorVtbl* lpVtbl;
} Steinberg_Vst_IAudioProcessor;

// ---- IProcessContextRequirements -----------------------------------------
// Slots 0–2: [any thread], addRef and release not concurrently.

typedef struct Steinberg_Vst_IProcessContextRequirementsVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // Flags of the process context fields process needs. [any thread]
  Steinberg_uint32(KV_VST3_API* getProcessContextRequirements)(void* self);
} Steinberg_Vst_IProcessContextRequirementsVtbl;

typedef struct Steinberg_Vst_IProcessContextRequirements {
  const Steinberg_Vst_IProcessContextRequirementsVtbl* lpVtbl;
} Steinberg_Vst_IProcessContextRequirements;

// ---- IEditController -------------------------------------------------------
// The edit controller. Slots 0–2 and terminate: [controller thread];
// initialize: [controller thread, not initialized].

typedef struct Steinberg_Vst_IEditControllerVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  KV_VST3_IPLUGINBASE_SLOTS;
  // Takes the state the component saved, to mirror its values. [controller thread]
  Steinberg_tresult(KV_VST3_API* setComponentState)(void* self, struct Steinberg_IBStream* state);
  // Restores the controller's own state (beyond the component's). [controller thread]
  Steinberg_tresult(KV_VST3_API* setState)(void* self, struct Steinberg_IBStream* state);
  // Saves the controller's own state. [controller thread]
  Steinberg_tresult(KV_VST3_API* getState)(void* self, struct Steinberg_IBStream* state);
  // Number of parameters (indices 0 … count − 1). [controller thread]
  Steinberg_int32(KV_VST3_API* getParameterCount)(void* self);
  // Fills the description of parameter paramIndex. [controller thread]
  Steinberg_tresult(KV_VST3_API* getParameterInfo)(void* self, Steinberg_int32 paramIndex, Steinberg_Vst_ParameterInfo* info);
  // Writes the text of a normalized value of parameter id into string, the
  // host's buffer of 128 UTF-16 units, terminator included. [controller thread]
  Steinberg_tresult(KV_VST3_API* getParamStringByValue)(void* self, Steinberg_Vst_ParamID id,
                                                        Steinberg_Vst_ParamValue valueNormalized, Steinberg_Vst_TChar* string);
  // Reads a normalized value of parameter id from a zero-terminated UTF-16 text. [controller thread]
  Steinberg_tresult(KV_VST3_API* getParamValueByString)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_TChar* string,
                                                        Steinberg_Vst_ParamValue* valueNormalized);
  // The plain value of a normalized value of parameter id. [controller thread]
  Steinberg_Vst_ParamValue(KV_VST3_API* normalizedParamToPlain)(void* self, Steinberg_Vst_ParamID id,
                                                                Steinberg_Vst_ParamValue valueNormalized);
  // The normalized value of a plain value of parameter id. [controller thread]
  Steinberg_Vst_ParamValue(KV_VST3_API* plainParamToNormalized)(void* self, Steinberg_Vst_ParamID id,
                                                                Steinberg_Vst_ParamValue plainValue);
  // The value the controller holds for parameter id, normalized. [controller thread]
  Steinberg_Vst_ParamValue(KV_VST3_API* getParamNormalized)(void* self, Steinberg_Vst_ParamID id);
  // Sets the value the controller holds for parameter id, normalized; nothing
  // is reported back to the host. [controller thread]
  Steinberg_tresult(KV_VST3_API* setParamNormalized)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue value);
  // Gives the controller the host's handler of edits and restarts (null: none),
  // which it holds with a reference. [controller thread]
  Steinberg_tresult(KV_VST3_API* setComponentHandler)(void* self, struct Steinberg_Vst_IComponentHandler* handler);
  // Creates the editor view called name, or gives null. [controller thread]
  struct Steinberg_IPlugView*(KV_VST3_API* createView)(void* self, Steinberg_FIDString name);
} Steinberg_Vst_IEditControllerVtbl;

typedef struct Steinberg_Vst_IEditController {
  const Steinberg_Vst_IEditControllerVtbl* lpVtbl;
} Steinberg_Vst_IEditController;

// ---- IMidiMapping ----------------------------------------------------------
// The controller's MIDI controller assignments. Slots 0–2: [controller thread].

typedef struct Steinberg_Vst_IMidiMappingVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // Stores in id the parameter that MIDI controller midiControllerNumber drives
  // on event bus busIndex and channel; kResultFalse when it drives none. [controller thread]
  Steinberg_tresult(KV_VST3_API* getMidiControllerAssignment)(void* self, Steinberg_int32 busIndex, Steinberg_int16 channel,
                                                              Steinberg_Vst_CtrlNumber midiControllerNumber,
                                                              Steinberg_Vst_ParamID* id);
} Steinberg_Vst_IMidiMappingVtbl;

typedef struct Steinberg_Vst_IMidiMapping {
  const Steinberg_Vst_IMidiMappingVtbl* lpVtbl;
} Steinberg_Vst_IMidiMapping;

// ---- Host side: IBStream ---------------------------------------------------
// A stream handed to a state call. Every slot, 0–2 included: [the state call's
// thread, inside it].

typedef struct Steinberg_IBStreamVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // numBytesRead / numBytesWritten / result may be null.
  // Copies up to numBytes from the position into buffer and moves past them;
  // stores the count copied. [the state call's thread, inside it]
  Steinberg_tresult(KV_VST3_API* read)(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesRead);
  // Stores numBytes from buffer at the position and moves past them; stores the
  // count stored. [the state call's thread, inside it]
  Steinberg_tresult(KV_VST3_API* write)(void* self, void* buffer, Steinberg_int32 numBytes, Steinberg_int32* numBytesWritten);
  // Moves to pos from the start, the position or the end (mode: kIBSeekSet,
  // kIBSeekCur, kIBSeekEnd); stores the new position. [the state call's thread, inside it]
  Steinberg_tresult(KV_VST3_API* seek)(void* self, Steinberg_int64 pos, Steinberg_int32 mode, Steinberg_int64* result);
  // Stores the position, in bytes from the start. [the state call's thread, inside it]
  Steinberg_tresult(KV_VST3_API* tell)(void* self, Steinberg_int64* pos);
} Steinberg_IBStreamVtbl;

typedef struct Steinberg_IBStream {
  const Steinberg_IBStreamVtbl* lpVtbl;
} Steinberg_IBStream;

// ---- Host side: IParamValueQueue, IParameterChanges ------------------------
// The parameter changes of one block, in or out. Every slot, 0–2 included:
// [audio thread, inside the process call that handed them over].

typedef struct Steinberg_Vst_IParamValueQueueVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // The parameter the queue's points belong to. [audio thread, inside process]
  Steinberg_Vst_ParamID(KV_VST3_API* getParameterId)(void* self);
  // Number of points (indices 0 … count − 1). [audio thread, inside process]
  Steinberg_int32(KV_VST3_API* getPointCount)(void* self);
  // Stores point index's sample offset and normalized value. [audio thread, inside process]
  Steinberg_tresult(KV_VST3_API* getPoint)(void* self, Steinberg_int32 index, Steinberg_int32* sampleOffset,
                                           Steinberg_Vst_ParamValue* value);
  // Adds a point at a sample offset and stores its index. [audio thread, inside process]
  Steinberg_tresult(KV_VST3_API* addPoint)(void* self, Steinberg_int32 sampleOffset, Steinberg_Vst_ParamValue value,
                                           Steinberg_int32* index);
} Steinberg_Vst_IParamValueQueueVtbl;

typedef struct Steinberg_Vst_IParamValueQueue {
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
} Steinberg_Vst_IParamValueQueue;

typedef struct Steinberg_Vst_IParameterChangesVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // Number of queues, one per parameter changed (indices 0 … count − 1). [audio thread, inside process]
  Steinberg_int32(KV_VST3_API* getParameterCount)(void* self);
  // Queue index, or null. [audio thread, inside process]
  Steinberg_Vst_IParamValueQueue*(KV_VST3_API* getParameterData)(void* self, Steinberg_int32 index);
  // The queue of parameter *id, added if there is none, and its index; null
  // when refused. [audio thread, inside process]
  Steinberg_Vst_IParamValueQueue*(KV_VST3_API* addParameterData)(void* self, const Steinberg_Vst_ParamID* id,
                                                                 Steinberg_int32* index);
} Steinberg_Vst_IParameterChangesVtbl;

typedef struct Steinberg_Vst_IParameterChanges {
  const Steinberg_Vst_IParameterChangesVtbl* lpVtbl;
} Steinberg_Vst_IParameterChanges;

// ---- Host side: IEventList -------------------------------------------------
// The events of one block. Every slot, 0–2 included: [audio thread, inside the
// process call that handed the list over].

typedef struct Steinberg_Vst_IEventListVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // Number of events (indices 0 … count − 1). [audio thread, inside process]
  Steinberg_int32(KV_VST3_API* getEventCount)(void* self);
  // Copies event index into *e. [audio thread, inside process]
  Steinberg_tresult(KV_VST3_API* getEvent)(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e);
  // Adds a copy of *e. [audio thread, inside process]
  Steinberg_tresult(KV_VST3_API* addEvent)(void* self, Steinberg_Vst_Event* e);
} Steinberg_Vst_IEventListVtbl;

typedef struct Steinberg_Vst_IEventList {
  const Steinberg_Vst_IEventListVtbl* lpVtbl;
} Steinberg_Vst_IEventList;

// ---- Host side: IComponentHandler ------------------------------------------
// The host's handler, held by the controller. Every slot, 0–2 included:
// [controller thread].

typedef struct Steinberg_Vst_IComponentHandlerVtbl {
  KV_VST3_FUNKNOWN_SLOTS;
  // A user's edit of parameter id begins. [controller thread]
  Steinberg_tresult(KV_VST3_API* beginEdit)(void* self, Steinberg_Vst_ParamID id);
  // The parameter being edited takes a normalized value, for the host to pass
  // on to the processor. [controller thread]
  Steinberg_tresult(KV_VST3_API* performEdit)(void* self, Steinberg_Vst_ParamID id, Steinberg_Vst_ParamValue valueNormalized);
  // The edit of parameter id ends. [controller thread]
  Steinberg_tresult(KV_VST3_API* endEdit)(void* self, Steinberg_Vst_ParamID id);
  // Asks the host to reload what flags name (values, titles, latency, …). [controller thread]
  Steinberg_tresult(KV_VST3_API* restartComponent)(void* self, Steinberg_int32 flags);
} Steinberg_Vst_IComponentHandlerVtbl;

typedef struct Steinberg_Vst_IComponentHandler {
  const Steinberg_Vst_IComponentHandlerVtbl* lpVtbl;
} Steinberg_Vst_IComponentHandler;
