// The host simulator's factory calls: class information, host context, and
// creation of either object (or of an unknown class) with any interface ID,
// some of them refused for want of memory.
//
// Part of the host simulator: fuzz_host_sim.cpp makes one translation unit of
// these headers and the plug-in, which comes first (plugin_under_test.h).
#pragma once

#include "tests/fuzz/host_sim/sim.h"

namespace hostsim {

inline void factoryCalls(Sim& s) {
  Steinberg_IPluginFactory3* f = s.factory;
  FuzzInput& in = s.in;
  const Steinberg_int32 index = pickSmallInt(in);
  const bool known = index == 0 || index == 1;
  switch (in.byte() % 5) {
    case 0: {
      Steinberg_PFactoryInfo info;
      KV_FUZZ_CHECK(f->lpVtbl->getFactoryInfo(f, &info) == Steinberg_kResultOk);
      KV_FUZZ_CHECK(f->lpVtbl->countClasses(f) == 2);
      break;
    }
    case 1: {
      Steinberg_PClassInfo info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfo(f, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    case 2: {
      Steinberg_PClassInfo2 info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfo2(f, index, &info) == (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    case 3: {
      Steinberg_PClassInfoW info;
      KV_FUZZ_CHECK(f->lpVtbl->getClassInfoUnicode(f, index, &info) ==
                    (known ? Steinberg_kResultOk : Steinberg_kInvalidArgument));
      break;
    }
    default: KV_FUZZ_CHECK(f->lpVtbl->setHostContext(f, s.context()) == Steinberg_kNotImplemented); break;
  }
}

inline void createObject(Sim& s) {
  FuzzInput& in = s.in;
  Steinberg_TUID cid;
  const uint8_t which = in.byte() % 8;
  if (which < 4) {
    memcpy(cid, dataPluginCID, 16);
  } else if (which < 7) {
    memcpy(cid, dataControllerCID, 16);
  } else {
    in.bytes(cid, 16);
  }
  const bool isProcessor = memcmp(cid, dataPluginCID, 16) == 0;
  const bool isController = memcmp(cid, dataControllerCID, 16) == 0;
  const Iid iid = pickIid(in);
  const bool base = iidIs(iid, Steinberg_FUnknown_iid) || iidIs(iid, Steinberg_IPluginBase_iid);
  const bool served = (isProcessor && (base || iidIs(iid, Steinberg_Vst_IComponent_iid))) ||
                      (isController && (base || iidIs(iid, Steinberg_Vst_IEditController_iid)));
  const bool noMemory = served && in.rarely(8);
  void* untouched = reinterpret_cast<void*>(&s);
  void* obj = untouched;
  failNextAlloc(noMemory);
  const Steinberg_tresult r = s.factory->lpVtbl->createInstance(s.factory, reinterpret_cast<Steinberg_FIDString>(cid),
                                                                reinterpret_cast<Steinberg_FIDString>(iid.bytes), &obj);
  allocOk();
  if (!served || noMemory) {  // an unknown class, an interface it is not made as, no memory: null stored
    KV_FUZZ_CHECK(r == (noMemory ? Steinberg_kOutOfMemory : Steinberg_kNoInterface) && obj == nullptr);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk && obj != nullptr && obj != untouched);
  Held& h = isProcessor ? s.proc.held : s.ctrl.held;
  if (h.alive()) {
    Held extra;
    extra.record = obj;
    extra.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
    checkedRelease(extra, 0);
    return;
  }
  h.record = obj;
  h.refs.push_back(static_cast<Steinberg_FUnknown*>(obj));
}

}  // namespace hostsim
