// The word-at-a-time kernel: portable, and what the 32-bit tool runs where
// the processor or the system lacks SSE2.
#include "convert/ConvertLoop.h"

size_t convertChunkSwar(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<WordLanes>(state, in, n, out, everywhere, final);
}
