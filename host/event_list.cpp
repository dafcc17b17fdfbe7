/*
 * Builds note events and serves a stored list of them through the VST3 event interface. Static
 * vtable entries recover the EventList from the interface pointer; a reader asks for the count,
 * then fetches by index, and both calls are tallied. The count can be overridden and chosen
 * indices refused, to exercise a reader's failure paths.
 */
#include "host/event_list.h"

#include <string.h>

#include <algorithm>

namespace kvhost {

namespace {
EventList* listOf(void* self) { return ownerOf<EventList, Steinberg_Vst_IEventListVtbl>(self); }
}  // namespace

Steinberg_Vst_Event noteOn(Steinberg_int16 channel, Steinberg_int16 pitch, float velocity, Steinberg_int32 sampleOffset) {
  Steinberg_Vst_Event e;
  memset(&e, 0, sizeof e);
  e.sampleOffset = sampleOffset;
  e.type = Steinberg_Vst_Event_kNoteOnEvent;
  e.noteOn.channel = channel;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  // In VST3, -1 marks a note without an id; the zero fill alone would leave 0, which reads as a
  // real id.
  e.noteOn.noteId = -1;
  return e;
}

Steinberg_Vst_Event noteOff(Steinberg_int16 channel, Steinberg_int16 pitch, float velocity, Steinberg_int32 sampleOffset) {
  Steinberg_Vst_Event e;
  memset(&e, 0, sizeof e);
  e.sampleOffset = sampleOffset;
  e.type = Steinberg_Vst_Event_kNoteOffEvent;
  e.noteOff.channel = channel;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = -1;
  return e;
}

const Steinberg_Vst_IEventListVtbl EventList::vtbl = {
    &EventList::queryInterface, &EventList::addRef,   &EventList::release,
    &EventList::getEventCount,  &EventList::getEvent, &EventList::addEvent,
};

Steinberg_tresult EventList::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(listOf(self)->refs, self, Steinberg_Vst_IEventList_iid, iid, obj);
}
Steinberg_uint32 EventList::addRef(void* self) { return ++listOf(self)->refs.addRefCalls; }
Steinberg_uint32 EventList::release(void* self) {
  ++listOf(self)->refs.releaseCalls;
  return 1;
}

Steinberg_int32 EventList::getEventCount(void* self) {
  EventList* l = listOf(self);
  ++l->getEventCountCalls;
  // With three events and lyingCount 5, a reader trusting the count also asks for indices 3 and 4,
  // which getEvent refuses.
  return l->countLies ? l->lyingCount : static_cast<Steinberg_int32>(l->events.size());
}

Steinberg_tresult EventList::getEvent(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e) {
  EventList* l = listOf(self);
  // Counted before the checks, so refused fetches are included.
  ++l->getEventCalls;
  if (index < 0 || static_cast<size_t>(index) >= l->events.size()) return Steinberg_kResultFalse;
  if (std::find(l->failAt.begin(), l->failAt.end(), index) != l->failAt.end()) return Steinberg_kResultFalse;
  *e = l->events[static_cast<size_t>(index)];
  return Steinberg_kResultOk;
}

Steinberg_tresult EventList::addEvent(void* self, Steinberg_Vst_Event* e) {
  // Appends in call order, without sorting by sampleOffset.
  listOf(self)->events.push_back(*e);
  return Steinberg_kResultOk;
}

}  // namespace kvhost
