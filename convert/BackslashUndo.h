// The way back: removes the backslash that the conversion added after a
// double-byte character with trail byte 0x5C, wherever the same rules would
// have added one and a 0x5C byte follows. It undoes convertUnconvertedChunk
// on every text, and convertChunk on a text with no backslash right after
// such a character.
// Portable like the conversion: no allocation, state kept by the caller.
#pragma once

#include <stddef.h>

#include "convert/BackslashEscape.h"

// Undoes the conversion of the n bytes at in, writing at most n bytes (plus
// a lead byte held from the previous call) to out, which must not overlap
// in. The state follows the text as it was before conversion: a removed
// backslash counts as never there, so it escapes no quote. afterInsertion
// here means that a 0x5C right now would be removed. final as for
// convertChunk. Returns the number of bytes written.
size_t undoChunk(ConvertState& state, const unsigned char* in, size_t n, unsigned char* out,
                 bool everywhere, bool final);

// The most bytes one undoChunk call writes for n input bytes.
constexpr size_t undoChunkBound(size_t n)
{
    return n + 1;
}
