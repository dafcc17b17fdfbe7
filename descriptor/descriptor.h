// The product descriptor: identity, buses, parameters, value mapping and the
// component state blob.
#pragma once

#include "descriptor/identity.h"
#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"
