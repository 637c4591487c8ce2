// The exe's byte routines (memory.c) under the names that tests and
// benchmarks link them by, beside a C runtime that has the real ones:
// tool_ as the exe has them, nosse2_ without their SSE2 loops, as a system
// without SSE2 runs them (app/CMakeLists.txt builds both).
#pragma once

#include <stddef.h>

extern "C" {
void* tool_memcpy(void*, const void*, size_t);
void* tool_memmove(void*, const void*, size_t);
void* tool_memset(void*, int, size_t);
void* nosse2_memcpy(void*, const void*, size_t);
void* nosse2_memmove(void*, const void*, size_t);
void* nosse2_memset(void*, int, size_t);
}
