// The Windows modules as a Windows host sees them, loaded with LoadLibraryW
// under Wine: exports by ordinal, class and interface IDs in GUID byte order,
// and the COM result codes on every refusal path.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <vector>
#include <string>

#include "descriptor/parameters.h"
#include "tests/windows/module_flavours.h"
#include "tests/windows/module_library.h"

namespace {

// 16 ID bytes as they lie in memory.
struct Id {
  unsigned char b[16];
  // The ABI takes IDs as char pointers, while the bytes are kept unsigned because an initializer
  // such as 0xDB would be a narrowing error where char is signed.
  const char* p() const { return reinterpret_cast<const char*>(b); }
};

// Reads exactly 16 bytes, so the argument must point at a whole ID. Comparing the text instead of
// the memory makes a failed check print both IDs. Each byte gives its high half first: 0x8D is 8
// and 13, written as "8D".
std::string hex(const void* bytes) {
  static const char digits[] = "0123456789ABCDEF";
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i) s += ' ';
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Interface IDs: the Windows (GUID) layout and, where it differs, the
// layout Linux and macOS use for the same four words.
struct InterfaceId {
  const char* name;
  // The two layouts differ only in the first eight bytes: the first four are reversed, the next
  // two pairs are each swapped, and the last eight stay. IPluginBase starts DB 8D 88 22 6E 15 AE
  // 45 here and 22 88 8D DB 15 6E 45 AE in linuxOrder. A new entry must keep this relation, or the
  // refusal checks would test an unrelated ID.
  Id windows;
  Id linuxOrder;
};

// The first eight bytes are all zero, so reordering them changes nothing and both layouts are
// equal. ServesInterfaceIdsInGuidByteOrderOnly has to leave this ID out of its refusal check for
// that reason.
const InterfaceId kFUnknown = {
    "FUnknown",
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}};
// Processor and controller both answer to this interface, which carries initialize and terminate,
// so it appears in both ID lists below.
const InterfaceId kPluginBase = {
    "IPluginBase",
    {{0xDB, 0x8D, 0x88, 0x22, 0x6E, 0x15, 0xAE, 0x45, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}},
    {{0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}}};
const InterfaceId kPluginFactory = {
    "IPluginFactory",
    {{0x1C, 0x81, 0x4D, 0x7A, 0x11, 0x52, 0x1F, 0x4A, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}},
    {{0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}}};
const InterfaceId kPluginFactory2 = {
    "IPluginFactory2",
    {{0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}},
    {{0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}}};
const InterfaceId kPluginFactory3 = {
    "IPluginFactory3",
    {{0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}},
    {{0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}}};
const InterfaceId kComponent = {
    "IComponent",
    {{0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
    {{0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}}};
const InterfaceId kAudioProcessor = {
    "IAudioProcessor",
    {{0x99, 0x3F, 0x04, 0x42, 0xDA, 0xB7, 0x3C, 0x45, 0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D}},
    {{0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C, 0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D}}};
const InterfaceId kContextRequirements = {
    "IProcessContextRequirements",
    {{0x03, 0x43, 0x65, 0x2A, 0x76, 0xEF, 0x3D, 0x4E, 0x95, 0xB5, 0xFE, 0x83, 0x73, 0x0E, 0xF6, 0xD0}},
    {{0x2A, 0x65, 0x43, 0x03, 0xEF, 0x76, 0x4E, 0x3D, 0x95, 0xB5, 0xFE, 0x83, 0x73, 0x0E, 0xF6, 0xD0}}};
const InterfaceId kEditController = {
    "IEditController",
    {{0xE3, 0xBB, 0xD7, 0xDC, 0x42, 0x77, 0x8D, 0x44, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}},
    {{0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}}};
const InterfaceId kMidiMapping = {
    "IMidiMapping",
    {{0xF7, 0xF9, 0x0F, 0xDF, 0xB7, 0x49, 0x69, 0x46, 0xB6, 0x3A, 0xB7, 0x32, 0x7A, 0xDB, 0xF5, 0xE5}},
    {{0xDF, 0x0F, 0xF9, 0xF7, 0x49, 0xB7, 0x46, 0x69, 0xB6, 0x3A, 0xB7, 0x32, 0x7A, 0xDB, 0xF5, 0xE5}}};

// The COM values of the VST 3 result codes on Windows.
constexpr Steinberg_tresult kOk = 0;
// A positive code, which a sign test such as SUCCEEDED would count as success. The tests compare
// exact values and so tell it apart from kOk.
constexpr Steinberg_tresult kFalse = 1;
// The cast is needed because the top bit is set: the pattern does not fit a signed 32-bit result
// as a positive number and becomes a negative one.
constexpr Steinberg_tresult kNoInterface = static_cast<Steinberg_tresult>(0x80004002u);
constexpr Steinberg_tresult kInvalidArgument = static_cast<Steinberg_tresult>(0x80070057u);
constexpr Steinberg_tresult kNotImplemented = static_cast<Steinberg_tresult>(0x80004001u);

struct Flavour {
  // Also the suffix of the generated test names, so it must be unique and hold only characters
  // that GoogleTest accepts there (letters, digits, underscore).
  // CreatesOnlyFromClassIdsInGuidByteOrder compares it to find the other flavour.
  const char* name;
  const char* path;
  Id processor;  // class IDs in GUID byte order
  Id controller;
  Id processorOnLinux;  // the same class ID in the Linux byte order
};

// CreatesOnlyFromClassIdsInGuidByteOrder uses entries 0 and 1 by index, so at least two are
// needed, and a third would only ever be compared with entry 0. In each entry the last ID is the
// first one reordered as in InterfaceId: 24 82 89 7F becomes 7F 89 82 24.
const Flavour kFlavours[] = {
    {"function",
     kvwin::testFilePath("KV_MODULE_FUNCTION"),
     {{0x24, 0x82, 0x89, 0x7F, 0x31, 0x11, 0x3C, 0x45, 0xBB, 0x64, 0x9F, 0x1E, 0x09, 0xE1, 0x7A, 0xD3}},
     {{0xF0, 0xBE, 0xD7, 0x5D, 0x1A, 0x66, 0x75, 0x4F, 0x83, 0xB4, 0x26, 0x05, 0x86, 0xA5, 0xD4, 0x00}},
     {{0x7F, 0x89, 0x82, 0x24, 0x11, 0x31, 0x45, 0x3C, 0xBB, 0x64, 0x9F, 0x1E, 0x09, 0xE1, 0x7A, 0xD3}}},
    {"class",
     kvwin::testFilePath("KV_MODULE_CLASS"),
     {{0xA0, 0x68, 0xDE, 0x00, 0x4C, 0x42, 0x3B, 0x4B, 0x9A, 0x26, 0x0C, 0xD6, 0xE2, 0xD0, 0x1F, 0x5C}},
     {{0xA4, 0xBF, 0x9D, 0x65, 0xDB, 0xFE, 0xFB, 0x43, 0x8F, 0xCB, 0x1B, 0x52, 0x16, 0x8D, 0xD0, 0xB2}},
     {{0x00, 0xDE, 0x68, 0xA0, 0x42, 0x4C, 0x4B, 0x3B, 0x9A, 0x26, 0x0C, 0xD6, 0xE2, 0xD0, 0x1F, 0x5C}}},
};

// WINAPI has to be part of the type: on 32-bit x86 the called function removes the arguments from
// the stack, and a plain function pointer would leave the stack unbalanced.
typedef BOOL(WINAPI* DllMainFn)(HINSTANCE, DWORD, LPVOID);

// Loads the module afresh for each test and frees it afterwards. A test must release the objects
// it created before it ends, because their function tables point into the module's code, which may
// be unmapped once TearDown has run.
class WindowsModule : public ::testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    // Stored in the member before anything is asserted: GoogleTest still runs TearDown after a
    // fatal failure in SetUp, so the library object is deleted on that path too. The test body is
    // skipped in that case, so tests may rely on factory being non-null.
    module_ = new kvwin::ModuleLibrary(GetParam().path);
    ASSERT_TRUE(module_->loaded()) << module_->error();
    factory = module_->factory();
    ASSERT_NE(factory, nullptr);
  }
  void TearDown() override { delete module_; }

  const Steinberg_IPluginFactory3Vtbl& F() const { return *factory->lpVtbl; }

  // A new object of the class through its main interface; null on refusal.
  template <typename T>
  T* create(const Id& cid, const InterfaceId& iid) {
    // Starts null so that a refusal which leaves the pointer alone still returns null. The EXPECT
    // does not stop the test, so callers assert the result before using it. Nothing ties T to iid:
    // the caller must pass the ID that belongs to T, and owns the one reference it gets back.
    void* obj = nullptr;
    EXPECT_EQ(F().createInstance(factory, cid.p(), iid.windows.p(), &obj), kOk) << iid.name;
    return static_cast<T*>(obj);
  }

  kvwin::ModuleLibrary* module_ = nullptr;
  Steinberg_IPluginFactory3* factory = nullptr;
};

TEST_P(WindowsModule, ExportsDllMainAsOrdinalOneAndTheFactoryAsOrdinalTwo) {
  EXPECT_NE(module_->ordinal(1), nullptr);
  // Looking the function up both ways and comparing addresses shows that the ordinal belongs to
  // this very name, which a non-null check alone would not.
  EXPECT_EQ(module_->ordinal(1), module_->symbol("DllMain"));
  EXPECT_NE(module_->ordinal(2), nullptr);
  EXPECT_EQ(module_->ordinal(2), module_->symbol("GetPluginFactory"));
  // An export added without a fixed ordinal could land here, so an empty slot 3 guards the export
  // list together with the names below.
  EXPECT_EQ(module_->ordinal(3), nullptr);
  // The list includes entry points of other platforms (ModuleEntry and ModuleExit on Linux,
  // bundleEntry on macOS) as well as InitDll and ExitDll, which a VST 3 module on Windows may
  // leave out.
  for (const char* absent : {"InitDll", "ExitDll", "ModuleEntry", "ModuleExit", "bundleEntry", "TCharToD"})
    EXPECT_EQ(module_->symbol(absent), nullptr) << absent;
}

// The host never calls DllMain itself, but it must tolerate the loader's
// thread notifications and a balanced attach and detach at any time.
TEST_P(WindowsModule, DllMainCalledThroughItsOrdinalKeepsTheModuleWorking) {
  DllMainFn dllMain = reinterpret_cast<DllMainFn>(module_->ordinal(1));
  ASSERT_NE(dllMain, nullptr);
  EXPECT_TRUE(dllMain(nullptr, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(dllMain(nullptr, DLL_THREAD_DETACH, nullptr));
  // The loader has already attached the process once, so this is a second attach, and the detach
  // that follows arrives while the module is still in use. The factory call afterwards shows that
  // this detach did not tear down anything the factory needs. The instance handle is null
  // throughout, so the module cannot depend on it here.
  EXPECT_TRUE(dllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_TRUE(dllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  Steinberg_PFactoryInfo info;
  EXPECT_EQ(F().getFactoryInfo(factory, &info), kOk);
  EXPECT_STREQ(info.vendor, "Morvessa");
}

TEST_P(WindowsModule, ReportsClassIdsInGuidByteOrder) {
  const Flavour& f = GetParam();
  // Class 0 is the processor and class 1 the controller. Hosts may store these positions only for
  // the length of a listing, but the tests here count on the order.
  Steinberg_PClassInfo info;
  ASSERT_EQ(F().getClassInfo(factory, 0, &info), kOk);
  EXPECT_EQ(hex(info.cid), hex(f.processor.b));
  ASSERT_EQ(F().getClassInfo(factory, 1, &info), kOk);
  EXPECT_EQ(hex(info.cid), hex(f.controller.b));

  // Each kind of info record carries its own class ID field, so the byte order has to be right in
  // each one. The wider records are sampled with one class apiece: the processor through
  // getClassInfo2, the controller through getClassInfoUnicode.
  Steinberg_PClassInfo2 info2;
  ASSERT_EQ(F().getClassInfo2(factory, 0, &info2), kOk);
  EXPECT_EQ(hex(info2.cid), hex(f.processor.b));
  Steinberg_PClassInfoW infoW;
  ASSERT_EQ(F().getClassInfoUnicode(factory, 1, &infoW), kOk);
  EXPECT_EQ(hex(infoW.cid), hex(f.controller.b));

  Steinberg_Vst_IComponent* c = create<Steinberg_Vst_IComponent>(f.processor, kComponent);
  ASSERT_NE(c, nullptr);
  // A host takes this ID from the processor and hands it to createInstance to get the matching
  // controller, so it must equal the factory's listing byte for byte.
  Steinberg_TUID controllerId;
  EXPECT_EQ(c->lpVtbl->getControllerClassId(c, controllerId), kOk);
  EXPECT_EQ(hex(controllerId), hex(f.controller.b));
  // No terminate comes before this release, because the component was created but never
  // initialized.
  c->lpVtbl->release(c);
}

TEST_P(WindowsModule, CreatesOnlyFromClassIdsInGuidByteOrder) {
  const Flavour& f = GetParam();
  // Preset to a non-null value so that the null check below proves the call wrote to it.
  void* obj = reinterpret_cast<void*>(1);
  // The interface ID is a valid one in the right layout, which leaves the class ID as the only
  // reason to refuse.
  EXPECT_EQ(F().createInstance(factory, f.processorOnLinux.p(), kComponent.windows.p(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // The other flavour's processor ID is just as unknown.
  const Flavour& other = strcmp(f.name, kFlavours[0].name) == 0 ? kFlavours[1] : kFlavours[0];
  // Set again, because the call above has already cleared it and a null left over from there would
  // pass the check.
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(F().createInstance(factory, other.processor.p(), kComponent.windows.p(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

// Every interface ID the module compares: the GUID layout is served, the
// Linux layout of the same words is refused with E_NOINTERFACE and a null
// out-pointer.
TEST_P(WindowsModule, ServesInterfaceIdsInGuidByteOrderOnly) {
  const Flavour& f = GetParam();
  struct Object {
    const char* what;
    // Every interface table begins with queryInterface, addRef and release, so one FUnknown
    // pointer type can drive all the objects in the loop. The calls still pass the original
    // interface pointer as the object.
    Steinberg_FUnknown* unknown;
    std::vector<const InterfaceId*> served;
  };

  Steinberg_Vst_IComponent* c = create<Steinberg_Vst_IComponent>(f.processor, kComponent);
  Steinberg_Vst_IEditController* e = create<Steinberg_Vst_IEditController>(f.controller, kEditController);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(e, nullptr);
  // Each interface of an object answers through its own table.
  void* audio = nullptr;
  void* requirements = nullptr;
  void* midi = nullptr;
  // Each of the three queries adds a reference that this test has to give back at its end.
  ASSERT_EQ(c->lpVtbl->queryInterface(c, kAudioProcessor.windows.p(), &audio), kOk);
  ASSERT_EQ(c->lpVtbl->queryInterface(c, kContextRequirements.windows.p(), &requirements), kOk);
  ASSERT_EQ(e->lpVtbl->queryInterface(e, kMidiMapping.windows.p(), &midi), kOk);
  const std::vector<const InterfaceId*> processorIds = {&kFUnknown, &kPluginBase, &kComponent, &kAudioProcessor,
                                                        &kContextRequirements};
  const std::vector<const InterfaceId*> controllerIds = {&kFUnknown, &kPluginBase, &kEditController, &kMidiMapping};
  // The factory is asked through one pointer, the processor through three and the controller
  // through two, because a wrong ID comparison may sit behind just one of the tables. That makes 4
  // + 3 * 5 + 2 * 4 = 27 queries to be served. FUnknown drops out once for each of the 6 pointers,
  // which leaves 21 refusals in the Linux order.
  const Object objects[] = {
      {"factory",
       reinterpret_cast<Steinberg_FUnknown*>(factory),
       {&kFUnknown, &kPluginFactory, &kPluginFactory2, &kPluginFactory3}},
      {"processor IComponent", reinterpret_cast<Steinberg_FUnknown*>(c), processorIds},
      {"processor IAudioProcessor", static_cast<Steinberg_FUnknown*>(audio), processorIds},
      {"processor IProcessContextRequirements", static_cast<Steinberg_FUnknown*>(requirements), processorIds},
      {"controller IEditController", reinterpret_cast<Steinberg_FUnknown*>(e), controllerIds},
      {"controller IMidiMapping", static_cast<Steinberg_FUnknown*>(midi), controllerIds},
  };
  for (const Object& o : objects) {
    for (const InterfaceId* iid : o.served) {
      void* obj = nullptr;
      EXPECT_EQ(o.unknown->lpVtbl->queryInterface(o.unknown, iid->windows.p(), &obj), kOk) << o.what << " " << iid->name;
      EXPECT_NE(obj, nullptr) << o.what << " " << iid->name;
      // Given back at once: a reference kept here would make the final release counts below come
      // out above 0.
      if (obj != nullptr) static_cast<Steinberg_FUnknown*>(obj)->lpVtbl->release(obj);
      if (memcmp(iid->windows.b, iid->linuxOrder.b, 16) == 0) continue;  // FUnknown is the same everywhere
      obj = reinterpret_cast<void*>(1);
      EXPECT_EQ(o.unknown->lpVtbl->queryInterface(o.unknown, iid->linuxOrder.p(), &obj), kNoInterface)
          << o.what << " " << iid->name << " in the Linux byte order";
      EXPECT_EQ(obj, nullptr) << o.what << " " << iid->name << " in the Linux byte order";
    }
  }

  // createInstance compares its interface ID the same way.
  for (const InterfaceId* iid : {&kPluginBase, &kComponent}) {
    // The class ID is valid here, so the refusal can only come from the interface ID.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(F().createInstance(factory, f.processor.p(), iid->linuxOrder.p(), &obj), kNoInterface) << iid->name;
    EXPECT_EQ(obj, nullptr) << iid->name;
  }
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(F().createInstance(factory, f.controller.p(), kEditController.linuxOrder.p(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);

  // The queried interfaces go first, so that the releases of c and e are the last ones on their
  // objects and can be expected to return 0. A reference still counted from one of the queries
  // above would show up as a larger number.
  static_cast<Steinberg_FUnknown*>(audio)->lpVtbl->release(audio);
  static_cast<Steinberg_FUnknown*>(requirements)->lpVtbl->release(requirements);
  static_cast<Steinberg_FUnknown*>(midi)->lpVtbl->release(midi);
  EXPECT_EQ(c->lpVtbl->release(c), 0u);
  EXPECT_EQ(e->lpVtbl->release(e), 0u);
}

// Each refusal path returns the COM value of its VST 3 result code.
TEST_P(WindowsModule, RefusesWithTheWindowsResultCodes) {
  const Flavour& f = GetParam();
  Steinberg_Vst_IComponent* c = create<Steinberg_Vst_IComponent>(f.processor, kComponent);
  Steinberg_Vst_IEditController* e = create<Steinberg_Vst_IEditController>(f.controller, kEditController);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(e, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(c->lpVtbl->queryInterface(c, kAudioProcessor.windows.p(), &obj), kOk);
  // Copied out before the next query, which reuses obj.
  Steinberg_Vst_IAudioProcessor* a = static_cast<Steinberg_Vst_IAudioProcessor*>(obj);
  ASSERT_EQ(e->lpVtbl->queryInterface(e, kMidiMapping.windows.p(), &obj), kOk);
  Steinberg_Vst_IMidiMapping* m = static_cast<Steinberg_Vst_IMidiMapping*>(obj);
  // The table pointer is null, so any call through this context would crash. The test therefore
  // relies on initialize doing no more than keeping the pointer.
  Steinberg_FUnknown context = {nullptr};
  // Both objects have to be initialized before the table runs: the two "second initialize" cases
  // expect kFalse for a repeated call.
  ASSERT_EQ(c->lpVtbl->initialize(c, &context), kOk);
  ASSERT_EQ(e->lpVtbl->initialize(e, &context), kOk);

  const Id zero = {{0}};
  Steinberg_PClassInfo info;
  Steinberg_PClassInfo2 info2;
  Steinberg_PClassInfoW infoW;
  Steinberg_Vst_BusInfo bus;
  Steinberg_Vst_RoutingInfo routeIn = {}, routeOut = {};
  // Arrangements are masks with one bit per speaker: 3 has two bits set, 0x80000 has one.
  Steinberg_Vst_SpeakerArrangement mono = 0x80000, stereo = 3, arrangement = 0;
  Steinberg_Vst_ParameterInfo param;
  Steinberg_Vst_ParamID assigned = 0;
  Steinberg_Vst_String128 text = u"50";
  Steinberg_Vst_ParamValue normalized = 0.0;
  void* out = nullptr;
  const Steinberg_int32 kAudio = Steinberg_Vst_MediaTypes_kAudio, kEvent = Steinberg_Vst_MediaTypes_kEvent;
  const Steinberg_int32 kIn = Steinberg_Vst_BusDirections_kInput, kOut = Steinberg_Vst_BusDirections_kOutput;

  struct Case {
    const char* what;
    // The lambdas hold references to the locals above and run only in the loop below, in table
    // order and on the same objects. A new case must not leave behind a state that later rows do
    // not expect; a terminate, for example, would change what "second initialize" tests.
    std::function<Steinberg_tresult()> call;
    // The code depends on the call and not just on the kind of mistake: an index out of range
    // gives kInvalidArgument for classes and buses but kFalse for getParameterInfo. Unknown
    // parameter IDs and missing streams give kFalse, and functions the module does not offer give
    // kNotImplemented whatever they are passed.
    Steinberg_tresult expected;
  };
  // Index cases sit right at the edges: with classes 0 and 1 the first bad ones are 2 and -1, and
  // parameterCount is one past the last parameter. createInstance refuses IAudioProcessor and
  // IMidiMapping although the finished objects serve them through queryInterface, since creation
  // goes through the main interface. The two kOk rows, mono and the mod wheel, are controls: they
  // show that the same functions accept proper arguments, so their neighbours are refused for the
  // argument under test.
  const Case cases[] = {
      // Factory
      {"getClassInfo(2)", [&] { return F().getClassInfo(factory, 2, &info); }, kInvalidArgument},
      {"getClassInfo(-1)", [&] { return F().getClassInfo(factory, -1, &info); }, kInvalidArgument},
      {"getClassInfo2(2)", [&] { return F().getClassInfo2(factory, 2, &info2); }, kInvalidArgument},
      {"getClassInfoUnicode(-1)", [&] { return F().getClassInfoUnicode(factory, -1, &infoW); }, kInvalidArgument},
      {"factory queryInterface(IComponent)",
       [&] { return factory->lpVtbl->queryInterface(factory, kComponent.windows.p(), &out); }, kNoInterface},
      {"setHostContext", [&] { return F().setHostContext(factory, &context); }, kNotImplemented},
      {"createInstance(processor, IAudioProcessor)",
       [&] { return F().createInstance(factory, f.processor.p(), kAudioProcessor.windows.p(), &out); }, kNoInterface},
      {"createInstance(processor, IEditController)",
       [&] { return F().createInstance(factory, f.processor.p(), kEditController.windows.p(), &out); }, kNoInterface},
      {"createInstance(controller, IComponent)",
       [&] { return F().createInstance(factory, f.controller.p(), kComponent.windows.p(), &out); }, kNoInterface},
      {"createInstance(controller, IMidiMapping)",
       [&] { return F().createInstance(factory, f.controller.p(), kMidiMapping.windows.p(), &out); }, kNoInterface},
      {"createInstance(zero class ID)", [&] { return F().createInstance(factory, zero.p(), kFUnknown.windows.p(), &out); },
       kNoInterface},
      // Processor: IComponent
      {"processor queryInterface(IEditController)",
       [&] { return c->lpVtbl->queryInterface(c, kEditController.windows.p(), &out); }, kNoInterface},
      {"second initialize", [&] { return c->lpVtbl->initialize(c, &context); }, kFalse},
      {"getControllerClassId(null)", [&] { return c->lpVtbl->getControllerClassId(c, nullptr); }, kFalse},
      {"setIoMode", [&] { return c->lpVtbl->setIoMode(c, 0); }, kNotImplemented},
      {"getRoutingInfo", [&] { return c->lpVtbl->getRoutingInfo(c, &routeIn, &routeOut); }, kNotImplemented},
      {"getBusInfo(audio input)", [&] { return c->lpVtbl->getBusInfo(c, kAudio, kIn, 0, &bus); }, kInvalidArgument},
      {"getBusInfo(audio output 1)", [&] { return c->lpVtbl->getBusInfo(c, kAudio, kOut, 1, &bus); }, kInvalidArgument},
      {"getBusInfo(event input -1)", [&] { return c->lpVtbl->getBusInfo(c, kEvent, kIn, -1, &bus); }, kInvalidArgument},
      {"activateBus(event output)", [&] { return c->lpVtbl->activateBus(c, kEvent, kOut, 0, 1); }, kInvalidArgument},
      {"activateBus(audio output -1)", [&] { return c->lpVtbl->activateBus(c, kAudio, kOut, -1, 1); }, kInvalidArgument},
      {"setState(null)", [&] { return c->lpVtbl->setState(c, nullptr); }, kFalse},
      {"getState(null)", [&] { return c->lpVtbl->getState(c, nullptr); }, kFalse},
      // Processor: IAudioProcessor
      {"setBusArrangements(negative count)", [&] { return a->lpVtbl->setBusArrangements(a, nullptr, -1, &mono, 1); },
       kInvalidArgument},
      {"setBusArrangements(an input)", [&] { return a->lpVtbl->setBusArrangements(a, &mono, 1, &mono, 1); }, kFalse},
      {"setBusArrangements(stereo)", [&] { return a->lpVtbl->setBusArrangements(a, nullptr, 0, &stereo, 1); }, kFalse},
      {"setBusArrangements(mono)", [&] { return a->lpVtbl->setBusArrangements(a, nullptr, 0, &mono, 1); }, kOk},
      {"getBusArrangement(input 0)", [&] { return a->lpVtbl->getBusArrangement(a, kIn, 0, &arrangement); }, kInvalidArgument},
      {"getBusArrangement(output 1)", [&] { return a->lpVtbl->getBusArrangement(a, kOut, 1, &arrangement); }, kInvalidArgument},
      {"canProcessSampleSize(64-bit)",
       [&] { return a->lpVtbl->canProcessSampleSize(a, Steinberg_Vst_SymbolicSampleSizes_kSample64); }, kNotImplemented},
      {"setProcessing", [&] { return a->lpVtbl->setProcessing(a, 1); }, kNotImplemented},
      // Controller
      {"controller queryInterface(IComponent)", [&] { return e->lpVtbl->queryInterface(e, kComponent.windows.p(), &out); },
       kNoInterface},
      {"IMidiMapping queryInterface(IAudioProcessor)",
       [&] { return m->lpVtbl->queryInterface(m, kAudioProcessor.windows.p(), &out); }, kNoInterface},
      {"controller second initialize", [&] { return e->lpVtbl->initialize(e, &context); }, kFalse},
      {"getParameterInfo(parameterCount)",
       [&] { return e->lpVtbl->getParameterInfo(e, static_cast<Steinberg_int32>(parameterCount), &param); }, kFalse},
      {"getParameterInfo(-1)", [&] { return e->lpVtbl->getParameterInfo(e, -1, &param); }, kFalse},
      {"setParamNormalized(unknown ID)", [&] { return e->lpVtbl->setParamNormalized(e, 0x12345678, 0.5); }, kFalse},
      {"getParamStringByValue(unknown ID)", [&] { return e->lpVtbl->getParamStringByValue(e, 0x12345678, 0.5, text); }, kFalse},
      {"getParamValueByString(unknown ID)", [&] { return e->lpVtbl->getParamValueByString(e, 0x12345678, text, &normalized); },
       kFalse},
      {"setComponentState(null)", [&] { return e->lpVtbl->setComponentState(e, nullptr); }, kFalse},
      {"controller setState", [&] { return e->lpVtbl->setState(e, nullptr); }, kNotImplemented},
      {"controller getState", [&] { return e->lpVtbl->getState(e, nullptr); }, kNotImplemented},
      {"getMidiControllerAssignment(bus 1)", [&] { return m->lpVtbl->getMidiControllerAssignment(m, 1, 0, 1, &assigned); },
       kInvalidArgument},
      {"getMidiControllerAssignment(bus -1)", [&] { return m->lpVtbl->getMidiControllerAssignment(m, -1, 0, 1, &assigned); },
       kInvalidArgument},
      {"getMidiControllerAssignment(controller 7)", [&] { return m->lpVtbl->getMidiControllerAssignment(m, 0, 0, 7, &assigned); },
       kFalse},
      {"getMidiControllerAssignment(mod wheel)", [&] { return m->lpVtbl->getMidiControllerAssignment(m, 0, 15, 1, &assigned); },
       kOk},
  };
  for (const Case& k : cases) {
    // Reset for every case so that a null from an earlier refusal cannot satisfy the check. Each
    // row that expects kNoInterface must pass &out, or the value 1 would still be there and the
    // check would fail.
    out = reinterpret_cast<void*>(1);
    const Steinberg_tresult r = k.call();
    // Compared as unsigned, so a failure prints kInvalidArgument as 2147942487, the plain value of
    // 0x80070057, and not as a negative number.
    EXPECT_EQ(static_cast<uint32_t>(r), static_cast<uint32_t>(k.expected)) << k.what;
    if (k.expected == kNoInterface) EXPECT_EQ(out, nullptr) << k.what << ": a refusal stores null";
  }
  // The mod wheel case is the last row and the only assignment expected to succeed, so the ID it
  // wrote is what remains here.
  EXPECT_EQ(assigned, 0x0FAD1EC0u);

  // The side interfaces are released first and terminate is called while c and e still hold their
  // objects. Only then can the last two releases return 0.
  a->lpVtbl->release(a);
  m->lpVtbl->release(m);
  c->lpVtbl->terminate(c);
  e->lpVtbl->terminate(e);
  EXPECT_EQ(c->lpVtbl->release(c), 0u);
  EXPECT_EQ(e->lpVtbl->release(e), 0u);
}

// Gives names such as Flavours/WindowsModule.ReportsClassIdsInGuidByteOrder/function, so a failure
// tells which module it came from.
INSTANTIATE_TEST_SUITE_P(Flavours, WindowsModule, ::testing::ValuesIn(kFlavours),
                         [](const ::testing::TestParamInfo<Flavour>& param) { return std::string(param.param.name); });

}  // namespace
