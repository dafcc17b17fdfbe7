// Expected bytes of every interface ID and class ID, as published: the
// Linux/macOS layout and the Windows layout, each 16 bytes as 32 hex digits.
// X(constant, linux/macOS bytes, Windows bytes)
#pragma once

#include <stdint.h>

// static_checks.h expands this list with an X that turns each entry into a static_assert, taking
// the Windows column under _WIN32 and the other column elsewhere, so one build proves just one of
// them. The columns differ only in the first eight bytes: the leading four are reversed and the
// next two pairs are each swapped, while the last eight stay as they are. For
// Steinberg_IPluginBase_iid, 22888DDB 156E 45AE becomes DB8D8822 6E15 AE45, and 8358B34808190625
// is the same in both.
#define KV_ABI_IIDS(X)                                                                                                 \
  X(Steinberg_FUnknown_iid, "0000000000000000C000000000000046", "0000000000000000C000000000000046")                    \
  X(Steinberg_IPluginBase_iid, "22888DDB156E45AE8358B34808190625", "DB8B0B892962CBF51A2E763916A3F420")                 \
  X(Steinberg_IPluginFactory_iid, "7A4D811C52114A1FAED9D2EE0B43BF9F", "1C907A0EC2978E0DB8FCE80440843580")              \
  X(Steinberg_IPluginFactory2_iid, "0007B650F24B4C0BA464EDB9F00B2ABB", "502C1C63D88898700138219D49B30B87")             \
  X(Steinberg_IPluginFactory3_iid, "4555A2ABC1234E579B12291036878931", "ABEE2ADF82617A60FCDBFA2DA7F9AB1B")             \
  X(Steinberg_Vst_IComponent_iid, "E831FF31F2D54301928EBBEE25697802", "313DE8A3444975F1CE687C490B91AE0B")              \
  X(Steinberg_Vst_IAudioProcessor_iid, "42043F99B7DA453CA569E79D9AAEC33D", "99A3CB8321FD5E125A582368C952752F")         \
  X(Steinberg_Vst_IProcessContextRequirements_iid, "2A654303EF764E3D95B5FE83730EF6D0",                                 \
    "0343652A76EF3D4E95B5FE83730EF6D0")                                                                                \
  X(Steinberg_Vst_IEditController_iid, "DCD7BBE37742448DA874AACC979C759E", "E30A54CEC80DD4A9B15C0C8C03C1C194")         \
  X(Steinberg_Vst_IMidiMapping_iid, "DF0FF9F749B74669B63AB7327ADBF5E5", "F76E1E97D1C11E919B6DECCAA5805CB1")            \
  X(Steinberg_IBStream_iid, "C3BF6EA2309947529B6BF9901EE33E9B", "A2A00E74D77F376E928FDD835E26C417")                    \
  X(Steinberg_Vst_IParameterChanges_iid, "A47796630BB64A56B44384A8466FEB9D", "636496BD6A12A5B63C312AD1957F8FC6")       \
  X(Steinberg_Vst_IParamValueQueue_iid, "01263A18ED074F6F98C9D3564686F9BA", "18C0D15598CDACA469E7C2D34420BB96")        \
  X(Steinberg_Vst_IEventList_iid, "3A2C4214346349FEB2C4F397B9695A44", "1422124FC90C0D55B6B4999FE3682EBE")              \
  X(Steinberg_Vst_IComponentHandler_iid, "93A0BEA30BD045DB8E890B0CC1E46AC6", "A35CD5272B0C0D6675C7B8BE19D8799B")       \
  X(Steinberg_Vst_IConnectionPoint_iid, "70A4156F6E6E4026989148BFAA60D8D1", "6F3CF9221DAD55787A1BF74302971EE5")        \
  X(Steinberg_Vst_IEditController2_iid, "7F4EFE59F3204967AC27A3AEAFB63038", "5955E3A315679700884FD8839B0BC285")        \
  X(Steinberg_Vst_IUnitInfo_iid, "3D4BD6B5913A4FD2A886E768A5EB92C1", "B5953800E44F2FD4B06C8AC937E97AC0")

// X(flavour namespace, constant, linux/macOS bytes, Windows bytes)
#define KV_ABI_CLASS_IDS(X)                                                                                            \
  X(function_flavour, dataPluginCID, "7F8982241131453CBB649F1E09E17AD3", "2482897F31113C45BB649F1E09E17AD3")           \
  X(function_flavour, dataControllerCID, "5DD7BEF0661A4F7583B4260586A5D400", "F0BED75D1A66754F83B4260586A5D400")       \
  X(class_flavour, dataPluginCID, "00DE68A0424C4B3B9A260CD6E2D01F5C", "A068DE004C423B4B9A260CD6E2D01F5C")              \
  X(class_flavour, dataControllerCID, "659DBFA4FEDB43FB8FCB1B52168DD0B2", "A4BF9D65DBFEFB438FCB1B52168DD0B2")

// True when the 16 bytes at `bytes` are the 32 hex digits of `hex`; usable in
// static_assert.
constexpr int kvHexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
// `bytes` needs 16 readable chars and `hex` 32 digits, because the loop reads up to hex[31]
// without looking at the length. A mismatch stops at the first differing byte.
constexpr bool kvUidEquals(const char* bytes, const char* hex) {
  for (int i = 0; i < 16; ++i) {
    // Two digits make one byte, high digit first: "DB" gives 13 * 16 + 11 = 219. The digits must
    // be upper case, since kvHexDigit counts letters from 'A'.
    uint8_t expected = static_cast<uint8_t>(kvHexDigit(hex[2 * i]) * 16 + kvHexDigit(hex[2 * i + 1]));
    // The ID is stored as char, which is signed on some targets: the byte 0xDB would read as -37
    // there and never equal 219 without this cast.
    if (static_cast<uint8_t>(bytes[i]) != expected) return false;
  }
  // Reached only when all 16 positions agreed.
  return true;
}
