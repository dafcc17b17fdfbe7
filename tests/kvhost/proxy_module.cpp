// A plug-in module for kvhost's tests that hands every call on to a real
// module (KV_PROXY_TARGET, the function flavour's) and reports on standard
// error, one line each, what kvhost asks of the processor: activation,
// processing, termination, the velocity of each note and the value of each parameter
// change, the numbers as exact hexadecimal floats. KV_PROXY_REFUSES makes it
// refuse one call with kResultFalse: 1 setActive(true), 2 setProcessing(true),
// 3 process; 0 none.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "abi/vst3.h"

// The proxy works by swapping function tables, not by wrapping objects. ModuleEntry loads the
// target and keeps its factory, and GetPluginFactory hands out a static factory whose calls go on
// to the kept one. When a component is created, its table pointer is redirected to a patched copy,
// and that copy's queryInterface later does the same for the audio processor. The objects stay the
// target's own, so self can be passed straight on to the real functions. The patched functions
// rely on the shared pointers below, so loading, creation and the processor query must come first,
// in that order.
#define PROXY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void* target = nullptr;
Steinberg_IPluginFactory3* realFactory = nullptr;
// kvhost holds one instance at a time: the tables the proxy puts in front of
// its processor, and the real ones behind them.
Steinberg_Vst_IComponentVtbl componentVtbl;
// The patched functions must call through this saved pointer: going through the object's own table
// would lead back into the proxy and recurse.
const Steinberg_Vst_IComponentVtbl* realComponent = nullptr;
Steinberg_Vst_IAudioProcessorVtbl processorVtbl;
const Steinberg_Vst_IAudioProcessorVtbl* realProcessor = nullptr;

bool refuses(int call) { return KV_PROXY_REFUSES == call; }

Steinberg_tresult KV_VST3_API setActive(void* self, Steinberg_TBool state) {
  // Only activation can be refused; setActive(false) reaches the real component even in a refusing
  // build.
  const Steinberg_tresult r = state && refuses(1) ? Steinberg_kResultFalse : realComponent->setActive(self, state);
  fprintf(stderr, "proxy: setActive(%d) %d\n", state, r);
  return r;
}

Steinberg_tresult KV_VST3_API terminate(void* self) {
  // Printed before the call, as there is no result to report; the other state calls print theirs
  // afterwards.
  fprintf(stderr, "proxy: terminate\n");
  return realComponent->terminate(self);
}

Steinberg_tresult KV_VST3_API setProcessing(void* self, Steinberg_TBool state) {
  const Steinberg_tresult r = state && refuses(2) ? Steinberg_kResultFalse : realProcessor->setProcessing(self, state);
  fprintf(stderr, "proxy: setProcessing(%d) %d\n", state, r);
  return r;
}

Steinberg_tresult KV_VST3_API process(void* self, Steinberg_Vst_ProcessData* data) {
  if (Steinberg_Vst_IEventList* events = data->inputEvents) {
    for (Steinberg_int32 i = 0; i < events->lpVtbl->getEventCount(events); ++i) {
      Steinberg_Vst_Event e;
      // The order matters: e is filled only if getEvent succeeds, and noteOn may be read only once
      // the type says note-on.
      if (events->lpVtbl->getEvent(events, i, &e) == Steinberg_kResultOk && e.type == Steinberg_Vst_Event_kNoteOnEvent)
        fprintf(stderr, "proxy: note-on %d velocity %a\n", e.noteOn.pitch, e.noteOn.velocity);
    }
  }
  if (Steinberg_Vst_IParameterChanges* changes = data->inputParameterChanges) {
    for (Steinberg_int32 i = 0; i < changes->lpVtbl->getParameterCount(changes); ++i) {
      Steinberg_Vst_IParamValueQueue* q = changes->lpVtbl->getParameterData(changes, i);
      // A null queue ends this loop before its first pass, and the outer loop goes on to the next
      // index.
      for (Steinberg_int32 k = 0; q != nullptr && k < q->lpVtbl->getPointCount(q); ++k) {
        Steinberg_int32 offset = 0;
        Steinberg_Vst_ParamValue value = 0;
        if (q->lpVtbl->getPoint(q, k, &offset, &value) == Steinberg_kResultOk)
          fprintf(stderr, "proxy: change 0x%08X %a\n", q->lpVtbl->getParameterId(q), value);
      }
    }
  }
  // Refusing after the reports means that a refused block still has its notes and changes printed,
  // though the real processor never sees it.
  if (refuses(3)) return Steinberg_kResultFalse;
  return realProcessor->process(self, data);
}

// The component's queryInterface puts the proxy in front of the processor
// interface it gives out.
Steinberg_tresult KV_VST3_API componentQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  const Steinberg_tresult r = realComponent->queryInterface(self, iid, obj);
  if (r == Steinberg_kResultOk && memcmp(iid, Steinberg_Vst_IAudioProcessor_iid, 16) == 0) {
    auto* p = static_cast<Steinberg_Vst_IAudioProcessor*>(*obj);
    // A repeated query can return an object that is already patched. Without this test
    // realProcessor would then point at processorVtbl itself, and process would call itself
    // without end.
    if (p->lpVtbl != &processorVtbl) {
      realProcessor = p->lpVtbl;
      // Copying the whole table first leaves every entry not replaced below pointing at the real
      // function.
      processorVtbl = *realProcessor;
      processorVtbl.setProcessing = &setProcessing;
      processorVtbl.process = &process;
      p->lpVtbl = &processorVtbl;
    }
  }
  return r;
}

// The factory: the real one's, but for the components it creates.
Steinberg_tresult KV_VST3_API factoryQueryInterface(void* self, const Steinberg_TUID iid, void** obj) {
  const Steinberg_tresult r = realFactory->lpVtbl->queryInterface(realFactory, iid, obj);
  // The caller keeps getting the proxy's factory, while the reference just taken stays counted on
  // the real one, where factoryRelease gives it back.
  if (r == Steinberg_kResultOk) *obj = self;
  return r;
}
Steinberg_uint32 KV_VST3_API factoryAddRef(void*) { return realFactory->lpVtbl->addRef(realFactory); }
Steinberg_uint32 KV_VST3_API factoryRelease(void*) { return realFactory->lpVtbl->release(realFactory); }
Steinberg_tresult KV_VST3_API getFactoryInfo(void*, Steinberg_PFactoryInfo* info) {
  return realFactory->lpVtbl->getFactoryInfo(realFactory, info);
}
Steinberg_int32 KV_VST3_API countClasses(void*) { return realFactory->lpVtbl->countClasses(realFactory); }
Steinberg_tresult KV_VST3_API getClassInfo(void*, Steinberg_int32 index, Steinberg_PClassInfo* info) {
  return realFactory->lpVtbl->getClassInfo(realFactory, index, info);
}
Steinberg_tresult KV_VST3_API getClassInfo2(void*, Steinberg_int32 index, Steinberg_PClassInfo2* info) {
  return realFactory->lpVtbl->getClassInfo2(realFactory, index, info);
}
Steinberg_tresult KV_VST3_API getClassInfoUnicode(void*, Steinberg_int32 index, Steinberg_PClassInfoW* info) {
  return realFactory->lpVtbl->getClassInfoUnicode(realFactory, index, info);
}
Steinberg_tresult KV_VST3_API setHostContext(void*, Steinberg_FUnknown* context) {
  return realFactory->lpVtbl->setHostContext(realFactory, context);
}
Steinberg_tresult KV_VST3_API createInstance(void*, Steinberg_FIDString cid, Steinberg_FIDString iid, void** obj) {
  const Steinberg_tresult r = realFactory->lpVtbl->createInstance(realFactory, cid, iid, obj);
  // The interface ID is 16 raw bytes despite its string type, and may contain zeros, so it is
  // compared by length.
  if (r == Steinberg_kResultOk && memcmp(iid, Steinberg_Vst_IComponent_iid, 16) == 0) {
    auto* c = static_cast<Steinberg_Vst_IComponent*>(*obj);
    realComponent = c->lpVtbl;
    componentVtbl = *realComponent;
    componentVtbl.queryInterface = &componentQueryInterface;
    componentVtbl.setActive = &setActive;
    componentVtbl.terminate = &terminate;
    c->lpVtbl = &componentVtbl;
  }
  return r;
}

// The entries are matched by position. Swapping two of the same type, such as factoryAddRef and
// factoryRelease, would still compile.
const Steinberg_IPluginFactory3Vtbl factoryVtbl = {&factoryQueryInterface, &factoryAddRef, &factoryRelease, &getFactoryInfo,
                                                   &countClasses,          &getClassInfo,  &createInstance, &getClassInfo2,
                                                   &getClassInfoUnicode,   &setHostContext};
Steinberg_IPluginFactory3 factory = {&factoryVtbl};

}  // namespace

PROXY_EXPORT bool ModuleEntry(void*) {
  // RTLD_LOCAL keeps the target's entry points, named like the proxy's own, out of the global
  // symbol scope; RTLD_NOW makes unresolved functions fail here, not in mid-run.
  target = dlopen(KV_PROXY_TARGET, RTLD_NOW | RTLD_LOCAL);
  auto entry = target ? reinterpret_cast<bool (*)(void*)>(dlsym(target, "ModuleEntry")) : nullptr;
  auto get = target ? reinterpret_cast<Steinberg_IPluginFactory3* (*)()>(dlsym(target, "GetPluginFactory")) : nullptr;
  // The target's entry runs only if both symbols were found, and receives the target's own handle,
  // not the proxy's.
  if (entry == nullptr || get == nullptr || !entry(target)) return false;
  realFactory = get();
  return realFactory != nullptr;
}

PROXY_EXPORT bool ModuleExit() {
  // Needs a loaded target. Its exit function must run before dlclose, which may unmap that code.
  const bool ok = reinterpret_cast<bool (*)()>(dlsym(target, "ModuleExit"))();
  dlclose(target);
  return ok;
}

PROXY_EXPORT Steinberg_IPluginFactory3* GetPluginFactory() { return realFactory ? &factory : nullptr; }
