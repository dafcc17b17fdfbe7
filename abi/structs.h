// VST 3 binary interface: the records host and module exchange, and the
// constants stored in them. Natural C layout on every x86-64 target; no packing
// pragmas. Sizes and offsets are checked in tests/abi.
#pragma once

#include "abi/types.h"

// ---- Factory and class information -------------------------------------

enum {
  // These lengths count array elements, terminator included, not bytes. The char8 records spend
  // one byte per element, while the char16 fields of PClassInfoW spend two, so a bound taken from
  // sizeof would be twice too large there.
  Steinberg_PFactoryInfo_kURLSize = 256,
  Steinberg_PFactoryInfo_kEmailSize = 128,
  Steinberg_PFactoryInfo_kNameSize = 64,
  Steinberg_PClassInfo_kCategorySize = 32,
  Steinberg_PClassInfo_kNameSize = 64,
  Steinberg_PClassInfo2_kVendorSize = 64,
  Steinberg_PClassInfo2_kVersionSize = 64,
  Steinberg_PClassInfo2_kSubCategoriesSize = 128,
};

// PFactoryInfo::flags
enum {
  Steinberg_PFactoryInfo_kNoFlags = 0,
  Steinberg_PFactoryInfo_kClassesDiscardable = 1 << 0,
  Steinberg_PFactoryInfo_kLicenseCheck = 1 << 1,
  // Bit 2 is skipped, so the values run 1, 2, 8, 16. Renumbering to close the gap would change
  // what a host reads from the flags field.
  Steinberg_PFactoryInfo_kComponentNonDiscardable = 1 << 3,
  Steinberg_PFactoryInfo_kUnicode = 1 << 4,
};

// The largest value a signed 32-bit cardinality can hold, which stands for no limit on the number
// of instances.
enum { Steinberg_PClassInfo_kManyInstances = 0x7FFFFFFF };

// PClassInfo2::classFlags of an audio processor class
enum {
  Steinberg_Vst_ComponentFlags_kDistributable = 1 << 0,
  Steinberg_Vst_ComponentFlags_kSimpleModeSupported = 1 << 1,
};

// The text arrays sit inline, so the record holds no pointers and nothing needs freeing. They take
// 64 + 256 + 128 = 448 bytes, which puts flags at offset 448 and makes the size 452.
typedef struct Steinberg_PFactoryInfo {
  Steinberg_char8 vendor[Steinberg_PFactoryInfo_kNameSize];
  Steinberg_char8 url[Steinberg_PFactoryInfo_kURLSize];
  Steinberg_char8 email[Steinberg_PFactoryInfo_kEmailSize];
  Steinberg_int32 flags;
} Steinberg_PFactoryInfo;

// The members add up to 16 + 4 + 32 + 64 = 116 bytes without padding, since nothing in the record
// needs more than 4-byte alignment.
typedef struct Steinberg_PClassInfo {
  Steinberg_TUID cid;
  Steinberg_int32 cardinality;
  Steinberg_char8 category[Steinberg_PClassInfo_kCategorySize];
  Steinberg_char8 name[Steinberg_PClassInfo_kNameSize];
} Steinberg_PClassInfo;

// Starts with the same members in the same order as PClassInfo, so classFlags lands at offset 116,
// where the shorter record ends. The whole record is 440 bytes.
typedef struct Steinberg_PClassInfo2 {
  Steinberg_TUID cid;
  Steinberg_int32 cardinality;
  Steinberg_char8 category[Steinberg_PClassInfo_kCategorySize];
  Steinberg_char8 name[Steinberg_PClassInfo_kNameSize];
  Steinberg_uint32 classFlags;
  Steinberg_char8 subCategories[Steinberg_PClassInfo2_kSubCategoriesSize];
  Steinberg_char8 vendor[Steinberg_PClassInfo2_kVendorSize];
  Steinberg_char8 version[Steinberg_PClassInfo2_kVersionSize];
  Steinberg_char8 sdkVersion[Steinberg_PClassInfo2_kVersionSize];
} Steinberg_PClassInfo2;

// Not a plain widening of PClassInfo2: category and subCategories stay char8, and only the other
// texts become UTF-16. The 64-unit name therefore takes 128 bytes, classFlags moves from offset
// 116 to 180, and the size grows to 696.
typedef struct Steinberg_PClassInfoW {
  Steinberg_TUID cid;
  Steinberg_int32 cardinality;
  Steinberg_char8 category[Steinberg_PClassInfo_kCategorySize];
  Steinberg_char16 name[Steinberg_PClassInfo_kNameSize];
  Steinberg_uint32 classFlags;
  Steinberg_char8 subCategories[Steinberg_PClassInfo2_kSubCategoriesSize];
  Steinberg_char16 vendor[Steinberg_PClassInfo2_kVendorSize];
  Steinberg_char16 version[Steinberg_PClassInfo2_kVersionSize];
  Steinberg_char16 sdkVersion[Steinberg_PClassInfo2_kVersionSize];
} Steinberg_PClassInfoW;

// ---- Buses ---------------------------------------------------------------

enum { Steinberg_Vst_MediaTypes_kAudio = 0, Steinberg_Vst_MediaTypes_kEvent = 1 };
enum { Steinberg_Vst_BusDirections_kInput = 0, Steinberg_Vst_BusDirections_kOutput = 1 };
enum { Steinberg_Vst_BusTypes_kMain = 0, Steinberg_Vst_BusTypes_kAux = 1 };
// Bits for BusInfo::flags, to be combined with OR, unlike the plain values of the enums around
// them.
enum { Steinberg_Vst_BusInfo_kDefaultActive = 1 << 0, Steinberg_Vst_BusInfo_kIsControlVoltage = 1 << 1 };
enum { Steinberg_Vst_IoModes_kSimple = 0, Steinberg_Vst_IoModes_kAdvanced = 1, Steinberg_Vst_IoModes_kOfflineProcessing = 2 };

typedef struct Steinberg_Vst_BusInfo {
  Steinberg_Vst_MediaType mediaType;
  Steinberg_Vst_BusDirection direction;
  Steinberg_int32 channelCount;
  // UTF-16 text of at most 127 units plus the terminator, stored in the record itself.
  Steinberg_Vst_String128 name;
  Steinberg_Vst_BusType busType;
  Steinberg_uint32 flags;
} Steinberg_Vst_BusInfo;

typedef struct Steinberg_Vst_RoutingInfo {
  Steinberg_Vst_MediaType mediaType;
  Steinberg_int32 busIndex;
  Steinberg_int32 channel;
} Steinberg_Vst_RoutingInfo;

// Speaker arrangements (bit sets). Mono is the bit of the mono speaker M,
// not of the centre speaker.
#define Steinberg_Vst_kSpeakerL ((Steinberg_Vst_SpeakerArrangement)1 << 0)
#define Steinberg_Vst_kSpeakerR ((Steinberg_Vst_SpeakerArrangement)1 << 1)
#define Steinberg_Vst_kSpeakerC ((Steinberg_Vst_SpeakerArrangement)1 << 2)
// The cast binds before the shift, so the shift is done in the arrangement's own type and not in
// int. Mono is thus 0x80000, whereas stereo is 1 | 2 = 3; the number of set bits gives the channel
// count.
#define Steinberg_Vst_kSpeakerM ((Steinberg_Vst_SpeakerArrangement)1 << 19)
#define Steinberg_Vst_SpeakerArr_kEmpty ((Steinberg_Vst_SpeakerArrangement)0)
#define Steinberg_Vst_SpeakerArr_kMono Steinberg_Vst_kSpeakerM
#define Steinberg_Vst_SpeakerArr_kStereo (Steinberg_Vst_kSpeakerL | Steinberg_Vst_kSpeakerR)

// ---- Parameters ----------------------------------------------------------

enum {
  Steinberg_Vst_ParameterInfo_kNoFlags = 0,
  // Flags combine with OR: an automatable list parameter has 1 | 8 = 9. The last two bits lie far
  // above the others, and kIsBypass (65536) does not fit in 16 bits.
  Steinberg_Vst_ParameterInfo_kCanAutomate = 1 << 0,
  Steinberg_Vst_ParameterInfo_kIsReadOnly = 1 << 1,
  Steinberg_Vst_ParameterInfo_kIsWrapAround = 1 << 2,
  Steinberg_Vst_ParameterInfo_kIsList = 1 << 3,
  Steinberg_Vst_ParameterInfo_kIsHidden = 1 << 4,
  Steinberg_Vst_ParameterInfo_kIsProgramChange = 1 << 15,
  Steinberg_Vst_ParameterInfo_kIsBypass = 1 << 16,
};

typedef struct Steinberg_Vst_ParameterInfo {
  Steinberg_Vst_ParamID id;
  Steinberg_Vst_String128 title;
  Steinberg_Vst_String128 shortTitle;
  Steinberg_Vst_String128 units;
  // Counts the steps between values, not the values: 0 means continuous, 1 a switch with two
  // states, and 3 a choice of four, whose normalized values are 0, 1/3, 2/3 and 1.
  Steinberg_int32 stepCount;
  // Lies at offset 776 without padding, because the id, three 256-byte texts and stepCount come to
  // 4 + 768 + 4. It is on the 0 to 1 scale, not in the parameter's plain units.
  Steinberg_Vst_ParamValue defaultNormalizedValue;
  Steinberg_Vst_UnitID unitId;
  Steinberg_int32 flags;
} Steinberg_Vst_ParameterInfo;

enum { Steinberg_Vst_kRootUnitId = 0 };

// MIDI controller numbers seen by IMidiMapping.
enum {
  Steinberg_Vst_ControllerNumbers_kCtrlModWheel = 1,
  Steinberg_Vst_ControllerNumbers_kCtrlVolume = 7,
  Steinberg_Vst_ControllerNumbers_kCtrlSustainOnOff = 64,
  // Channel pressure and pitch bend are separate MIDI messages, not controllers, so they are
  // numbered just above the MIDI controller range of 0 to 127.
  Steinberg_Vst_ControllerNumbers_kAfterTouch = 128,
  Steinberg_Vst_ControllerNumbers_kPitchBend = 129,
  // One past kPitchBend, so a table of this length can be indexed by the numbers 0 to 129.
  Steinberg_Vst_ControllerNumbers_kCountCtrlNumber = 130,
};

// ---- Processing ----------------------------------------------------------

enum { Steinberg_Vst_SymbolicSampleSizes_kSample32 = 0, Steinberg_Vst_SymbolicSampleSizes_kSample64 = 1 };
enum {
  Steinberg_Vst_ProcessModes_kRealtime = 0,
  Steinberg_Vst_ProcessModes_kPrefetch = 1,
  Steinberg_Vst_ProcessModes_kOffline = 2
};
// An answer for getTailSamples, meaning the output ends together with the input.
enum { Steinberg_Vst_kNoTail = 0 };

typedef struct Steinberg_Vst_ProcessSetup {
  Steinberg_int32 processMode;
  Steinberg_int32 symbolicSampleSize;
  // Upper bound for ProcessData::numSamples while this setup is in force; blocks may be shorter,
  // so buffers are sized from this and loops run to numSamples.
  Steinberg_int32 maxSamplesPerBlock;
  Steinberg_Vst_SampleRate sampleRate;
} Steinberg_Vst_ProcessSetup;

typedef struct Steinberg_Vst_AudioBusBuffers {
  Steinberg_int32 numChannels;
  // Aligned to 8, so 4 bytes of padding follow numChannels. A stereo bus with both channels silent
  // has the value 3.
  Steinberg_uint64 silenceFlags;  // bit n set: channel n is silent
  // Both members share one pointer, and nothing in this record tells which is meant:
  // ProcessData::symbolicSampleSize decides. Reading 64-bit samples through channelBuffers32 would
  // step 4 bytes at a time instead of 8.
  union {
    Steinberg_Vst_Sample32** channelBuffers32;
    Steinberg_Vst_Sample64** channelBuffers64;
  };
} Steinberg_Vst_AudioBusBuffers;

// Declared ahead so that ProcessData can hold pointers to them. The interface records are defined
// in abi/interfaces.h, which includes this header, so including it here would be circular.
struct Steinberg_Vst_IParameterChanges;
struct Steinberg_Vst_IEventList;
struct Steinberg_Vst_ProcessContext;

typedef struct Steinberg_Vst_ProcessData {
  Steinberg_int32 processMode;
  Steinberg_int32 symbolicSampleSize;
  // Length of each channel buffer in this block. It can be 0 when the host only delivers parameter
  // changes.
  Steinberg_int32 numSamples;
  Steinberg_int32 numInputs;
  Steinberg_int32 numOutputs;
  // Array of numInputs entries, one per bus rather than per channel. The five 32-bit fields before
  // it end at 20, so it begins at offset 24.
  Steinberg_Vst_AudioBusBuffers* inputs;
  Steinberg_Vst_AudioBusBuffers* outputs;
  struct Steinberg_Vst_IParameterChanges* inputParameterChanges;
  struct Steinberg_Vst_IParameterChanges* outputParameterChanges;  // may be null
  struct Steinberg_Vst_IEventList* inputEvents;                    // may be null
  struct Steinberg_Vst_IEventList* outputEvents;                   // may be null
  struct Steinberg_Vst_ProcessContext* processContext;             // may be null; never read here
} Steinberg_Vst_ProcessData;

// ProcessContext is never read by this module; only its size is part of the
// ABI checks, so its fields are declared by type, in order.
typedef struct Steinberg_Vst_ProcessContext {
  Steinberg_uint32 state;
  // Begins at offset 8, after 4 bytes of padding; swapping a double for a 4-byte type here would
  // shift the fields that follow.
  double sampleRate;
  Steinberg_int64 projectTimeSamples;
  Steinberg_int64 systemTime;
  Steinberg_int64 continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  Steinberg_int32 timeSigNumerator;
  Steinberg_int32 timeSigDenominator;
  struct {
    Steinberg_uint8 keyNote;
    Steinberg_uint8 rootNote;
    Steinberg_int16 chordMask;
  } chord;
  Steinberg_int32 smpteOffsetSubframes;
  struct {
    Steinberg_uint32 framesPerSecond;
    Steinberg_uint32 flags;
  } frameRate;
  // Ends at offset 108; the 8-byte alignment of the doubles rounds the record up to 112.
  Steinberg_int32 samplesToNextClock;
} Steinberg_Vst_ProcessContext;

// ---- Events ----------------------------------------------------------------

enum {
  Steinberg_Vst_Event_kNoteOnEvent = 0,
  Steinberg_Vst_Event_kNoteOffEvent = 1,
  Steinberg_Vst_Event_kDataEvent = 2,
  Steinberg_Vst_Event_kPolyPressureEvent = 3,
  Steinberg_Vst_Event_kNoteExpressionValueEvent = 4,
  Steinberg_Vst_Event_kNoteExpressionTextEvent = 5,
  Steinberg_Vst_Event_kChordEvent = 6,
  Steinberg_Vst_Event_kScaleEvent = 7,
  // The highest value the unsigned 16-bit Event::type can hold; in a signed 16-bit variable it
  // would read as -1 and no longer compare equal.
  Steinberg_Vst_Event_kLegacyMIDICCOutEvent = 0xFFFF,
};
enum { Steinberg_Vst_Event_kIsLive = 1 << 0 };

typedef struct Steinberg_Vst_NoteOnEvent {
  Steinberg_int16 channel;
  Steinberg_int16 pitch;
  float tuning;
  // At offset 8 here but at offset 4 in NoteOffEvent, where offset 8 holds noteId. Check
  // Event::type before choosing a view, since the wrong one yields plausible but false numbers.
  float velocity;
  Steinberg_int32 length;
  Steinberg_int32 noteId;
} Steinberg_Vst_NoteOnEvent;

// Note the member order: velocity before noteId, tuning last.
typedef struct Steinberg_Vst_NoteOffEvent {
  Steinberg_int16 channel;
  Steinberg_int16 pitch;
  float velocity;
  Steinberg_int32 noteId;
  float tuning;
} Steinberg_Vst_NoteOffEvent;

typedef struct Steinberg_Vst_DataEvent {
  Steinberg_uint32 size;
  Steinberg_uint32 type;
  // Copying the event copies this pointer and not the bytes behind it, which are size bytes long.
  const Steinberg_uint8* bytes;
} Steinberg_Vst_DataEvent;

typedef struct Steinberg_Vst_PolyPressureEvent {
  Steinberg_int16 channel;
  Steinberg_int16 pitch;
  float pressure;
  Steinberg_int32 noteId;
} Steinberg_Vst_PolyPressureEvent;

typedef struct Steinberg_Vst_NoteExpressionValueEvent {
  Steinberg_uint32 typeId;
  Steinberg_int32 noteId;
  double value;
} Steinberg_Vst_NoteExpressionValueEvent;

typedef struct Steinberg_Vst_NoteExpressionTextEvent {
  Steinberg_uint32 typeId;
  Steinberg_int32 noteId;
  Steinberg_uint32 textLen;
  // The 8-byte pointer follows three 32-bit fields, so it starts at offset 16 and the record takes
  // 24 bytes, the largest of the union's views.
  const Steinberg_char16* text;
} Steinberg_Vst_NoteExpressionTextEvent;

typedef struct Steinberg_Vst_ChordEvent {
  Steinberg_int16 root;
  Steinberg_int16 bassNote;
  Steinberg_int16 mask;
  Steinberg_uint16 textLen;
  const Steinberg_char16* text;
} Steinberg_Vst_ChordEvent;

typedef struct Steinberg_Vst_ScaleEvent {
  Steinberg_int16 root;
  Steinberg_int16 mask;
  Steinberg_uint16 textLen;
  const Steinberg_char16* text;
} Steinberg_Vst_ScaleEvent;

typedef struct Steinberg_Vst_LegacyMIDICCOutEvent {
  // Unsigned, unlike its neighbours, because the numbers 128 and 129 do not fit in a signed byte.
  Steinberg_uint8 controlNumber;
  Steinberg_int8 channel;
  Steinberg_int8 value;
  Steinberg_int8 value2;
} Steinberg_Vst_LegacyMIDICCOutEvent;

// All nine views are declared: the union's 8-byte alignment puts it at
// offset 24, which a union of the two note views alone would not.
typedef struct Steinberg_Vst_Event {
  Steinberg_int32 busIndex;
  // Counted from the start of the current block, so it is comparable with numSamples and not with
  // a song position.
  Steinberg_int32 sampleOffset;
  double ppqPosition;
  Steinberg_uint16 flags;
  // Tells which union member is valid. It ends at offset 20, and 4 bytes of padding follow; with
  // the 24-byte union the event takes 48 bytes.
  Steinberg_uint16 type;
  union {
    Steinberg_Vst_NoteOnEvent noteOn;
    Steinberg_Vst_NoteOffEvent noteOff;
    Steinberg_Vst_DataEvent data;
    Steinberg_Vst_PolyPressureEvent polyPressure;
    Steinberg_Vst_NoteExpressionValueEvent noteExpressionValue;
    Steinberg_Vst_NoteExpressionTextEvent noteExpressionText;
    Steinberg_Vst_ChordEvent chord;
    Steinberg_Vst_ScaleEvent scale;
    Steinberg_Vst_LegacyMIDICCOutEvent midiCCOut;
  };
} Steinberg_Vst_Event;

// ---- Streams ---------------------------------------------------------------

enum { Steinberg_IBStream_kIBSeekSet = 0, Steinberg_IBStream_kIBSeekCur = 1, Steinberg_IBStream_kIBSeekEnd = 2 };
