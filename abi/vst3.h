// The project's declarations of the VST 3 binary interface, all in one include.
#pragma once

#include "abi/types.h"
#include "abi/structs.h"
#include "abi/interfaces.h"
#include "abi/iids.h"
