// The scalar conversion: one forward pass, one decision per byte or pair.
#include "convert/BackslashEscape.h"

#include "convert/ShiftJis.h"

namespace {

constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kDoubleQuote = 0x22;
constexpr unsigned char kSingleQuote = 0x27;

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

// A double-byte character, already known to be one.
inline unsigned char* writePair(ConvertState& state, unsigned char lead, unsigned char trail,
                                unsigned char* out, bool outsideQuotes)
{
    *out++ = lead;
    *out++ = trail;
    state.afterInsertion =
        trail == kBackslash && (outsideQuotes || state.quote != QuoteState::outside);
    if (state.afterInsertion)
        *out++ = kBackslash;
    state.afterBackslash = false;
    return out;
}

// Every byte that is neither part of a character nor a quote.
inline unsigned char* writeSingle(ConvertState& state, unsigned char b, unsigned char* out)
{
    if (!(state.afterInsertion && b == kBackslash))
        *out++ = b;
    state.afterBackslash = b == kBackslash;
    state.afterInsertion = false;
    return out;
}

}  // namespace

size_t convertChunk(ConvertState& state, const unsigned char* in, size_t n,
                    unsigned char* out, bool outsideQuotes, bool final)
{
    unsigned char* const start = out;
    size_t i = 0;
    if (state.holdsLead) {
        if (n == 0 && !final)
            return 0;
        state.holdsLead = false;
        if (n > 0 && isTrailByte(in[0])) {
            out = writePair(state, state.heldLead, in[0], out, outsideQuotes);
            i = 1;
        } else {
            out = writeSingle(state, state.heldLead, out);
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
                const unsigned char trail = in[i + 1];
                out = writePair(state, b, trail, out, outsideQuotes);
                i += 2;
                continue;
            }
        }
        if (b == kDoubleQuote) {
            passQuote(state, QuoteState::inDouble);
            *out++ = b;
        } else if (b == kSingleQuote) {
            passQuote(state, QuoteState::inSingle);
            *out++ = b;
        } else {
            out = writeSingle(state, b, out);
        }
        ++i;
    }
    return static_cast<size_t>(out - start);
}

size_t convertInBlock(unsigned char* block, size_t n, bool outsideQuotes, ConvertState* endState)
{
    unsigned char* const copy = block + n + 5;
    for (size_t i = 0; i < n; ++i)
        copy[i] = block[i];
    copy[n] = 0;
    ConvertState state;
    const size_t written = convertChunk(state, copy, n, block, outsideQuotes, true);
    block[written] = 0;
    if (endState)
        *endState = state;
    return written;
}
