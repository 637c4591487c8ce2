// The conversion kernels by name, so tests and benchmarks can run each one
// that this machine has; convertChunk itself always takes the best of them.
#pragma once

#include <stddef.h>

#include "convert/BackslashEscape.h"

// swar: a machine word at a time, portable (the 32-bit tool's kernel where
// the processor or the system lacks SSE2).
// sse2: 16 bytes at a time, x86 builds (the 32-bit tool behind a run-time
// check); avx2: 32 bytes at a time, native x86-64 builds only.
enum class ConvertKernel { swar, sse2, avx2 };

// Whether this build has the kernel and this processor can run it.
bool convertKernelAvailable(ConvertKernel kernel);

// convertChunk with the given kernel, which must be available.
size_t convertChunkWith(ConvertKernel kernel, ConvertState& state, const unsigned char* in,
                        size_t n, unsigned char* out, bool outsideQuotes, bool final);
