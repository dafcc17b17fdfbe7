// IParameterChanges and IParamValueQueue on the host side.
//
// As input (ProcessData::inputParameterChanges) a ParameterChanges holds the
// queues and points a test puts in; as output (outputParameterChanges) it
// records what the plug-in adds with addParameterData and addPoint.
#pragma once

#include <stdint.h>

#include <deque>
#include <utility>
#include <vector>

#include "host/host_object.h"

namespace kvhost {

struct ParamPoint {
  Steinberg_int32 sampleOffset;
  Steinberg_Vst_ParamValue value;
};

class ParamValueQueue {
 public:
  explicit ParamValueQueue(Steinberg_Vst_ParamID id, std::vector<ParamPoint> initial = {})
      : points(std::move(initial)), id_(id) {}
  ParamValueQueue(const ParamValueQueue&) = delete;
  ParamValueQueue& operator=(const ParamValueQueue&) = delete;

  Steinberg_Vst_IParamValueQueue* queue() { return reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&face_); }
  Steinberg_Vst_ParamID id() const { return id_; }

  std::vector<ParamPoint> points;
  // Faults: a point count other than points.size() (getPoint still refuses
  // indices outside points), getPoint refusing every index, and addPoint
  // refusing every point (kResultFalse, nothing added).
  bool pointCountLies = false;
  Steinberg_int32 lyingPointCount = 0;
  bool getPointFails = false;
  bool addPointFails = false;
  RefCounter refs;
  int getPointCalls = 0, addPointCalls = 0;

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_Vst_ParamID KV_VST3_API getParameterId(void* self);
  static Steinberg_int32 KV_VST3_API getPointCount(void* self);
  static Steinberg_tresult KV_VST3_API getPoint(void* self, Steinberg_int32 index, Steinberg_int32* sampleOffset,
                                                Steinberg_Vst_ParamValue* value);
  static Steinberg_tresult KV_VST3_API addPoint(void* self, Steinberg_int32 sampleOffset, Steinberg_Vst_ParamValue value,
                                                Steinberg_int32* index);
  static const Steinberg_Vst_IParamValueQueueVtbl vtbl;

  Face<Steinberg_Vst_IParamValueQueueVtbl, ParamValueQueue> face_{&vtbl, this};
  Steinberg_Vst_ParamID id_;
};

class ParameterChanges {
 public:
  ParameterChanges() = default;
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;

  Steinberg_Vst_IParameterChanges* changes() { return reinterpret_cast<Steinberg_Vst_IParameterChanges*>(&face_); }

  // Appends a queue for id with the given points; returns it for further set-up.
  ParamValueQueue& add(Steinberg_Vst_ParamID id, std::vector<ParamPoint> points);
  // The queue for id, or null.
  ParamValueQueue* find(Steinberg_Vst_ParamID id);
  size_t size() const { return queues_.size(); }
  ParamValueQueue& at(size_t i) { return queues_[i]; }
  void clear() { queues_.clear(); }

  // Faults: a queue count other than size() (getParameterData gives null for
  // indices outside the queues), null queues at chosen indices, and
  // addParameterData refusing (returning null).
  bool countLies = false;
  Steinberg_int32 lyingCount = 0;
  std::vector<Steinberg_int32> nullAt;
  bool addParameterDataFails = false;
  RefCounter refs;
  int getParameterCountCalls = 0, getParameterDataCalls = 0, addParameterDataCalls = 0;

 private:
  static Steinberg_tresult KV_VST3_API queryInterface(void* self, const Steinberg_TUID iid, void** obj);
  static Steinberg_uint32 KV_VST3_API addRef(void* self);
  static Steinberg_uint32 KV_VST3_API release(void* self);
  static Steinberg_int32 KV_VST3_API getParameterCount(void* self);
  static Steinberg_Vst_IParamValueQueue* KV_VST3_API getParameterData(void* self, Steinberg_int32 index);
  static Steinberg_Vst_IParamValueQueue* KV_VST3_API addParameterData(void* self, const Steinberg_Vst_ParamID* id,
                                                                      Steinberg_int32* index);
  static const Steinberg_Vst_IParameterChangesVtbl vtbl;

  Face<Steinberg_Vst_IParameterChangesVtbl, ParameterChanges> face_{&vtbl, this};
  std::deque<ParamValueQueue> queues_;  // a deque keeps queue addresses stable as it grows
};

}  // namespace kvhost
