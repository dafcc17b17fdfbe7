// The two bundle directories, worked out from the module's own file path.
//
// For a module at <bundle>/Contents/<platform dir>/<module file>:
//   bindir  = <bundle>/Contents/<platform dir>
//   datadir = <bundle>/Contents/Resources
// The separator is "/" on Linux and macOS and "\" on Windows.
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#define KV_PATH_SEPARATOR '\\'
#else
#define KV_PATH_SEPARATOR '/'
#endif

#if !defined(_WIN32)
// printf into a buffer of exactly the needed size; null when formatting or
// the allocation fails. The caller frees the result. [any thread]
static char* x_asprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
static char* x_asprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) return nullptr;
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) return nullptr;
  va_start(args, format);
  vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  va_end(args);
  return text;
}
#endif

// Cuts `path` (modified in place) into the two directories and allocates
// them into *bin and *data. False, with nothing allocated and *bin, *data
// untouched, when the path has fewer than two separators or an allocation
// fails. The caller still owns `path`. [setup thread]
static bool bundleDirsFromPath(char* path, char** bin, char** data) {
  char* cut = strrchr(path, KV_PATH_SEPARATOR);
  if (cut == nullptr) return false;
  *cut = '\0';
  char* parentCut = strrchr(path, KV_PATH_SEPARATOR);
  if (parentCut == nullptr) return false;
#if defined(_WIN32)
  char* newBin = _strdup(path);
#else
  char* newBin = strdup(path);
#endif
  if (newBin == nullptr) return false;
  *parentCut = '\0';
#if defined(_WIN32)
  // The path, one backslash, "Resources" and the terminating zero.
  const size_t dataSize = strlen(path) + 11;
  char* newData = static_cast<char*>(malloc(dataSize));
  if (newData != nullptr) snprintf(newData, dataSize, "%s\\Resources", path);
#else
  char* newData = x_asprintf("%s/Resources", path);
#endif
  if (newData == nullptr) {
    free(newBin);
    return false;
  }
  *bin = newBin;
  *data = newData;
  return true;
}
