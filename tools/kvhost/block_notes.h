// The IEventList of one block of a render: its note-ons and note-offs, made
// from the performance's 8-byte TimedNote records when the plug-in asks for
// each, so that a block of a million notes struck at one instant takes no
// memory beyond what the performance already holds.
#pragma once

#include <stdint.h>

#include "host/host_object.h"
#include "tools/kvhost/performance.h"

namespace kvhost {

class BlockNotes {
 public:
  BlockNotes() = default;
  BlockNotes(const BlockNotes&) = delete;
  BlockNotes& operator=(const BlockNotes&) = delete;

  Steinberg_Vst_IEventList* list() { return reinterpret_cast<Steinberg_Vst_IEventList*>(&face_); }
  // The block's notes: [first, first + count), at their offsets from the
  // block's first sample, blockStart.
  void set(const TimedNote* first, int32_t count, int64_t blockStart) {
    first_ = first;
    count_ = count;
    blockStart_ = blockStart;
  }

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_int32 KV_VST3_API getEventCount(void* self);
  static Steinberg_tresult KV_VST3_API getEvent(void* self, Steinberg_int32 index, Steinberg_Vst_Event* e);
  static Steinberg_tresult KV_VST3_API addEvent(void* self, Steinberg_Vst_Event* e);
  static const Steinberg_Vst_IEventListVtbl vtbl;

  const TimedNote* first_ = nullptr;
  int32_t count_ = 0;
  int64_t blockStart_ = 0;
  RefCounter refs_;
  Face<Steinberg_Vst_IEventListVtbl, BlockNotes> face_{&vtbl, this};
};

}  // namespace kvhost
