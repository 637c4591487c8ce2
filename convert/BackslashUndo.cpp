// The undo pass of the quote rule: the shared walk, with a backslash taken
// out where the conversion would have put one in.
#include "convert/BackslashUndo.h"

#include "convert/QuotePolicy.h"
#include "convert/WalkPasses.h"

size_t undoChunk(ConvertState& state, const unsigned char* in, size_t n, unsigned char* out,
                 bool everywhere, bool final)
{
    return walkPass<QuotePolicy, UndoOutput>(state, in, n, out, everywhere, final);
}
