/* Whether this process may run SSE2 code: the processor has it and the
   operating system saves the XMM registers when it switches tasks. Shared
   by the conversion kernels and the exe's copy routines, so C as well. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__x86_64__)
/* Every x86-64 processor and system has it. */
static inline int processorRunsSse2(void) { return 1; }
#else
/* The 32-bit tool asks Windows, once per process (sse2_check_win32.cpp). */
int processorRunsSse2(void);
#endif

#ifdef __cplusplus
}
#endif
