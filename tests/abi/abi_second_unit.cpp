// A second translation unit over the same declarations: the inline ID
// constants and the tables must be one definition program-wide.
#include "abi_second_unit.h"

#include "abi/vst3.h"

const char* secondUnitFactory3Iid() { return Steinberg_IPluginFactory3_iid; }
const char* secondUnitComponentIid() { return Steinberg_Vst_IComponent_iid; }
size_t secondUnitEventSize() { return sizeof(Steinberg_Vst_Event); }
size_t secondUnitFactoryVtblSize() { return sizeof(Steinberg_IPluginFactory3Vtbl); }
