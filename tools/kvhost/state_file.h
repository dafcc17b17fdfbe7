// --state FILE: the processor's state kept in a file between renders.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/kvhost/replacing_file.h"

namespace kvhost {

// Reads path into bytes; false when there is no such file (nothing to load).
// Throws HostError naming the file when it is a folder, unreadable or far
// too large to be a state.
bool readStateFile(const std::string& path, std::vector<uint8_t>& bytes);

// The bytes of a state, written whole into the file that will replace path
// (see ReplacingFile) and committed by the caller.
void writeStateFile(ReplacingFile& file, const std::vector<uint8_t>& bytes);

}  // namespace kvhost
