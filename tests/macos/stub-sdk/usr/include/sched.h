/* Cross-check stand-in for <sched.h> of macOS: only what the module uses.
   Not for real builds (see ../../README.md). */
#ifndef KV_STUB_SCHED_H
#define KV_STUB_SCHED_H

#ifdef __cplusplus
extern "C" {
#endif

int sched_yield(void);

#ifdef __cplusplus
}
#endif

#endif
