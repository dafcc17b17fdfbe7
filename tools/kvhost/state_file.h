// --state FILE: the processor's state kept in a file between renders.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace kvhost {

// Reads path into bytes; false when there is no such file (nothing to load).
// Throws HostError naming the file when it is a folder, unreadable or far
// too large to be a state.
bool readStateFile(const std::string& path, std::vector<uint8_t>& bytes);

// Creates or replaces path with bytes, whole or not at all (the previous
// state stays on a failure). Throws HostError naming the file and the cause.
void writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kvhost
