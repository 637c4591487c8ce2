// The 16-byte kernel, on the lanes of ByteLanes.h. Every x86-64 processor
// has SSE2; the 32-bit tool compiles this file alone for SSE2 and runs it
// after its run-time check.
#include "convert/ConvertLoop.h"

size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Sse2Lanes>(state, in, n, out, everywhere, final);
}
