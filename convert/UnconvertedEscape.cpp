// The conversion of a text known never to have been converted before, one
// byte at a time over the shared walk. Kept apart from the tool's conversion
// so the tool links none of it.
#include "convert/BackslashEscape.h"

#include "convert/CharacterWalk.h"

namespace {

struct UnconvertedOutput {
    unsigned char* out;

    void character(unsigned char lead, unsigned char trail, bool selected, QuoteState)
    {
        *out++ = lead;
        *out++ = trail;
        if (selected)
            *out++ = kBackslash;
    }
    // The author's own backslash, an escape of the byte after it.
    bool followingBackslash()
    {
        *out++ = kBackslash;
        return true;
    }
    void single(unsigned char b) { *out++ = b; }
};

}  // namespace

size_t convertUnconvertedChunk(ConvertState& state, const unsigned char* in, size_t n,
                               unsigned char* out, bool outsideQuotes, bool final)
{
    UnconvertedOutput sink{out};
    walkChunk(state, in, n, outsideQuotes, final, sink);
    return static_cast<size_t>(sink.out - out);
}
