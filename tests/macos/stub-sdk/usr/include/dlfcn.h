/* Cross-check stand-in for <dlfcn.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_DLFCN_H
#define KV_STUB_DLFCN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The layout of macOS's Dl_info. */
typedef struct dl_info {
  const char *dli_fname; /* path of the loaded image holding the address */
  void *dli_fbase;       /* its load address */
  const char *dli_sname; /* nearest symbol */
  void *dli_saddr;       /* its address */
} Dl_info;

int dladdr(const void *addr, Dl_info *info);

#ifdef __cplusplus
}
#endif

#endif
