// The quote rule as a policy of the walk: a quote opens a range of its own
// kind or closes it unless a single-byte backslash stands before it, and a
// character with trail byte 0x5C gets a backslash inside a range. The tool,
// the filter's default and the kernels all follow it; the block kernels
// have it once more in bit-parallel form (QuoteBlocks.h). Private to the
// conversion (anonymous namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/BackslashEscape.h"
#include "convert/ByteLanes.h"
#include "convert/CharacterWalk.h"

namespace {

constexpr unsigned char kDoubleQuote = 0x22;
constexpr unsigned char kSingleQuote = 0x27;

struct QuotePolicy {
    using State = QuoteRuleState;

    // The three bytes that can take part in a decision. A run without them
    // is walked past unchanged whatever its characters are: no trail byte
    // there is 0x5C, so no pair gets a backslash, and no quote moves.
    template <class Lanes, bool copy>
    static size_t bytesBeforeDecision(const unsigned char* in, size_t n, unsigned char* out, bool wide)
    {
        return bytesBeforeAny<Lanes, copy, kDoubleQuote, kSingleQuote, kBackslash>(in, n, out, wide);
    }

    static Verdict character(State& s, unsigned char, unsigned char)
    {
        s.afterBackslash = false;
        return s.quote != QuoteState::outside ? Verdict::select : Verdict::leave;
    }

    // A quote that no backslash escapes opens a range of its own kind or
    // closes it; inside the other kind it is an ordinary character.
    static void passQuote(State& s, QuoteState own)
    {
        if (!s.afterBackslash) {
            if (s.quote == own)
                s.quote = QuoteState::outside;
            else if (s.quote == QuoteState::outside)
                s.quote = own;
        }
        s.afterBackslash = false;
    }

    static void single(State& s, unsigned char b)
    {
        if (b == kDoubleQuote)
            passQuote(s, QuoteState::inDouble);
        else if (b == kSingleQuote)
            passQuote(s, QuoteState::inSingle);
        else
            s.afterBackslash = b == kBackslash;
    }

    static void followingBackslash(State& s, bool counts) { s.afterBackslash = counts; }

    enum Context : unsigned { unquoted, quoted };
    static unsigned context(const State& s) { return s.quote != QuoteState::outside ? quoted : unquoted; }
    static const char* contextName(unsigned context) { return context == quoted ? "in quotes" : "outside quotes"; }

    static size_t plainRun(const State&, const unsigned char* in, size_t n)
    {
        return bytesBeforeDecision<BaselineLanes, false>(in, n, nullptr, false);
    }
    static void takePlain(State& s, const unsigned char*, size_t) { s.afterBackslash = false; }
};

}  // namespace
