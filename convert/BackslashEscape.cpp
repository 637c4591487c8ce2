// The tool's conversion: by the kernel chosen for this processor, and in
// the whole-text form in one block.
#include "convert/BackslashEscape.h"

#include "convert/ConvertKernels.h"

size_t convertChunk(ConvertState& state, const unsigned char* in, size_t n,
                    unsigned char* out, bool everywhere, bool final)
{
    return chosenKernel().convert(state, in, n, out, everywhere, final);
}

size_t convertInBlock(unsigned char* block, size_t n, bool everywhere, ConvertState* endState)
{
    // The copy sits n + 5 bytes up: the output, at most n + n/2 bytes, stays
    // at least n/2 + 5 bytes below the next byte to read, which is the gap
    // convertChunk asks for when the two share one buffer.
    unsigned char* const copy = block + n + 5;
    __builtin_memcpy(copy, block, n);
    copy[n] = 0;
    ConvertState state;
    const size_t written = convertChunk(state, copy, n, block, everywhere, true);
    block[written] = 0;
    if (endState)
        *endState = state;
    return written;
}
