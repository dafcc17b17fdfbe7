// What abi_second_unit.cpp sees of the declarations.
#pragma once

#include <stddef.h>

const char* secondUnitFactory3Iid();
const char* secondUnitComponentIid();
size_t secondUnitEventSize();
size_t secondUnitFactoryVtblSize();
