// The quote rule's conversion kernels in one table: what the tool's
// conversion chooses from, once per process, and what the tests, the fuzz
// target and the benchmarks run one by one. A new kernel is a file of its
// own and a row of the table (ConvertKernels.cpp).
#pragma once

#include <stddef.h>

#include "convert/BackslashEscape.h"

// swar: a machine word at a time, portable (the 32-bit tool's kernel where
// the processor or the system lacks SSE2).
// sse2: 16-byte vectors in blocks of a machine word of mask bits, x86
// builds (the 32-bit tool behind a run-time check); avx2: 32-byte vectors,
// and avx512: a 64-byte vector a block, native x86-64 builds only.
enum class ConvertKernel { swar, sse2, avx2, avx512 };

// convertChunk by one kernel; same contract.
using ConvertEntry = size_t (*)(ConvertState& state, const unsigned char* in, size_t n,
                                unsigned char* out, bool everywhere, bool final);

struct KernelRow {
    ConvertKernel kind;
    const char* name;
    // Whether this processor (and system) can run it.
    bool (*available)();
    ConvertEntry convert;
};

// The kernels this build has, the fastest first; the last runs everywhere.
struct KernelTable {
    const KernelRow* rows;
    size_t count;

    const KernelRow* begin() const { return rows; }
    const KernelRow* end() const { return rows + count; }
};
KernelTable convertKernels();

// The fastest available kernel, the one convertChunk runs: chosen at the
// first call, and the same for the rest of the process.
const KernelRow& chosenKernel();
