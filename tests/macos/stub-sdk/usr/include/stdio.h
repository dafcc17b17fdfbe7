/* Cross-check stand-in for <stdio.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_STDIO_H
#define KV_STUB_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int vsnprintf(char *__restrict str, size_t size, const char *__restrict format, va_list ap)
    __attribute__((__format__(__printf__, 3, 0)));

#ifdef __cplusplus
}
#endif

#endif
