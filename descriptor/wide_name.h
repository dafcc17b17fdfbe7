// The descriptor's wide texts: complete 64-unit UTF-16 arrays (the text, then
// zero units to the end), copied whole where they are used.
#pragma once

#include "abi/types.h"

typedef Steinberg_char16 WideName[64];
