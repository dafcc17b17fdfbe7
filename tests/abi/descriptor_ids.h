// The class IDs of both flavours side by side in one translation unit: each
// flavour's identity header in its own namespace. Its includes come first,
// so that they add nothing inside the namespaces.
#pragma once

#include "abi/types.h"
#include "descriptor/wide_name.h"

namespace function_flavour {
#include "descriptor/identity_function.h"
}
#undef KV_PLUGIN_CID_WORDS
#undef KV_CONTROLLER_CID_WORDS
namespace class_flavour {
#include "descriptor/identity_class.h"
}
#undef KV_PLUGIN_CID_WORDS
#undef KV_CONTROLLER_CID_WORDS
