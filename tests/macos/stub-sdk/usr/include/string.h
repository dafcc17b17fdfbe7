/* Cross-check stand-in for <string.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_STRING_H
#define KV_STUB_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *__restrict dst, const void *__restrict src, size_t n);
void *memset(void *b, int c, size_t len);
int memcmp(const void *s1, const void *s2, size_t n);
char *strrchr(const char *s, int c);
char *strdup(const char *s1);

#ifdef __cplusplus
}
#endif

#endif
