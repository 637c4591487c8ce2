// The walk over a Shift-JIS text that every pass of the conversion shares:
// where a double-byte character starts, which quotes open or close a range,
// which backslash escapes the byte after it, and which characters the rules
// give a backslash. The conversion takes its decisions through these steps,
// and the undo, the conversion of never-converted text and the filter's
// findings walk whole chunks with walkChunk. Each file that includes it gets
// its own copy (anonymous namespace), for the reason ConvertLoop.h gives.
#pragma once

#include <stddef.h>

#include "convert/BackslashEscape.h"
#include "convert/ShiftJis.h"

namespace {

constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kDoubleQuote = 0x22;
constexpr unsigned char kSingleQuote = 0x27;

// The one rule of which characters get a backslash: trail byte 0x5C, and
// inside a quoted range unless the whole text is treated.
inline bool selectsCharacter(const ConvertState& state, unsigned char trail, bool outsideQuotes)
{
    return trail == kBackslash && (outsideQuotes || state.quote != QuoteState::outside);
}

// A quote that no backslash escapes opens a range of its own kind or
// closes it; inside the other kind it is an ordinary character.
inline void passQuote(ConvertState& state, QuoteState own)
{
    if (!state.afterBackslash) {
        if (state.quote == own)
            state.quote = QuoteState::outside;
        else if (state.quote == QuoteState::outside)
            state.quote = own;
    }
    state.afterBackslash = false;
    state.afterInsertion = false;
}

// A pass is told each piece of the text in order:
//   character(lead, trail, selected, quote)  a double-byte character; selected
//       when the rules give it a backslash, quote the range it stands in;
//   followingBackslash()  a 0x5C right after a selected character. Returns
//       whether that byte belongs to the text the rules follow (it then
//       escapes the byte after it); false when the pass takes it out as an
//       added backslash that was never the author's;
//   single(b)  every other byte, quotes included.

template <class Pass>
inline void walkCharacter(ConvertState& state, unsigned char lead, unsigned char trail,
                          bool outsideQuotes, Pass& pass)
{
    const bool selected = selectsCharacter(state, trail, outsideQuotes);
    pass.character(lead, trail, selected, state.quote);
    state.afterInsertion = selected;
    state.afterBackslash = false;
}

// Any byte that is not part of a double-byte character.
template <class Pass>
inline void walkSingle(ConvertState& state, unsigned char b, Pass& pass)
{
    if (b == kDoubleQuote) {
        passQuote(state, QuoteState::inDouble);
        pass.single(b);
    } else if (b == kSingleQuote) {
        passQuote(state, QuoteState::inSingle);
        pass.single(b);
    } else {
        const bool following = state.afterInsertion && b == kBackslash;
        bool counts = true;
        if (following)
            counts = pass.followingBackslash();
        else
            pass.single(b);
        state.afterBackslash = b == kBackslash && counts;
        state.afterInsertion = false;
    }
}

// Settles a lead byte held from the previous chunk against the first byte
// of this one; returns how many bytes of in it took (0 or 1). With no byte
// yet and more to come, the lead byte stays held.
template <class Pass>
inline size_t takeHeldLead(ConvertState& state, const unsigned char* in, size_t n,
                           bool outsideQuotes, bool final, Pass& pass)
{
    if (!state.holdsLead || (n == 0 && !final))
        return 0;
    state.holdsLead = false;
    if (n > 0 && isTrailByte(in[0])) {
        walkCharacter(state, state.heldLead, in[0], outsideQuotes, pass);
        return 1;
    }
    // A lead byte alone: neither a quote nor a backslash.
    pass.single(state.heldLead);
    state.afterBackslash = false;
    state.afterInsertion = false;
    return 0;
}

// One byte at a time over in[0, n). With final clear a lead byte at the end
// is held in state for the next chunk; with final set it stands alone.
template <class Pass>
void walkChunk(ConvertState& state, const unsigned char* in, size_t n, bool outsideQuotes,
               bool final, Pass& pass)
{
    size_t i = takeHeldLead(state, in, n, outsideQuotes, final, pass);
    while (i < n) {
        const unsigned char b = in[i];
        if (isLeadByte(b)) {
            if (i + 1 < n && isTrailByte(in[i + 1])) {
                walkCharacter(state, b, in[i + 1], outsideQuotes, pass);
                i += 2;
                continue;
            }
            if (i + 1 == n && !final) {
                state.holdsLead = true;
                state.heldLead = b;
                return;
            }
        }
        walkSingle(state, b, pass);
        ++i;
    }
}

}  // namespace
