// The project's declarations of the VST 3 binary interface, all in one include.
#pragma once

#include "vst3/abi/types.h"
#include "vst3/abi/structs.h"
#include "vst3/abi/interfaces.h"
#include "vst3/abi/iids.h"
