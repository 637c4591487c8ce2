// The undo pass: the conversion's own walk over characters and quotes, with
// a backslash taken out where the conversion would have put one in.
#include "convert/BackslashUndo.h"

#include "convert/CharacterWalk.h"

namespace {

struct UndoOutput {
    unsigned char* out;

    void character(unsigned char lead, unsigned char trail, bool, QuoteState)
    {
        *out++ = lead;
        *out++ = trail;
    }
    // The added backslash: gone, and the text before conversion had no
    // backslash here, so it escapes nothing.
    bool followingBackslash() { return false; }
    void single(unsigned char b) { *out++ = b; }
};

}  // namespace

size_t undoChunk(ConvertState& state, const unsigned char* in, size_t n, unsigned char* out,
                 bool outsideQuotes, bool final)
{
    UndoOutput sink{out};
    walkChunk(state, in, n, outsideQuotes, final, sink);
    return static_cast<size_t>(sink.out - out);
}
