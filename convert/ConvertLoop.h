// The conversion loop shared by every kernel: it copies the bytes that need
// no decision in bulk with the kernel's scanner and takes decisions only at
// quotes and backslash codes. Private to convert/; each file that includes
// it gets its own copy (anonymous namespace), so a kernel compiled for wider
// instructions never lends its code to another.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "convert/BackslashEscape.h"
#include "convert/CharacterWalk.h"
#include "convert/ShiftJis.h"

namespace {

// The three bytes that can take part in a decision. A run without them is
// copied unchanged whatever its characters are: no trail byte there is
// 0x5C, so no pair gets a backslash, no byte is dropped, no quote moves.
constexpr bool isDecisionByte(unsigned char b)
{
    return b == kDoubleQuote || b == kSingleQuote || b == kBackslash;
}

// The conversion as a pass of the walk: it writes every byte, a backslash
// after each selected character, and drops a 0x5C already there, which it
// takes as the added one.
struct ConvertOutput {
    unsigned char* out;

    void character(unsigned char lead, unsigned char trail, bool selected, QuoteState)
    {
        *out++ = lead;
        *out++ = trail;
        if (selected)
            *out++ = kBackslash;
    }
    bool followingBackslash() { return true; }
    void single(unsigned char b) { *out++ = b; }
};

// The word-at-a-time scanner: portable, and what the 32-bit tool uses
// where the processor or the system lacks SSE2.
struct SwarScan {
    using Word = uintptr_t;
    static constexpr size_t kWidth = sizeof(Word);

    static constexpr Word repeat(unsigned char b) { return Word(~Word(0)) / 0xFF * b; }

    // 0x80 in every byte of v that equals c, 0 elsewhere; exact (no carry
    // crosses from one byte to the next), so the lowest mark is the first hit.
    static Word equalBytes(Word v, unsigned char c)
    {
        const Word low7 = repeat(0x7F);
        const Word x = v ^ repeat(c);
        return ~(((x & low7) + low7) | x | low7);
    }

    static size_t firstMarked(Word m)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return static_cast<size_t>(sizeof(Word) == 8 ? __builtin_clzll(m) : __builtin_clz(static_cast<unsigned>(m))) / 8;
#else
        return static_cast<size_t>(sizeof(Word) == 8 ? __builtin_ctzll(m) : __builtin_ctz(static_cast<unsigned>(m))) / 8;
#endif
    }

    // Copies the bytes before the first decision byte of in[0, n) to out and
    // returns their count. With wide set it may also write up to kWidth - 1
    // bytes more of in behind them (the caller has said they harm nothing).
    static size_t copyPlain(const unsigned char* in, size_t n, unsigned char* out, bool wide)
    {
        size_t i = 0;
        while (i + kWidth <= n) {
            Word v;
            __builtin_memcpy(&v, in + i, kWidth);
            const Word m = equalBytes(v, kDoubleQuote) | equalBytes(v, kSingleQuote) |
                           equalBytes(v, kBackslash);
            if (m == 0 || wide)
                __builtin_memcpy(out + i, &v, kWidth);
            if (m != 0) {
                const size_t k = firstMarked(m);
                if (!wide)
                    for (size_t t = 0; t < k; ++t)
                        out[i + t] = in[i + t];
                return i + k;
            }
            i += kWidth;
        }
        while (i < n && !isDecisionByte(in[i])) {
            out[i] = in[i];
            ++i;
        }
        return i;
    }
};

// Decision bytes of 64 input bytes as bit masks, bit k for byte k.
struct BlockMasks {
    uint64_t doubleQuotes, singleQuotes, backslashes, leads;
};

// Scanners that can describe a whole 64-byte block set kBlock and provide
// loadBlock(in, out, masks), which also copies the 64 bytes to out.
template <class Scan, class = void>
struct HasBlock {
    static constexpr bool value = false;
};
template <class Scan>
struct HasBlock<Scan, decltype(void(Scan::kBlock))> {
    static constexpr bool value = Scan::kBlock;
};

constexpr uint64_t kEvenBits = 0x5555555555555555ull;

// Bits just after every run of ones in `run` whose length is odd; a run
// that starts at bit 0 starts there (bit 0 is a character boundary).
inline uint64_t afterOddRuns(uint64_t run)
{
    const uint64_t starts = run & ~(run << 1);
    const uint64_t evenStartEnds = (run + (starts & kEvenBits)) & ~run;
    const uint64_t oddStartEnds = (run + (starts & ~kEvenBits)) & ~run;
    return (evenStartEnds & ~kEvenBits) | (oddStartEnds & kEvenBits);
}

inline uint64_t lowestBit(uint64_t m) { return m & (0 - m); }
// Every bit up to and including the lowest set bit of m (m != 0).
inline uint64_t throughLowest(uint64_t m) { return m ^ (m - 1); }

// Converts the 64 bytes at in, which start at a character boundary, when
// no added backslash is pending. The block is copied to out unchanged; the
// walk then follows only the quotes that open or close a range and the
// characters with trail 0x5C that get a backslash. At the first of those
// whose backslash changes the output it stops after the character, writes
// the backslash and returns the bytes consumed; a lead byte that may pair
// with the next block is left for it.
template <class Scan>
inline size_t convertBlock(ConvertState& state, const unsigned char* in, unsigned char*& out,
                           bool outsideQuotes)
{
    BlockMasks m;
    Scan::loadBlock(in, out, m);
    // A 0x5C right after an odd run of lead bytes is the trail of the
    // character that the last of them starts; every other 0x5C stands alone.
    const uint64_t trails = m.backslashes & afterOddRuns(m.leads);
    const uint64_t singles = m.backslashes & ~trails;
    const uint64_t escaped = (singles << 1) | (state.afterBackslash ? 1u : 0u);
    uint64_t doubles = m.doubleQuotes & ~escaped;
    uint64_t singlesQ = m.singleQuotes & ~escaped;
    // A character whose added backslash meets an input 0x5C changes
    // nothing: that byte is taken as the added one. At bit 63 the next
    // byte is unknown, so the walk stops there.
    uint64_t adding = trails & ~(m.backslashes >> 1);

    size_t consumed = 64;
    const unsigned ledBy = m.leads == ~0ull ? 64u : static_cast<unsigned>(__builtin_clzll(~m.leads));
    if (ledBy & 1)
        consumed = 63;  // the last byte starts a character that the next block ends
    const uint64_t inBlock = consumed == 64 ? ~0ull : (1ull << 63) - 1;
    adding &= inBlock;
    doubles &= inBlock;
    singlesQ &= inBlock;

    // The walk's next event by quote state (outside, in single, in double):
    // a quote of a kind that opens or closes there, or an added backslash.
    const uint64_t eventsOutside = doubles | singlesQ | (outsideQuotes ? adding : 0);
    const uint64_t eventsInSingle = singlesQ | adding;
    const uint64_t eventsInDouble = doubles | adding;
    uint64_t live = ~0ull;
    unsigned quote = static_cast<unsigned>(state.quote);
    for (;;) {
        // Selected by value, not by an index into memory: this is the
        // chain that every event of the block waits for.
        const uint64_t inside = quote == 1 ? eventsInSingle : eventsInDouble;
        const uint64_t next = (quote == 0 ? eventsOutside : inside) & live;
        if (next == 0)
            break;
        const uint64_t bit = lowestBit(next);
        if (bit & adding) {
            const size_t at = static_cast<size_t>(__builtin_ctzll(bit)) + 1;
            out += at;
            *out++ = kBackslash;
            state.quote = static_cast<QuoteState>(quote);
            state.afterBackslash = false;
            // Below bit 63 the next byte is known to be no 0x5C, so the
            // pending insertion can only be cleared by it: clear it now and
            // let the next block start right there.
            state.afterInsertion = at == 64;
            return at;
        }
        // From outside a quote opens its kind; inside, the only event is the closing one.
        quote = quote != 0 ? 0u : (bit & doubles) ? 2u : 1u;
        live &= ~throughLowest(next);
    }
    out += consumed;
    state.quote = static_cast<QuoteState>(quote);
    state.afterBackslash = ((singles >> (consumed - 1)) & 1) != 0;
    state.afterInsertion = false;
    return consumed;
}

// One pass over in[0, n) with the scanner Scan; the contract is that of
// convertChunk.
//
// Between two decision bytes nothing changes, so the loop only has to know,
// at each decision byte, whether it is the trail of a character. Every lead
// byte is also a trail byte, and a byte that is no lead byte always ends a
// character or stands alone, so the byte after it starts a character. Hence
// a run that starts at a character boundary and ends in k lead bytes leaves
// its last byte as the start of a character exactly when k is odd; that lead
// byte pairs with a following 0x5C and stands alone before a quote.
template <class Scan>
size_t convertWith(ConvertState& state, const unsigned char* in, size_t n,
                   unsigned char* out, bool outsideQuotes, bool final)
{
    unsigned char* const start = out;
    // Output may lie below the input in one buffer (never above it, by
    // contract). Wide stores then write input bytes not yet read over
    // themselves only if the two positions are at least a store apart.
    const uintptr_t inAt = reinterpret_cast<uintptr_t>(in);
    const uintptr_t outAt = reinterpret_cast<uintptr_t>(out);
    const bool apart = outAt + convertChunkBound(n) <= inAt || inAt + n <= outAt;

    ConvertOutput sink{out};
    size_t i = takeHeldLead(state, in, n, outsideQuotes, final, sink);
    out = sink.out;
    while (i < n) {
        if constexpr (HasBlock<Scan>::value) {
            if (i + 64 <= n && !state.afterInsertion &&
                (apart || inAt + i - reinterpret_cast<uintptr_t>(out) >= 64)) {
                i += convertBlock<Scan>(state, in + i, out, outsideQuotes);
                continue;
            }
        }
        const bool wide =
            apart || inAt + i - reinterpret_cast<uintptr_t>(out) >= Scan::kWidth;
        const size_t run = Scan::copyPlain(in + i, n - i, out, wide);
        const size_t j = i + run;
        out += run;
        bool leadWaits = false;
        if (run > 0) {
            // Read the run back from the output: in a shared buffer the
            // output of a long run may already cover its own input.
            size_t leads = 0;
            while (leads < run && isLeadByte(out[-1 - static_cast<ptrdiff_t>(leads)]))
                ++leads;
            leadWaits = (leads & 1) != 0;
            if (run > 1 || !leadWaits) {
                state.afterBackslash = false;
                state.afterInsertion = false;
            }
        }
        if (j == n) {
            if (leadWaits && !final) {
                --out;
                state.holdsLead = true;
                state.heldLead = *out;
            } else if (leadWaits) {
                state.afterBackslash = false;
                state.afterInsertion = false;
            }
            break;
        }
        const unsigned char b = in[j];
        if (leadWaits && b == kBackslash) {
            // The lead byte is already out; its character is complete now.
            *out++ = b;
            state.afterInsertion = selectsCharacter(state, b, outsideQuotes);
            if (state.afterInsertion)
                *out++ = kBackslash;
            state.afterBackslash = false;
        } else {
            if (leadWaits) {
                // A quote ends every character: the lead byte stood alone.
                state.afterBackslash = false;
                state.afterInsertion = false;
            }
            sink.out = out;
            walkSingle(state, b, sink);
            out = sink.out;
        }
        i = j + 1;
    }
    return static_cast<size_t>(out - start);
}

}  // namespace
