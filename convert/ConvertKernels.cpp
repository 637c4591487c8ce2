// The kernel table and the choice among its rows. This file is compiled
// for the build's baseline, so the checks that choose a kernel run on every
// processor; the processor is asked only here.
#include "convert/ConvertKernels.h"

#include "convert/Sse2Check.h"

// Each kernel lives in a file compiled for its instructions.
size_t convertChunkSwar(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final);
#if defined(QUENWICK_CONVERT_SSE2)
size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final);
#endif
#if defined(QUENWICK_CONVERT_AVX2)
size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final);
size_t convertChunkAvx512(ConvertState& state, const unsigned char* in, size_t n,
                          unsigned char* out, bool everywhere, bool final);
#endif

namespace {

bool runsAnywhere() { return true; }

#if defined(QUENWICK_CONVERT_SSE2)
bool sse2Runs() { return processorRunsSse2() != 0; }
#endif

#if defined(QUENWICK_CONVERT_AVX2)
// The 32-byte kernel also counts on the carry-less multiply, the population
// count and BMI1, which every processor with AVX2 has except where a
// virtual machine hides them.
bool avx2Runs()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}

// The 64-byte kernel adds AVX-512's byte instructions, the byte expansion
// and BMI2's bit deposit and extract. The answers for AVX-512 also say that
// the system saves the mask and 512-bit registers (the compiler's run-time
// library reads that from XCR0 first).
bool avx512Runs()
{
    return avx2Runs() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi2");
}
#endif

// Constant data: no constructor runs for it, which the tool, without a C
// runtime, could not have.
const KernelRow kRows[] = {
#if defined(QUENWICK_CONVERT_AVX2)
    {ConvertKernel::avx512, "avx512", avx512Runs, convertChunkAvx512},
    {ConvertKernel::avx2, "avx2", avx2Runs, convertChunkAvx2},
#endif
#if defined(QUENWICK_CONVERT_SSE2)
    {ConvertKernel::sse2, "sse2", sse2Runs, convertChunkSse2},
#endif
    {ConvertKernel::swar, "swar", runsAnywhere, convertChunkSwar},
};

// Null until the first conversion has chosen. Threads that choose at the
// same time choose the same row.
const KernelRow* chosen = nullptr;

}  // namespace

KernelTable convertKernels()
{
    return {kRows, sizeof kRows / sizeof kRows[0]};
}

const KernelRow& chosenKernel()
{
    const KernelRow* row = __atomic_load_n(&chosen, __ATOMIC_RELAXED);
    if (row)
        return *row;
    row = &kRows[0];
    while (!row->available())
        ++row;
    __atomic_store_n(&chosen, row, __ATOMIC_RELAXED);
    return *row;
}
