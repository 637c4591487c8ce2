// The conversion entry points: the word-at-a-time kernel, the choice of the
// fastest kernel the processor has, and the whole-text form in one block.
#include "convert/BackslashEscape.h"

#include "convert/ConvertKernels.h"
#include "convert/ConvertLoop.h"
#include "convert/Sse2Check.h"

// The wider kernels live in files compiled for their instructions; this
// file is not, so the checks that choose them run on every processor.
#if defined(QUENWICK_CONVERT_SSE2)
size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final);
#endif
#if defined(QUENWICK_CONVERT_AVX2)
size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final);

static bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
#endif

bool convertKernelAvailable(ConvertKernel kernel)
{
    switch (kernel) {
    case ConvertKernel::swar:
        return true;
#if defined(QUENWICK_CONVERT_SSE2)
    case ConvertKernel::sse2:
        return processorRunsSse2() != 0;
#endif
#if defined(QUENWICK_CONVERT_AVX2)
    case ConvertKernel::avx2:
        return processorHasAvx2();
#endif
    default:
        return false;
    }
}

size_t convertChunkWith(ConvertKernel kernel, ConvertState& state, const unsigned char* in,
                        size_t n, unsigned char* out, bool outsideQuotes, bool final)
{
#if defined(QUENWICK_CONVERT_AVX2)
    if (kernel == ConvertKernel::avx2)
        return convertChunkAvx2(state, in, n, out, outsideQuotes, final);
#endif
#if defined(QUENWICK_CONVERT_SSE2)
    if (kernel == ConvertKernel::sse2)
        return convertChunkSse2(state, in, n, out, outsideQuotes, final);
#endif
    (void)kernel;
    return convertWith<SwarScan>(state, in, n, out, outsideQuotes, final);
}

size_t convertChunk(ConvertState& state, const unsigned char* in, size_t n,
                    unsigned char* out, bool outsideQuotes, bool final)
{
#if defined(QUENWICK_CONVERT_AVX2)
    if (processorHasAvx2())
        return convertChunkAvx2(state, in, n, out, outsideQuotes, final);
#endif
#if defined(QUENWICK_CONVERT_SSE2)
    if (processorRunsSse2())
        return convertChunkSse2(state, in, n, out, outsideQuotes, final);
#endif
    return convertWith<SwarScan>(state, in, n, out, outsideQuotes, final);
}

size_t convertInBlock(unsigned char* block, size_t n, bool outsideQuotes, ConvertState* endState)
{
    // The copy sits n + 5 bytes up: the output, at most n + n/2 bytes, stays
    // at least n/2 + 5 bytes below the next byte to read, which is the gap
    // convertChunk asks for when the two share one buffer.
    unsigned char* const copy = block + n + 5;
    __builtin_memcpy(copy, block, n);
    copy[n] = 0;
    ConvertState state;
    const size_t written = convertChunk(state, copy, n, block, outsideQuotes, true);
    block[written] = 0;
    if (endState)
        *endState = state;
    return written;
}
