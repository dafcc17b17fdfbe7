// placeholder: filled in by its owner
#pragma once
#include "vst3/abi/vst3.h"
