// VST 3 interface IDs, as the published SDK declares them (four words each),
// laid out in the platform's byte order by KV_UID.
#pragma once

#include "abi/types.h"

// Interfaces the module implements.
inline constexpr Steinberg_TUID Steinberg_FUnknown_iid = KV_UID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Steinberg_TUID Steinberg_IPluginBase_iid = KV_UID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Steinberg_TUID Steinberg_IPluginFactory_iid = KV_UID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Steinberg_TUID Steinberg_IPluginFactory2_iid = KV_UID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Steinberg_TUID Steinberg_IPluginFactory3_iid = KV_UID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Steinberg_TUID Steinberg_Vst_IComponent_iid = KV_UID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Steinberg_TUID Steinberg_Vst_IAudioProcessor_iid = KV_UID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Steinberg_TUID Steinberg_Vst_IProcessContextRequirements_iid =
    KV_UID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Steinberg_TUID Steinberg_Vst_IEditController_iid = KV_UID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Steinberg_TUID Steinberg_Vst_IMidiMapping_iid = KV_UID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

// Host-side interfaces the module calls (their IDs are for host code and tests;
// the module itself never queries them).
inline constexpr Steinberg_TUID Steinberg_IBStream_iid = KV_UID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Steinberg_TUID Steinberg_Vst_IParameterChanges_iid = KV_UID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Steinberg_TUID Steinberg_Vst_IParamValueQueue_iid = KV_UID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Steinberg_TUID Steinberg_Vst_IEventList_iid = KV_UID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Steinberg_TUID Steinberg_Vst_IComponentHandler_iid = KV_UID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// Interfaces hosts probe for that this module does not implement; tests use
// them to check the refusals.
inline constexpr Steinberg_TUID Steinberg_Vst_IConnectionPoint_iid = KV_UID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Steinberg_TUID Steinberg_Vst_IEditController2_iid = KV_UID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
inline constexpr Steinberg_TUID Steinberg_Vst_IUnitInfo_iid = KV_UID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
