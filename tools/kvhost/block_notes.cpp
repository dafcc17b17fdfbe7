/*
 * Presents a run of timed notes to a plug-in as a VST 3 input event list, building each event only
 * when it is asked for. Calls arrive through the function table with an interface pointer, from
 * which the owning BlockNotes is recovered.
 */
#include "tools/kvhost/block_notes.h"

#include "host/event_list.h"

namespace kvhost {

namespace {
BlockNotes* notesOf(void* self) { return ownerOf<BlockNotes, Steinberg_Vst_IEventListVtbl>(self); }
}  // namespace

const Steinberg_Vst_IEventListVtbl BlockNotes::vtbl = {
    &BlockNotes::queryInterface, &BlockNotes::addRef,   &BlockNotes::release,
    &BlockNotes::getEventCount,  &BlockNotes::getEvent, &BlockNotes::addEvent,
};

Steinberg_tresult BlockNotes::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(notesOf(self)->refs_, self, Steinberg_Vst_IEventList_iid, iid, obj);
}
Steinberg_uint32 BlockNotes::addRef(void* self) { return ++notesOf(self)->refs_.addRefCalls; }
// Only tallies the call: nothing is destroyed here, and the fixed 1 is not a live count.
Steinberg_uint32 BlockNotes::release(void* self) {
  ++notesOf(self)->refs_.releaseCalls;
  return 1;
}

Steinberg_int32 BlockNotes::getEventCount(void* self) { return notesOf(self)->count_; }

Steinberg_tresult BlockNotes::getEvent(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e) {
  const BlockNotes* n = notesOf(self);
  // Checked before first_ is read, so an empty block never touches it.
  if (e == nullptr || index < 0 || index >= n->count_) return Steinberg_kInvalidArgument;
  const TimedNote& t = n->first_[index];
  const auto channel = static_cast<Steinberg_int16>(t.channel), pitch = static_cast<Steinberg_int16>(t.pitch);
  // Offsets count from the block start: with blockStart_ 4096, sample 4100 gives 4.
  const auto offset = static_cast<Steinberg_int32>(t.sample - n->blockStart_);
  *e = t.on ? noteOn(channel, pitch, static_cast<float>(t.velocity) / 127.0f, offset) : noteOff(channel, pitch, 0.0f, offset);
  return Steinberg_kResultOk;
}

// The input list is the host's: the plug-in adds nothing to it.
Steinberg_tresult BlockNotes::addEvent(void*, Steinberg_Vst_Event*) { return Steinberg_kResultFalse; }

}  // namespace kvhost
