// The quote rule's conversion loop, shared by its kernels: it copies the
// bytes that need no decision in bulk, a lane width at a time, and takes
// decisions only at quotes and backslash codes, through the walk's steps.
// Private to convert/; each file that includes it gets its own copy
// (anonymous namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "convert/BackslashEscape.h"
#include "convert/CharacterWalk.h"
#include "convert/QuoteBlocks.h"
#include "convert/QuotePolicy.h"
#include "convert/WalkPasses.h"

namespace {

// Kernels whose lanes can convert whole blocks set kBlock and bring what
// QuoteBlocks.h asks of them: its convertBlocks starts at a character
// boundary with no added backslash pending, may stop anywhere before n, and
// returns the bytes consumed, leaving out and state behind them.
template <class Lanes, class = void>
struct HasBlock {
    static constexpr bool value = false;
};
template <class Lanes>
struct HasBlock<Lanes, decltype(void(Lanes::kBlock))> {
    static constexpr bool value = Lanes::kBlock;
};

// One pass over in[0, n) with the lanes of a kernel; the contract is that
// of convertChunk.
//
// Between two decision bytes nothing changes, so the loop only has to know,
// at each decision byte, whether it is the trail of a character: the run
// before it ends in a lead byte waiting for its trail (leadsAtEnd), which
// pairs with a following 0x5C and stands alone before a quote.
template <class Lanes>
size_t convertWith(ConvertState& state, const unsigned char* in, size_t n,
                   unsigned char* out, bool everywhere, bool final)
{
    unsigned char* const start = out;
    // Output may lie below the input in one buffer (never above it, by
    // contract). Wide stores then write input bytes not yet read over
    // themselves only if the two positions are at least a store apart.
    const uintptr_t inAt = reinterpret_cast<uintptr_t>(in);
    const uintptr_t outAt = reinterpret_cast<uintptr_t>(out);
    const bool apart = outAt + convertChunkBound(n) <= inAt || inAt + n <= outAt;

    ConvertOutput sink{};
    sink.out = out;
    size_t i = takeHeldLead<QuotePolicy>(state, in, n, everywhere, final, sink);
    out = sink.out;
    while (i < n) {
        if constexpr (HasBlock<Lanes>::value) {
            if (!state.afterInsertion) {
                const size_t blocks = convertBlocks<Lanes>(state, in + i, n - i, out, everywhere, apart);
                i += blocks;
                if (blocks > 0)
                    continue;
            }
        }
        const bool wide =
            apart || inAt + i - reinterpret_cast<uintptr_t>(out) >= Lanes::kWidth;
        const size_t run = QuotePolicy::bytesBeforeDecision<Lanes, true>(in + i, n - i, out, wide);
        const size_t j = i + run;
        out += run;
        bool leadWaits = false;
        if (run > 0) {
            // Read the run back from the output: in a shared buffer the
            // output of a long run may already cover its own input.
            leadWaits = (leadsAtEnd(out, run) & 1) != 0;
            if (run > 1 || !leadWaits) {
                QuotePolicy::takePlain(state.rule, out - run, run);
                state.afterInsertion = false;
            }
        }
        if (j == n) {
            if (leadWaits && !final) {
                --out;
                state.holdsLead = true;
                state.heldLead = *out;
            } else if (leadWaits) {
                passSingle<QuotePolicy>(state, out[-1]);
            }
            break;
        }
        const unsigned char b = in[j];
        if (leadWaits && b == kBackslash) {
            // The lead byte is out already; its character is complete now
            // and is written again whole.
            sink.out = out - 1;
            walkCharacter<QuotePolicy>(state, out[-1], b, everywhere, sink);
            out = sink.out;
        } else {
            // A quote ends every character: a waiting lead byte stood alone.
            if (leadWaits)
                passSingle<QuotePolicy>(state, out[-1]);
            sink.out = out;
            walkSingle<QuotePolicy>(state, b, sink);
            out = sink.out;
        }
        i = j + 1;
    }
    return static_cast<size_t>(out - start);
}

}  // namespace
