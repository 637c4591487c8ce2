// The conversion entry points: the word-at-a-time kernel, the choice of the
// fastest kernel the processor has, and the whole-text form in one block.
#include "convert/BackslashEscape.h"

#include "convert/ConvertKernels.h"
#include "convert/ConvertLoop.h"

#if defined(QUENWICK_CONVERT_X86)
// Defined in the native-only kernel files.
size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final);
size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final);
bool processorHasAvx2();
#endif

bool convertKernelAvailable(ConvertKernel kernel)
{
    switch (kernel) {
    case ConvertKernel::swar:
        return true;
#if defined(QUENWICK_CONVERT_X86)
    case ConvertKernel::sse2:
        return true;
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
#if defined(QUENWICK_CONVERT_X86)
    if (kernel == ConvertKernel::avx2)
        return convertChunkAvx2(state, in, n, out, outsideQuotes, final);
    if (kernel == ConvertKernel::sse2)
        return convertChunkSse2(state, in, n, out, outsideQuotes, final);
#else
    (void)kernel;
#endif
    return convertWith<SwarScan>(state, in, n, out, outsideQuotes, final);
}

size_t convertChunk(ConvertState& state, const unsigned char* in, size_t n,
                    unsigned char* out, bool outsideQuotes, bool final)
{
#if defined(QUENWICK_CONVERT_X86)
    if (processorHasAvx2())
        return convertChunkAvx2(state, in, n, out, outsideQuotes, final);
    return convertChunkSse2(state, in, n, out, outsideQuotes, final);
#else
    return convertWith<SwarScan>(state, in, n, out, outsideQuotes, final);
#endif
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
