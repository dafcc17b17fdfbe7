// The product descriptor: identity, buses, parameters, value mapping.
#pragma once

#include "descriptor/identity.h"
#include "descriptor/parameters.h"
