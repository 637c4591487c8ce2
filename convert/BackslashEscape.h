// The conversion the tool exists for: after every double-byte character
// whose trail byte is 0x5C (the backslash code) one backslash byte is added,
// inside quoted ranges only (the quote rule: a quote opens or closes a
// range unless a backslash stands before it), or everywhere on request.
// Portable: no platform headers, no allocation; the caller owns the state
// and buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "convert/WalkPolicy.h"

enum class QuoteState : unsigned char { outside, inSingle, inDouble };

// What the quote rule remembers between two bytes: the range it stands in,
// and whether the byte just walked was a single-byte backslash that counts
// (it escapes a quote right after it).
struct QuoteRuleState {
    QuoteState quote = QuoteState::outside;
    bool afterBackslash = false;
};

// The state of the tool's conversion between two pieces of a text.
using ConvertState = WalkState<QuoteRuleState>;

// The most bytes one convertChunk call writes for n input bytes, a held
// lead byte from the previous call included: every added backslash follows
// a two-byte character, so k bytes handled give at most k + k/2.
constexpr size_t convertChunkBound(size_t n)
{
    return n + n / 2 + 2;
}

// Converts the n bytes at in (any byte values; NUL is an ordinary byte) and
// writes the result to out, which has room for convertChunkBound(n) bytes.
// Returns the number of bytes written. With final clear a lead byte at the
// end is kept in state for the next call; with final set it is written as a
// single byte, and the state then describes the end of the text.
//
// out may lie in the same buffer below in: each byte is read before any
// write can reach it as long as in - out >= n / 2 + 2. Otherwise the two
// ranges must not overlap.
size_t convertChunk(ConvertState& state, const unsigned char* in, size_t n,
                    unsigned char* out, bool everywhere, bool final);

// The conversion of a text known never to have been converted: every
// character the rules select gets its backslash, also where a 0x5C already
// follows it. That 0x5C is then the author's own and escapes the byte after
// it as usual. undoChunk takes out exactly the backslashes added here, so
// undoing the result always gives the text back. Same contract and bound as
// convertChunk, except that in and out must not overlap.
size_t convertUnconvertedChunk(ConvertState& state, const unsigned char* in, size_t n,
                               unsigned char* out, bool everywhere, bool final);

// The block a whole text of n bytes is converted in: the text and its NUL
// at 0, four unused bytes, a copy of the text and its NUL at n + 5. Sets
// size and returns true when that fits in 32 bits.
inline bool blockSizeForText(uint32_t n, uint32_t& size)
{
    if (n > (UINT32_MAX - 6) / 2)
        return false;
    size = 2 * n + 6;
    return true;
}

// Converts the text of n bytes at the start of block in place. block holds
// at least 2n + 6 bytes (blockSizeForText) and the text is at bytes 0 to
// n - 1. The text is copied to n + 5 and read from there in one forward
// pass while the result is written from byte 0; the output never overtakes
// the input still to be read. The result is NUL-terminated; returns its
// length (at most n + n/2). state, when given, receives the state at the
// end of the text.
size_t convertInBlock(unsigned char* block, size_t n, bool everywhere,
                      ConvertState* endState = nullptr);
