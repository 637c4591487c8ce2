// The undo pass: the conversion's own walk over characters and quotes, with
// a backslash taken out where the conversion would have put one in.
#include "convert/BackslashUndo.h"

#include "convert/ConvertLoop.h"
#include "convert/ShiftJis.h"

namespace {

inline unsigned char* undoPair(ConvertState& state, unsigned char lead, unsigned char trail,
                               unsigned char* out, bool outsideQuotes)
{
    *out++ = lead;
    *out++ = trail;
    state.afterInsertion =
        trail == kBackslash && (outsideQuotes || state.quote != QuoteState::outside);
    state.afterBackslash = false;
    return out;
}

inline unsigned char* undoSingle(ConvertState& state, unsigned char b, unsigned char* out)
{
    if (state.afterInsertion && b == kBackslash) {
        // The added backslash: gone, and the text before conversion had no
        // backslash here, so the byte before the next one is the character.
        state.afterInsertion = false;
        state.afterBackslash = false;
        return out;
    }
    *out++ = b;
    state.afterBackslash = b == kBackslash;
    state.afterInsertion = false;
    return out;
}

inline unsigned char* undoByte(ConvertState& state, unsigned char b, unsigned char* out)
{
    if (b == kDoubleQuote) {
        passQuote(state, QuoteState::inDouble);
        *out++ = b;
        return out;
    }
    if (b == kSingleQuote) {
        passQuote(state, QuoteState::inSingle);
        *out++ = b;
        return out;
    }
    return undoSingle(state, b, out);
}

}  // namespace

size_t undoChunk(ConvertState& state, const unsigned char* in, size_t n, unsigned char* out,
                 bool outsideQuotes, bool final)
{
    unsigned char* const start = out;
    size_t i = 0;
    if (state.holdsLead) {
        if (n == 0 && !final)
            return 0;
        state.holdsLead = false;
        if (n > 0 && isTrailByte(in[0])) {
            out = undoPair(state, state.heldLead, in[0], out, outsideQuotes);
            i = 1;
        } else {
            out = undoByte(state, state.heldLead, out);
        }
    }
    while (i < n) {
        const unsigned char b = in[i];
        if (isLeadByte(b)) {
            if (i + 1 == n) {
                if (!final) {
                    state.holdsLead = true;
                    state.heldLead = b;
                    break;
                }
            } else if (isTrailByte(in[i + 1])) {
                out = undoPair(state, b, in[i + 1], out, outsideQuotes);
                i += 2;
                continue;
            }
        }
        out = undoByte(state, b, out);
        ++i;
    }
    return static_cast<size_t>(out - start);
}
