/*
 * Implements the two nested interfaces that carry parameter automation: a ParameterChanges hands
 * out ParamValueQueue faces, and each queue holds the points of one parameter. A reader asks for
 * the count, fetches a queue by index, then its points; a writer calls addParameterData to get a
 * queue and addPoint to fill it. Both directions work on the same queues_ and points, and the
 * fault switches are tested on the way.
 */
#include "host/parameter_changes.h"

#include <algorithm>

namespace kvhost {

// ---- ParamValueQueue -------------------------------------------------------

namespace {
ParamValueQueue* queueOf(void* self) { return ownerOf<ParamValueQueue, Steinberg_Vst_IParamValueQueueVtbl>(self); }
ParameterChanges* changesOf(void* self) { return ownerOf<ParameterChanges, Steinberg_Vst_IParameterChangesVtbl>(self); }
}  // namespace

const Steinberg_Vst_IParamValueQueueVtbl ParamValueQueue::vtbl = {
    &ParamValueQueue::queryInterface, &ParamValueQueue::addRef,   &ParamValueQueue::release,  &ParamValueQueue::getParameterId,
    &ParamValueQueue::getPointCount,  &ParamValueQueue::getPoint, &ParamValueQueue::addPoint,
};

Steinberg_tresult ParamValueQueue::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(queueOf(self)->refs, self, Steinberg_Vst_IParamValueQueue_iid, iid, obj);
}
Steinberg_uint32 ParamValueQueue::addRef(void* self) { return ++queueOf(self)->refs.addRefCalls; }
// Returning 1 frees nothing; a queue lives until its ParameterChanges is cleared or destroyed, or
// its own declaration ends.
Steinberg_uint32 ParamValueQueue::release(void* self) {
  ++queueOf(self)->refs.releaseCalls;
  return 1;
}

Steinberg_Vst_ParamID ParamValueQueue::getParameterId(void* self) { return queueOf(self)->id_; }

Steinberg_int32 ParamValueQueue::getPointCount(void* self) {
  ParamValueQueue* q = queueOf(self);
  return q->pointCountLies ? q->lyingPointCount : static_cast<Steinberg_int32>(q->points.size());
}

Steinberg_tresult ParamValueQueue::getPoint(void* self, Steinberg_int32 index, Steinberg_int32* sampleOffset,
                                            Steinberg_Vst_ParamValue* value) {
  ParamValueQueue* q = queueOf(self);
  ++q->getPointCalls;
  // On refusal neither output is written, so the caller's variables keep their old contents. The
  // check uses the real size, even while getPointCount is lying.
  if (q->getPointFails || index < 0 || static_cast<size_t>(index) >= q->points.size()) return Steinberg_kResultFalse;
  *sampleOffset = q->points[static_cast<size_t>(index)].sampleOffset;
  *value = q->points[static_cast<size_t>(index)].value;
  return Steinberg_kResultOk;
}

Steinberg_tresult ParamValueQueue::addPoint(void* self, Steinberg_int32 sampleOffset, Steinberg_Vst_ParamValue value,
                                            Steinberg_int32* index) {
  ParamValueQueue* q = queueOf(self);
  ++q->addPointCalls;
  if (q->addPointFails) return Steinberg_kResultFalse;
  // Points stay in call order, neither sorted by offset nor merged: adding offset 64 and then 0 to
  // an empty queue gives them indices 0 and 1.
  q->points.push_back({sampleOffset, value});
  if (index) *index = static_cast<Steinberg_int32>(q->points.size() - 1);
  return Steinberg_kResultOk;
}

// ---- ParameterChanges ------------------------------------------------------

const Steinberg_Vst_IParameterChangesVtbl ParameterChanges::vtbl = {
    &ParameterChanges::queryInterface,    &ParameterChanges::addRef,           &ParameterChanges::release,
    &ParameterChanges::getParameterCount, &ParameterChanges::getParameterData, &ParameterChanges::addParameterData,
};

// No search for an existing id is made, so adding the same id twice yields two queues, of which
// find and addParameterData reach only the first. The returned reference survives later additions
// but not clear().
ParamValueQueue& ParameterChanges::add(Steinberg_Vst_ParamID id, std::vector<ParamPoint> points) {
  queues_.emplace_back(id, std::move(points));
  return queues_.back();
}

ParamValueQueue* ParameterChanges::find(Steinberg_Vst_ParamID id) {
  for (ParamValueQueue& q : queues_)
    if (q.id() == id) return &q;
  return nullptr;
}

Steinberg_tresult ParameterChanges::queryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  return hostQueryInterface(changesOf(self)->refs, self, Steinberg_Vst_IParameterChanges_iid, iid, obj);
}
Steinberg_uint32 ParameterChanges::addRef(void* self) { return ++changesOf(self)->refs.addRefCalls; }
Steinberg_uint32 ParameterChanges::release(void* self) {
  ++changesOf(self)->refs.releaseCalls;
  return 1;
}

Steinberg_int32 ParameterChanges::getParameterCount(void* self) {
  ParameterChanges* c = changesOf(self);
  ++c->getParameterCountCalls;
  return c->countLies ? c->lyingCount : static_cast<Steinberg_int32>(c->queues_.size());
}

Steinberg_Vst_IParamValueQueue* ParameterChanges::getParameterData(void* self, Steinberg_int32 index) {
  ParameterChanges* c = changesOf(self);
  ++c->getParameterDataCalls;
  if (index < 0 || static_cast<size_t>(index) >= c->queues_.size()) return nullptr;
  // An index listed in nullAt is still included in getParameterCount, so the caller meets a null
  // queue inside the announced range.
  if (std::find(c->nullAt.begin(), c->nullAt.end(), index) != c->nullAt.end()) return nullptr;
  // Handing out the pointer does not count a reference in the queue's refs.
  return c->queues_[static_cast<size_t>(index)].queue();
}

// The queue already open for *id, or a new empty one; its index goes to *index.
Steinberg_Vst_IParamValueQueue* ParameterChanges::addParameterData(void* self, const Steinberg_Vst_ParamID* id,
                                                                   Steinberg_int32* index) {
  ParameterChanges* c = changesOf(self);
  ++c->addParameterDataCalls;
  if (c->addParameterDataFails) return nullptr;
  // Reusing an open queue keeps its earlier points, and new ones go after them. With queues for
  // ids 7 and 9, asking for 9 gives index 1, while asking for 12 appends a queue at index 2.
  for (size_t i = 0; i < c->queues_.size(); ++i) {
    if (c->queues_[i].id() == *id) {
      if (index) *index = static_cast<Steinberg_int32>(i);
      return c->queues_[i].queue();
    }
  }
  // The queue is built in place because it cannot be copied and its face_ stores its own address.
  // Appending to the deque leaves the queue pointers already given to the plug-in valid.
  c->queues_.emplace_back(*id);
  if (index) *index = static_cast<Steinberg_int32>(c->queues_.size() - 1);
  return c->queues_.back().queue();
}

}  // namespace kvhost
