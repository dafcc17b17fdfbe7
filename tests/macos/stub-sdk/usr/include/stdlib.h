/* Cross-check stand-in for <stdlib.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_STDLIB_H
#define KV_STUB_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void free(void *ptr);

/* With the default (non-strict POSIX) compilation environment, macOS binds
   realpath to its extended variant, which allocates the result when no
   buffer is given. */
char *realpath(const char *__restrict path, char *__restrict resolved) __asm("_realpath$DARWIN_EXTSN");

#ifdef __cplusplus
}
#endif

#endif
