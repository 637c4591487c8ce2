// The quote rule's conversion of a text known never to have been converted
// before, over the shared walk. Kept apart from the tool's conversion so the
// tool links none of it.
#include "convert/BackslashEscape.h"

#include "convert/QuotePolicy.h"
#include "convert/WalkPasses.h"

size_t convertUnconvertedChunk(ConvertState& state, const unsigned char* in, size_t n,
                               unsigned char* out, bool everywhere, bool final)
{
    return walkPass<QuotePolicy, UnconvertedOutput>(state, in, n, out, everywhere, final);
}
