// IEventList on the host side: the events a test puts in, in list order, with
// an optional refusal of chosen indices.
#pragma once

#include <vector>

#include "host/host_object.h"

namespace kvhost {

// A note-on or note-off event record, the rest zero.
Steinberg_Vst_Event noteOn(Steinberg_int16 channel, Steinberg_int16 pitch, float velocity, Steinberg_int32 sampleOffset = 0);
Steinberg_Vst_Event noteOff(Steinberg_int16 channel, Steinberg_int16 pitch, float velocity, Steinberg_int32 sampleOffset = 0);

class EventList {
 public:
  EventList() = default;
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  Steinberg_Vst_IEventList* list() { return reinterpret_cast<Steinberg_Vst_IEventList*>(&face_); }

  std::vector<Steinberg_Vst_Event> events;
  // Faults: getEvent refuses these indices (kResultFalse, record untouched);
  // a count other than events.size() (getEvent refuses indices outside events).
  std::vector<Steinberg_int32> failAt;
  bool countLies = false;
  Steinberg_int32 lyingCount = 0;
  RefCounter refs;
  int getEventCountCalls = 0, getEventCalls = 0;

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_int32 KV_VST3_API getEventCount(void* self);
  static Steinberg_tresult KV_VST3_API getEvent(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e);
  static Steinberg_tresult KV_VST3_API addEvent(void* self, Steinberg_Vst_Event* e);
  static const Steinberg_Vst_IEventListVtbl vtbl;

  Face<Steinberg_Vst_IEventListVtbl, EventList> face_{&vtbl, this};
};

}  // namespace kvhost
