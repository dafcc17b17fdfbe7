// Writes a whole text file for the build-time generators, saying on standard
// error what failed. Shared by the command-line tools.
#pragma once

#include <stdio.h>

#include <string>

// True when `path` now holds exactly `text`.
inline bool writeTextFile(const char* path, const std::string& text) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr) {
    perror(path);
    return false;
  }
  const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
  if (fclose(f) != 0 || !written) {
    fprintf(stderr, "%s: write failed\n", path);
    return false;
  }
  return true;
}
